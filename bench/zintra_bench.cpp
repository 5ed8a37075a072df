// The script interpreter on programs of several shapes, each beside Lua 5.4 and Python 3 running
// the same algorithm in the same run and checked to give the same result: a loop of 10 million
// iterations, fib(27), a prime count by trial division, a text grown by concatenation, nested
// loops calling a procedure of four arguments, and many short string operations. The peers are
// timed by their own CPU clocks, inside the script, so that starting them is not counted. Every
// figure is the median of its repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/ratio.h"
#include "language/runtime/zintrel.h"
#include "tests/support/scratch.h"
#include "window/system/events/system.h"

namespace {

// The module as a script writes it; the loader compiles it on first load. Every procedure
// leaves what it computed in result.
const char* const kBenchSource =
    "module Bench\n"
    "glb result#\n"
    "glb steps#\n"
    "proc fib#(n#)\n"
    "  if n < 2 then return n endif\n"
    "  return fib(n - 1) + fib(n - 2)\n"
    "endproc\n"
    "proc count?\n"
    "  var i# := 0\n"
    "  while i < 10000000 do\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  result := i\n"
    "  return true\n"
    "endproc\n"
    "proc fibonacci?\n"
    "  result := fib(27)\n"
    "  return true\n"
    "endproc\n"
    "proc primes?\n"
    "  var count# := 0\n"
    "  var n# := 2\n"
    "  var d# := 0\n"
    "  var prime? := true\n"
    "  while n <= 200000 do\n"
    "    d := 2\n"
    "    prime := true\n"
    "    while prime and (d * d <= n) do\n"
    "      if n mod d = 0 then prime := false endif\n"
    "      d := d + 1\n"
    "    endwhile\n"
    "    if prime then count := count + 1 endif\n"
    "    n := n + 1\n"
    "  endwhile\n"
    "  result := count\n"
    "  return true\n"
    "endproc\n"
    "proc grow?\n"
    "  var s$ := \"\"\n"
    "  var i# := 0\n"
    "  while i < steps do\n"
    "    s := s + \"ab\"\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  result := length(s)\n"
    "  return true\n"
    "endproc\n"
    "proc add4#(a#, b#, c#, d#)\n"
    "  return a + b + c + d\n"
    "endproc\n"
    "proc calls?\n"
    "  var i# := 0\n"
    "  var j# := 0\n"
    "  var total# := 0\n"
    "  while i < 1000 do\n"
    "    j := 0\n"
    "    while j < 1000 do\n"
    "      total := add4(total, i, j, 1) mod 1000003\n"
    "      j := j + 1\n"
    "    endwhile\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  result := total\n"
    "  return true\n"
    "endproc\n"
    "proc strings?\n"
    "  var i# := 0\n"
    "  var total# := 0\n"
    "  var s$ := \"\"\n"
    "  var t$ := \"\"\n"
    "  while i < 200000 do\n"
    "    s := \"item\" + i\n"
    "    t := upcase(copy(s, 2, 3)) + s\n"
    "    if copy(t, 4, 4) = \"item\" then total := total + length(t) endif\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  result := total\n"
    "  return true\n"
    "endproc\n"
    "endmodule\n";

// One program in the three languages. The peers print their CPU seconds and their result.
struct aProgram {
    // The reporter finds a program's figures by this name, since benchmark names are the language
    // followed by it, such as LuaFib. The name Grow is also tested for in registration and in the
    // report, where it selects the runs with a step count.
    const char* name;
    // The procedure of module Bench that Zintra runs; it must leave its answer in the global
    // result, which is compared afterwards.
    const char* proc;
    // Passed to the interpreter on a command line inside single quotes, so the text must not
    // contain one. It has to write the seconds first and the result second, because runPeer scans
    // them in that order.
    const char* lua;
    const char* python;
    // What the peers must print, and what our run must leave unless it was given a step count. For
    // Grow it belongs to the 100000 steps written into the peer scripts: two characters each,
    // 200000.
    int32_t result;
};

// clang-format off
const aProgram kPrograms[] = {
    {"Loop", "count",
     "local t=os.clock() local i=0 while i<10000000 do i=i+1 end io.write(os.clock()-t,\" \",i)",
     "import time\nt=time.process_time()\ni=0\nwhile i<10000000: i=i+1\n"
     "print(time.process_time()-t,i)",
     10000000},
    {"Fib", "fibonacci",
     "local function fib(n) if n<2 then return n end return fib(n-1)+fib(n-2) end "
     "local t=os.clock() local r=fib(27) io.write(os.clock()-t,\" \",r)",
     "import time\ndef fib(n): return n if n<2 else fib(n-1)+fib(n-2)\n"
     "t=time.process_time()\nr=fib(27)\nprint(time.process_time()-t,r)",
     196418},
    {"Primes", "primes",
     "local function primes(limit) local count=0 local n=2 while n<=limit do "
     "local d=2 local prime=true while prime and d*d<=n do if n%d==0 then prime=false end "
     "d=d+1 end if prime then count=count+1 end n=n+1 end return count end "
     "local t=os.clock() local r=primes(200000) io.write(os.clock()-t,\" \",r)",
     "import time\ndef primes(limit):\n count=0\n n=2\n while n<=limit:\n  d=2\n  prime=True\n"
     "  while prime and d*d<=n:\n   if n%d==0: prime=False\n   d=d+1\n"
     "  if prime: count=count+1\n  n=n+1\n return count\n"
     "t=time.process_time()\nr=primes(200000)\nprint(time.process_time()-t,r)",
     17984},
    {"Grow", "grow",
     "local function grow(n) local s=\"\" local i=0 while i<n do s=s..\"ab\" i=i+1 end "
     "return #s end local t=os.clock() local r=grow(100000) io.write(os.clock()-t,\" \",r)",
     "import time\ndef grow(n):\n s=\"\"\n i=0\n while i<n:\n  s=s+\"ab\"\n  i=i+1\n"
     " return len(s)\nt=time.process_time()\nr=grow(100000)\nprint(time.process_time()-t,r)",
     200000},
    {"Calls", "calls",
     "local function add4(a,b,c,d) return a+b+c+d end local function calls() "
     "local i=0 local total=0 while i<1000 do local j=0 while j<1000 do "
     "total=add4(total,i,j,1)%1000003 j=j+1 end i=i+1 end return total end "
     "local t=os.clock() local r=calls() io.write(os.clock()-t,\" \",r)",
     "import time\ndef add4(a,b,c,d): return a+b+c+d\ndef calls():\n i=0\n total=0\n"
     " while i<1000:\n  j=0\n  while j<1000:\n   total=add4(total,i,j,1)%1000003\n   j=j+1\n"
     "  i=i+1\n return total\nt=time.process_time()\nr=calls()\nprint(time.process_time()-t,r)",
     997003},
    {"Strings", "strings",
     "local function strings() local i=0 local total=0 while i<200000 do local s=\"item\"..i "
     "local t=string.upper(string.sub(s,2,4))..s if string.sub(t,4,7)==\"item\" then "
     "total=total+#t end i=i+1 end return total end "
     "local t=os.clock() local r=strings() io.write(os.clock()-t,\" \",r)",
     "import time\ndef strings():\n i=0\n total=0\n while i<200000:\n  s=\"item\"+str(i)\n"
     "  t=s[1:4].upper()+s\n  if t[3:7]==\"item\": total=total+len(t)\n  i=i+1\n return total\n"
     "t=time.process_time()\nr=strings()\nprint(time.process_time()-t,r)",
     2488890},
};
// clang-format on

// The steps of the growing text, to show the time per step stays flat.
constexpr int64_t kGrowSteps[] = {10000, 100000, 1000000};

// What all the interpreter runs share: a scratch folder holding the module's source, and one
// runtime with the module loaded.
struct aSetting {
    // The order matters: the system object must exist before its book path is set, and Bench.kiv
    // must be in that folder before LoadEx asks for the module by its bare name.
    aSetting() {
        CSystem::CreateInstance();
        CSystem::GetInstance()->BookPath(folder.Path().c_str());
        tltest::WriteText(folder / "Bench.kiv", kBenchSource);
        runtime = std::make_unique<CZintrel>();
        runtime->symbolsLoaded = true;  // the module uses no library symbol
        if (!runtime->LoadEx("Bench", false, false, nullptr)) {
            std::fprintf(stderr, "no module: %s\n", runtime->compiler->errorText.c_str());
        }
    }
    // Declared before the runtime so that it is destroyed after it: members go in reverse order,
    // and the folder outlives the runtime that loaded from it.
    tltest::ScratchDir folder;
    std::unique_ptr<CZintrel> runtime;
};

// Built on the first call and kept until the process ends, so the module is loaded once for all
// programs and repetitions.
aSetting& setting() {
    static aSetting s;
    return s;
}

// Times one procedure of the module. A steps value of 0 marks a program of fixed size, checked
// against its table entry; any other value is the length of the growing text's loop. Calling
// setting() ahead of the timed loop keeps loading and compiling out of the figure.
void Zintra(benchmark::State& state, const aProgram* program, int32_t steps) {
    CZintrel& runtime = *setting().runtime;
    // The module declares this global as steps#; here it is asked for in capitals and without the
    // type mark. Only grow reads it.
    runtime.Global("STEPS")->SetInt(steps);
    for (auto _ : state) {
        if (!runtime.Run("Bench", program->proc, "", false, false, nullptr)) {
            state.SkipWithError("run");
            return;
        }
    }
    // Each step of grow appends the two characters "ab", so 1000000 steps must give a length of
    // 2000000.
    const int32_t expected = steps ? 2 * steps : program->result;
    if (runtime.Global("RESULT")->Int() != expected) state.SkipWithError("wrong result");
    state.counters["result"] = runtime.Global("RESULT")->Int();
}

// The CPU seconds and the result the peer reports.
bool runPeer(const std::string& command, double& seconds, int64_t& result) {
    // popen hands the command to a shell, which is why the program text has to be quoted. A
    // missing interpreter therefore still gives a pipe; it shows up below as output that cannot be
    // read.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    // The %lld conversion needs a long long, which int64_t need not be, so the value is read here
    // and copied over.
    long long value = 0;
    // Both numbers must be read: a peer that prints nothing, or stops after the seconds, counts as
    // failed.
    const bool read = std::fscanf(pipe, "%lf %lld", &seconds, &value) == 2;
    // Closes the pipe and waits for the peer to end, whether or not its output could be read.
    pclose(pipe);
    result = value;
    return read;
}

// The text as one shell word in single quotes; the programs hold none.
std::string quoted(const char* text) { return "'" + std::string(text) + "'"; }

// Runs a peer once per iteration and records the time it reports about itself, so neither the
// shell nor the interpreter's start is in the figure. The benchmark must be registered with
// UseManualTime for that time to be used.
void Peer(benchmark::State& state, std::string command, int32_t expected) {
    for (auto _ : state) {
        double seconds = 0;
        int64_t result = 0;
        if (!runPeer(command, seconds, result)) {
            state.SkipWithError("peer not found");
            return;
        }
        // Compared before the time is recorded, so a peer that computed something else contributes
        // no figure.
        if (result != expected) {
            state.SkipWithError("peer gave another result");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// Used both to register the benchmarks and to rebuild their names in ran(), where it becomes the
// part "repeats:5"; the two must agree or no figure is found.
constexpr int kRepetitions = 5;

// Ours is measured in CPU time, the peers in the CPU time they report; the median of the
// repetitions stands for each.
class aPeerReporter : public bench::FigureReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %12s %12s %12s %10s %10s\n", "program", "zintra (ms)", "lua (ms)",
                    "python (ms)", "vs lua", "vs python");
        for (const aProgram& program : kPrograms) {
            const std::string what = program.name;
            // Our Grow runs at three sizes, while the peers run only 100000 steps, so that size is
            // the one to set beside them.
            const std::string args = what == "Grow" ? "/100000" : "";
            const double ours = median("Zintra" + what + args);
            const double lua = median("Lua" + what, "/manual_time");
            const double python = median("Python" + what, "/manual_time");
            // The ratios are our time over the peer's: 50 ms against 100 ms prints 0.500, and
            // below 1 means ours is faster. A peer without a figure has a time of 0 and gets the
            // ratio 0 instead of a division by zero.
            std::printf("%-10s %12.1f %12.1f %12.1f %10.3f %10.3f\n", what.c_str(), ours * 1e3,
                        lua * 1e3, python * 1e3, lua > 0 ? ours / lua : 0.0,
                        python > 0 ? ours / python : 0.0);
        }
        std::printf("\n%-10s %12s %12s\n", "grow", "steps", "ns/step");
        for (int64_t steps : kGrowSteps) {
            double seconds = 0;
            // A size that did not run is left out of this table, unlike the one above, which
            // prints zeros.
            if (!ran("ZintraGrow/" + std::to_string(steps), "", seconds)) continue;
            // For example, 0.002 s over 100000 steps is 20.0 ns a step. Copying the whole text at
            // every step would make this figure climb with the size.
            std::printf("%-10s %12lld %12.1f\n", "Zintra", static_cast<long long>(steps),
                        seconds * 1e9 / double(steps));
        }
    }

private:
    // The median of a program's repetitions in seconds: false when it did not run.
    bool ran(const std::string& name, const char* timing, double& seconds) const {
        // Rebuilds the full name the benchmark library gives a run, such as
        // LuaFib/iterations:1/repeats:5/manual_time. It has to follow the settings made in
        // registerProgram: a change to the iterations, repetitions or timing there needs the same
        // change here.
        return Seconds(name + "/iterations:1/repeats:" + std::to_string(kRepetitions) + timing,
                       seconds);
    }
    // Turns a missing figure into 0, which the caller prints as it is and guards against as a
    // divisor.
    double median(const std::string& name, const char* timing = "") const {
        double seconds = 0;
        return ran(name, timing, seconds) ? seconds : 0.0;
    }
};

// Registers one program for the three languages. The program's address is kept until the
// benchmarks run, so it must refer to an entry of the static table, not to a copy.
void registerProgram(const aProgram& program) {
    const std::string name = program.name;
    if (name == "Grow") {
        for (int64_t steps : kGrowSteps) {
            // The step count is written into the name by hand and passed as a plain argument,
            // giving names such as ZintraGrow/10000 that the reporter looks up.
            benchmark::RegisterBenchmark(("ZintraGrow/" + std::to_string(steps)).c_str(), Zintra,
                                         &program, int32_t(steps))
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(kRepetitions);
        }
    } else {
        // The final 0 says there is no step count, so the result is checked against the table.
        benchmark::RegisterBenchmark(("Zintra" + name).c_str(), Zintra, &program, 0)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(kRepetitions);
    }
    benchmark::RegisterBenchmark(("Lua" + name).c_str(), Peer, "lua5.4 -e " + quoted(program.lua),
                                 program.result)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(kRepetitions);
    // The Python texts contain real line breaks and indentation, which the shell leaves untouched
    // inside single quotes.
    benchmark::RegisterBenchmark(("Python" + name).c_str(), Peer,
                                 "python3 -c " + quoted(program.python), program.result)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(kRepetitions);
}

}  // namespace

// All programs are registered before the run starts. Those that a command-line filter leaves out
// still have a row in the first table, with zeros.
int main(int argc, char** argv) {
    for (const aProgram& program : kPrograms) registerProgram(program);
    benchmark::Initialize(&argc, argv);
    aPeerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
