// Start-up: the program started as a whole process and waited for, in Compile mode over an empty
// module and in Run mode over a compiled module whose one statement ends the event loop (an empty
// one would leave Run mode serving until a signal), beside `lua5.4 -e ''` (package lua5.4)
// started in the same run. "shared objects alone" is a program linked as tolvane is whose main
// returns at once: what the dynamic loader's mapping and relocation of the shared objects and
// their static initialisers cost before the program's own work starts. All figures are
// wall-clock times from the spawn to the wait, medians of five repetitions.
//
// The program runs from a tree of its own, as the program's tests run it: a hard link to the
// built program (else a copy) beside a copy of the language folder the build writes, so that
// Compile writes its module there rather than into the build, and a work folder holding the
// preferences. The tree is in memory where the machine has it: both modes write files (the
// preferences back, Run mode's log) and remove the ones before, and on a disk mounted with
// online discard a removal waits for the device, which is no part of start-up.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "tests/support/programtree.h"
#include "tests/support/scratch.h"

extern char** environ;

namespace {

// The preferences (no listener) and the two modules the runs read.
void fill(const tltest::ProgramTree& tree) {
    tltest::WriteText(tree.work + "/tolvane.kpf",
                      "<preferences><comm><listen><active>no</active></listen></comm>"
                      "</preferences>\n");
    tltest::WriteText(tree.kivs + "/index.kiv", "module index\nendmodule\n");
    tltest::WriteText(tree.kivs + "/quit.kiv", "module quit\nCEvent:Quit\nendmodule\n");
}

// Runs the command in the folder, its output dropped, and answers whether it exited with 0.
bool run(std::vector<std::string> arguments, const std::string& folder) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void process(benchmark::State& state, std::vector<std::string> arguments,
             const std::string& folder) {
    for (auto _ : state) {
        if (!run(arguments, folder)) {
            state.SkipWithError(("failed: " + arguments[0]).c_str());
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const tltest::ProgramTree tree(tltest::ScratchPlace::memory);
    fill(tree);
    // Run mode reads the compiled module alone: its source goes once the first run has
    // compiled it.
    if (!run({tree.program, "Run=quit"}, tree.work) || !run({tree.program, "Compile=1"}, tree.work)) {
        std::fprintf(stderr, "tolvane did not run in %s\n", tree.work.c_str());
        return 1;
    }
    std::filesystem::remove(tree.kivs + "/quit.kiv");
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } kProcesses[] = {
        {"tolvane Compile", {tree.program, "Compile=1"}},
        {"tolvane Run", {tree.program, "Run=quit"}},
        {"shared objects alone", {TL_LOADONLY}},
        {"lua5.4", {"lua5.4", "-e", ""}},
    };
    for (const auto& each : kProcesses) {
        benchmark::RegisterBenchmark(each.name, process, each.arguments, tree.work)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    return bench::RunWithRatios(argc, argv,
                                {{"tolvane Compile/repeats:5/real_time", "lua5.4/repeats:5/real_time"},
                                 {"tolvane Run/repeats:5/real_time", "lua5.4/repeats:5/real_time"},
                                 {"shared objects alone/repeats:5/real_time",
                                  "lua5.4/repeats:5/real_time"}},
                                bench::Clock::Wall);
}
