// A program linked as tolvane is, whose main returns at once: started by startup_bench, it shows
// what loading the shared objects costs before the program's own work begins.
int main() { return 0; }
