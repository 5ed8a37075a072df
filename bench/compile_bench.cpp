// The script compiler on a generated module of 10,000 lines, beside luac5.4 compiling the same
// program written in Lua, line for line. luac runs as its own process with -p (parse and compile,
// nothing written), so its figure holds a process start; "luac startup" measures that start alone
// (luac5.4 -v). All figures are wall-clock times, since luac's work is not this process's CPU time.
//
// The module: 200 procedures of 50 lines (100 exported, 100 private), each with three locals and
// four while loops holding an if, elif and else, and a return.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "language/runtime/zintrel.h"
#include "tests/support/scratch.h"

extern char** environ;

namespace {

constexpr int kProcedures = 200;
constexpr int kLoops = 4;

struct Sources {
    std::vector<std::string> zintra;
    std::vector<std::string> lua;
};

void add(Sources& s, const std::string& zintra, const std::string& lua) {
    s.zintra.push_back(zintra);
    s.lua.push_back(lua);
}

Sources generate() {
    Sources s;
    add(s, "module Big", "local M = {}");
    for (int p = 0; p < kProcedures; ++p) {
        const std::string name = "f" + std::to_string(p);
        // A module exports at most 128 procedures: the second half is private.
        const std::string privately = p < kProcedures / 2 ? "" : "~";
        add(s, "proc " + privately + name + "#(n#, s$)", "function M." + name + "(n, s)");
        add(s, "  var a# := n", "  local a = n");
        add(s, "  var b% := 1.5", "  local b = 1.5");
        add(s, "  var t$ := s + \"x\"", "  local t = s .. \"x\"");
        for (int loop = 0; loop < kLoops; ++loop) {
            add(s, "  while a > " + std::to_string(loop) + " do",
                "  while a > " + std::to_string(loop) + " do");
            add(s, "    a := a - 1", "    a = a - 1");
            add(s, "    if a mod 2 = 0 then", "    if a % 2 == 0 then");
            add(s, "      b := b * 2.0 + a", "      b = b * 2.0 + a");
            add(s, "    elif a mod 3 = 0 then", "    elseif a % 3 == 0 then");
            add(s, "      t := t + a", "      t = t .. a");
            add(s, "    else", "    else");
            add(s, "      b := b - 1.0", "      b = b - 1.0");
            add(s, "    endif", "    end");
            add(s, "  endwhile", "  end");
            add(s, "  a := a + length(t)", "  a = a + #t");
        }
        add(s, "  return a", "  return a");
        add(s, "endproc", "end");
    }
    add(s, "endmodule", "return M");
    return s;
}

const Sources& sources() {
    static const Sources made = generate();
    return made;
}

// Runs the command and answers whether it exited with 0.
bool run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void zintra(benchmark::State& state) {
    CZintrel runtime;
    runtime.symbolsLoaded = true;  // the module uses no library symbol
    TPtr<CStrList> lines = new CStrList;
    for (const std::string& line : sources().zintra) lines->StrInsert(line.c_str(), atTail);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TPtr<CRifList> rif = new CRifList;
        if (!runtime.Compile(lines, rif, false)) {
            state.SkipWithError(runtime.compiler->errorText.c_str());
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(std::to_string(sources().zintra.size()) + " lines");
}

// Arguments: the command line of luac5.4.
void luac(benchmark::State& state, const std::vector<std::string>& arguments) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!run(arguments)) {
            state.SkipWithError("luac5.4 failed (is the lua5.4 package installed?)");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The Lua program in a file of its own, in a folder removed when the benchmarks end.
    const tltest::ScratchDir folder;
    const std::string luaFile = folder / "big.lua";
    {
        std::ofstream out(luaFile);
        for (const std::string& line : sources().lua) out << line << '\n';
    }
    benchmark::RegisterBenchmark("zintra compile", zintra)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("luac compile", luac,
                                 std::vector<std::string>{"luac5.4", "-p", luaFile})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("luac startup", luac, std::vector<std::string>{"luac5.4", "-v"})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
