// Zintra programs from source to result: the loader compiles a source newer than its compiled
// module, and Run executes it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "language/compiler/compiler.h"
#include "language/runtime/zintrel.h"
#include "platform/os/pathwatch.h"
#include "platform/os/syscalls.h"
#include "tests/language/vocabtest.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"

namespace {

using tltest::ReadText;
using tltest::WriteText;

// Sources and the library symbol file in one scratch folder, which is both the module search
// path and the language source folder.
class Programs : public zintratest::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        WriteText(dir / "zintra.sym", ReadText(TL_ZINTRA_SYM));
        system->KivsPath(dir.Path().c_str());
        system->BookPath(dir.Path().c_str());
        runtime = std::make_unique<CZintrel>();
    }
    void TearDown() override {
        runtime.reset();
        SystemTest::TearDown();
    }

    void source(const std::string& name, const std::string& text) {
        WriteText(dir / (name + ".kiv"), text);
    }
    // A module of that name: its declarations, then a start procedure that runs the statements
    // and answers true.
    void startModule(const std::string& name, const std::string& declarations,
                     const std::string& statements) {
        source(name, "module " + name + "\n" + declarations + "proc start?\n" + statements +
                         "\n  return true\nendproc\nendmodule\n");
    }
    bool run(const char* module, const char* proc = "start") {
        return runtime->Run(module, proc, "", false, false, nullptr);
    }
    int32_t intGlobal(const char* name) { return runtime->Global(name)->Int(); }
    std::string strGlobal(const char* name) { return runtime->Global(name)->Str(); }

    tltest::ScratchDir dir;
    std::unique_ptr<CZintrel> runtime;
};

TEST_F(Programs, LoopsRecursionAndStringsRunFromSource) {
    source("Prog",
           "module Prog\n"
           "glb total#\n"
           "glb text$\n"
           "proc fib#(n#)\n"
           "  if n < 2 then return n endif\n"
           "  return fib(n - 1) + fib(n - 2)\n"
           "endproc\n"
           "proc start?\n"
           "  var i# := 0\n"
           "  total := 0\n"
           "  while i < 10 do\n"
           "    i := i + 1\n"
           "    if odd(i) then total := total + i else total := total - 1 endif\n"
           "  endwhile\n"
           "  text := \"fib \" + fib(15)\n"
           "  return true\n"
           "endproc\n"
           "endmodule\n");
    ASSERT_TRUE(run("Prog")) << runtime->compiler->errorText;
    EXPECT_EQ(intGlobal("TOTAL"), 1 + 3 + 5 + 7 + 9 - 5);
    EXPECT_EQ(strGlobal("TEXT"), "fib 610");
    EXPECT_FALSE(runtime->findMod("Prog"));  // loaded for the run and released after it
    EXPECT_TRUE(std::filesystem::exists(dir / "Prog.kob"));
}

TEST_F(Programs, RecursionStopsAtTheCallLimit) {
    source("Deep",
           "module Deep\n"
           "glb reached#\n"
           "proc down#(n#)\n"
           "  reached := n\n"
           "  if n <= 0 then return 0 endif\n"
           "  return down(n - 1) + 1\n"
           "endproc\n"
           "proc start?\n"
           "  return down(100) = 100\n"
           "endproc\n"
           "proc tooDeep?\n"
           "  return down(500) = 500\n"
           "endproc\n"
           "endmodule\n");
    EXPECT_TRUE(run("Deep")) << runtime->compiler->errorText;
    EXPECT_FALSE(run("Deep", "tooDeep"));
    EXPECT_GT(intGlobal("REACHED"), 500 - 128);  // stopped by the limit, not run to the end
    EXPECT_TRUE(run("Deep"));                    // and the runtime is whole after the error
}

TEST_F(Programs, AModuleCallsIntoTheModuleItImports) {
    source("Pong",
           "module Pong\n"
           "var calls#\n"
           "proc twice#(n#)\n"
           "  calls := calls + 1\n"
           "  return 2 * n\n"
           "endproc\n"
           "endmodule\n");
    source("Ping",
           "module Ping\n"
           "glb result#\n"
           "proc start?\n"
           "  result := Pong.twice(20) + Pong.twice(1)\n"
           "  return true\n"
           "endproc\n"
           "endmodule\n");
    // The caller is compiled against the callee's exports: the callee is compiled first.
    ASSERT_TRUE(runtime->LoadEx("Pong", false, false, nullptr)) << runtime->compiler->errorText;
    ASSERT_TRUE(run("Ping")) << runtime->compiler->errorText;
    EXPECT_EQ(intGlobal("RESULT"), 42);
    TPtr<CModDesc> pong = runtime->findMod("Pong");
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->refs, 1);  // the run's load of Ping took Pong once more and gave it back
    EXPECT_FALSE(runtime->findMod("Ping"));
}

// Every standard procedure that takes a position, a count or a width reads it from its own
// operand: the expression is written as a script reads it, the text is what it gives.
TEST_F(Programs, PositionAndCountOperandsReachTheirProcedures) {
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"pos(\"abcabc\", \"a\", 2)", "2"},
        {"pos(\"abcabc\", \"b\", 1)", "1"},
        {"pos(\"abcabc\", \"c\", 4)", "2"},
        {"pos(\"abcabc\", \"a\", -2)", "0"},
        {"pos(\"abc\", \"x\", 1)", "-1"},
        {"s.pos(\"a\", 2)", "2"},
        {"copy(\"hello\", 2, 3)", "ell"},
        {"copy(\"hello\", -2, 2)", "lo"},
        {"s.copy(4, 2)", "ab"},
        {"delete(\"hello\", 2, 3)", "ho"},
        {"delete(\"hello\", 4, 3)", "hello"},
        {"insert(\"hello\", \"XY\", 3)", "heXYllo"},
        {"insert(\"hello\", \"XY\", -1)", "helXYlo"},
        {"ord(\"ABC\", 2)", "66"},
        {"ord(\"AB\", 9)", "65"},
        {"\"[\" + pad(\"ab\", 4) + \"]\"", "[ab  ]"},
        {"\"[\" + trim(\"  x  \", 0) + \"]\"", "[x  ]"},
        {"\"[\" + trim(\"  x  \", 2) + \"]\"", "[  x]"},
        {"string(isdigit(\"a1\", 2))", "True"},
        {"string(isdigit(\"a1\", 1))", "False"},
        {"string(isupper(\"aB\", -1))", "False"},
        {"string(isupper(\"aBc\", -1))", "True"},
        {"string(42, 5)", "   42"},
        {"string(random(7, 7), 0)", "7"},
        {"format(\"%05d\", 42)", "00042"},
        {"string(sleep(1), 0)", "1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const std::string name = "Case" + std::to_string(++n);
        startModule(name, "glb out$\n",
                    "  var s$ := \"abcabc\"\n  out := \"\" + " + std::string(c.expression));
        ASSERT_TRUE(run(name.c_str())) << runtime->compiler->errorText;
        EXPECT_EQ(strGlobal("OUT"), c.text);
    }
}

// s := s + t grows the text in place when s alone holds it: every other holder of the text
// (a variable, a global, a module variable, the text itself as the right operand) keeps what
// it had.
TEST_F(Programs, AppendingToATextLeavesItsOtherHoldersAlone) {
    const struct {
        const char* statements;
        const char* text;
    } cases[] = {
        {"t := s\n s := s + \"b\"\n out := t + \"|\" + s", "a|ab"},
        {"g := s\n s := s + \"b\"\n out := g + \"|\" + s", "a|ab"},
        {"out := s\n s := s + \"b\"\n out := out + \"|\" + s", "a|ab"},
        {"t := s + \"b\"\n out := s + \"|\" + t", "a|ab"},
        {"s := s + s\n s := s + s\n out := s", "aaaa"},
        {"m := s\n m := m + \"b\"\n out := s + \"|\" + m", "a|ab"},
        {"m := \"x\"\n m := m + s\n t := m\n m := m + m\n out := t + \"|\" + m", "xa|xaxa"},
        {"while length(s) < 5 do\n t := s\n s := s + \"b\"\n endwhile\n out := t + \"|\" + s",
         "abbb|abbbb"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statements);
        const std::string name = "Append" + std::to_string(++n);
        startModule(name, "glb out$\nglb g$\nvar m$\n",
                    "  var s$ := \"a\"\n  var t$ := \"\"\n  " + std::string(c.statements));
        ASSERT_TRUE(run(name.c_str())) << runtime->compiler->errorText;
        EXPECT_EQ(strGlobal("OUT"), c.text);
    }
}

// s := s + t on a parameter or a global: the argument's variable and every other holder keep
// what they had, and a text that the cell alone holds grows in place, so it has room to spare
// where a copy would be cut to its length.
TEST_F(Programs, AppendingToAParameterOrAGlobalLeavesItsOtherHoldersAlone) {
    const struct {
        const char* statements;
        const char* text;
        bool roomy;  // g ends holding a text grown in place
    } cases[] = {
        {"t := grown(s)\n out := s + \"|\" + t", "a|abc", false},
        {"out := grown(s + \"z\")", "azbc", false},
        {"g := grown(s + \"z\")\n out := s + \"|\" + g", "a|azbc", true},
        {"g := s\n g := grown(g)\n out := s + \"|\" + g", "a|abc", true},
        {"g := s\n g := g + \"b\"\n out := s + \"|\" + g", "a|ab", false},
        {"g := \"x\"\n t := g\n g := g + \"y\"\n out := t + \"|\" + g", "x|xy", false},
        {"g := \"x\"\n g := g + g\n g := g + \"y\"\n out := g", "xxy", true},
        {"g := \"\"\n while length(g) < 9 do\n g := g + \"ab\"\n endwhile\n out := g", "ababababab",
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statements);
        const std::string name = "Grown" + std::to_string(++n);
        startModule(name,
                    "glb out$\nglb g$\n"
                    "proc grown$(p$)\n  p := p + \"b\"\n  p := p + \"c\"\n  return p\nendproc\n",
                    "  var s$ := \"a\"\n  var t$ := \"\"\n  " + std::string(c.statements));
        ASSERT_TRUE(run(name.c_str())) << runtime->compiler->errorText;
        EXPECT_EQ(strGlobal("OUT"), c.text);
        if (c.roomy) {
            const aVar* g = runtime->Global("G");
            ASSERT_EQ(g->typ, tStr);
            EXPECT_GT(aTextBuffer::Of(g->val)->room, g->StrLength());
        }
    }
}

// A text that a standard procedure or a join changes in place is one its cell alone holds:
// a literal, loaded again on the next round of the loop, and a variable that holds the same
// text keep theirs.
TEST_F(Programs, ChangingATextInPlaceLeavesLiteralsAndOtherHoldersAlone) {
    const struct {
        const char* statements;
        const char* text;  // s after each round
    } cases[] = {
        {"s := \"ab\" + \"c\"", "abc"},
        {"s := \"ab\"\n s := s + \"c\"", "abc"},
        {"s := upcase(\"ab\")", "AB"},
        {"s := locase(\"AB\")", "ab"},
        {"s := trim(\"  ab  \", 1)", "ab"},
        {"s := pack(\" a  b \")", " a b "},
        {"t := \"ab\"\n s := upcase(t) + t", "ABab"},
        {"t := copy(\"abc\", 1, 2)\n s := upcase(t) + t", "ABab"},
        {"s := upcase(copy(\"abc\", 1, 2)) + \"!\"", "AB!"},
        {"s := \"ab\" + 7", "ab7"},
        {"t := \"cd\"\n s := \"ab\" + t + t", "abcdcd"},
        {"s := \"ab\" + copy(\"cd\", 1, 2) + \"ef\"", "abcdef"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statements);
        const std::string name = "InPlace" + std::to_string(++n);
        startModule(name, "glb out$\n",
                    "  var i# := 0\n  var s$ := \"\"\n  var t$ := \"\"\n  out := \"\"\n"
                    "  while i < 3 do\n  " +
                        std::string(c.statements) +
                        "\n  out := out + s + \"|\"\n  i := i + 1\n  endwhile");
        ASSERT_TRUE(run(name.c_str())) << runtime->compiler->errorText;
        const std::string round = std::string(c.text) + "|";
        EXPECT_EQ(strGlobal("OUT"), round + round + round);
    }
}

// Integer operators on local variables and literals, which run without pushing their
// operands, give what the same expression gives on globals, whose loads go the long way.
TEST_F(Programs, IntegerOperatorsOnLocalsMatchTheSameOnGlobals) {
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"a + b", "4"},
        {"a - b", "10"},
        {"a * b", "-21"},
        {"a / b", "-2"},
        {"b / a", "0"},
        {"a mod b", "1"},
        {"b mod a", "-3"},
        {"a mod 4", "3"},
        {"a * 2", "14"},
        {"a / 2", "3"},
        {"b - 5", "-8"},
        {"a = 7", "True"},
        {"a <> b", "True"},
        {"a < b", "False"},
        {"b <= -3", "True"},
        {"a > 6", "True"},
        {"b >= a", "False"},
        {"t and (a > b)", "True"},
        {"f or (a < b)", "False"},
        {"t and f", "False"},
        {"t or f", "True"},
        {"a + b + a", "11"},
        {"(a - b) - 1", "9"},
        {"a * b * 2", "-42"},
        {"(a + b) > 3", "True"},
        {"(a + b) mod 3", "1"},
        {"big + 1", "-2147483648"},
        {"big * 2", "-2"},
    };
    const char* const kDeclarations =
        "  var a# := 7\n  var b# := -3\n  var big# := 2147483647\n  var t? := true\n"
        "  var f? := false\n";
    const char* const kGlobals =
        "  ga := 7\n  gb := -3\n  gbig := 2147483647\n  gt := true\n  gf := false\n";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        std::string onGlobals = c.expression;
        for (const char* name : {"big", "a", "b", "t", "f"}) {
            for (size_t at = 0; (at = onGlobals.find(name, at)) != std::string::npos; at += 2) {
                const bool word = (at == 0 || !std::isalpha(onGlobals[at - 1])) &&
                                  !std::isalpha(onGlobals[at + std::strlen(name)]);
                if (word) onGlobals.insert(at, "g");
                if (!word) ++at;
            }
        }
        const std::string name = "Ops" + std::to_string(++n);
        startModule(name, "glb out$\nglb gout$\nglb ga#\nglb gb#\nglb gbig#\nglb gt?\nglb gf?\n",
                    std::string(kDeclarations) + kGlobals + "  out := \"\" + (" + c.expression +
                        ")\n  gout := \"\" + (" + onGlobals + ")");
        ASSERT_TRUE(run(name.c_str())) << runtime->compiler->errorText;
        EXPECT_EQ(strGlobal("OUT"), c.text);
        EXPECT_EQ(strGlobal("GOUT"), c.text) << onGlobals;
    }
}

// Loads and an operator whose result a conditional jump tests, or a variable takes, run as
// one step: loops, conditions and stores on locals and parameters, short and long literals.
TEST_F(Programs, ConditionsAndStoresOfOperatorsOnLocals) {
    source("Steps",
           "module Steps\n"
           "glb out#\n"
           "proc mix#(x#, y#)\n"
           "  if x < y then return y - x endif\n"
           "  return x * y\n"
           "endproc\n"
           "proc start?\n"
           "  var i# := 0\n"
           "  var n# := 0\n"
           "  var k# := 0\n"
           "  var b? := false\n"
           "  while i < 10 do\n"
           "    k := i * 3\n"
           "    b := k > 12\n"
           "    if b then n := n + k endif\n"
           "    if i >= 8 then n := n + 100 endif\n"
           "    if k = 100000 then n := 0 endif\n"
           "    if (i + k) > 1000 then n := 0 endif\n"
           "    i := i + 1\n"
           "  endwhile\n"
           "  while i < 1000000 do i := i * 10 endwhile\n"
           "  out := n + mix(3, 10) + mix(4, 2) + i / 1000\n"
           "  return true\n"
           "endproc\n"
           "endmodule\n");
    ASSERT_TRUE(run("Steps")) << runtime->compiler->errorText;
    EXPECT_EQ(intGlobal("OUT"), 105 + 200 + 7 + 8 + 1000);
}

TEST_F(Programs, DivisionByZeroOfLocalsStopsTheRun) {
    int n = 0;
    for (const char* expression : {"a / 0", "a mod 0", "a / z", "a mod z"}) {
        SCOPED_TRACE(expression);
        const std::string name = "Zero" + std::to_string(++n);
        source(name, "module " + name + "\nglb out#\nproc start?\n  var a# := 7\n  var z# := 0\n" +
                         "  out := " + expression + "\n  return true\nendproc\nendmodule\n");
        EXPECT_FALSE(run(name.c_str()));
        EXPECT_EQ(runtime->compiler->errorText, "");  // it compiled: the run refused
    }
}

// A write into a compiled module's file that stops half-way until another runtime has loaded
// the module: the other runtime reads whatever stands under the module's name meanwhile.
class HalfWrittenModule {
public:
    HalfWrittenModule() {
        real = os::sys.write;
        stage = kArmed;
        os::sys.write = write;
    }
    ~HalfWrittenModule() {
        stage = kLoaded;
        os::sys.write = real;
    }
    HalfWrittenModule(const HalfWrittenModule&) = delete;
    HalfWrittenModule& operator=(const HalfWrittenModule&) = delete;

    bool WaitUntilHalfWritten() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (stage.load() != kHalfWritten) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }
    void Loaded() { stage = kLoaded; }

private:
    enum Stage { kArmed, kHalfWritten, kLoaded };

    static bool moduleFile(int fd) {
        char target[512] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        return readlink(link.c_str(), target, sizeof target - 1) > 0 &&
               std::strstr(target, ".kob") != nullptr;
    }
    static ssize_t write(int fd, const void* data, size_t count) {
        int expected = kArmed;
        if (count < 2 || !moduleFile(fd) || !stage.compare_exchange_strong(expected, kHalfWritten))
            return real(fd, data, count);
        const ssize_t half = real(fd, data, count / 2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (stage.load() != kLoaded && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return half;
    }

    static inline ssize_t (*real)(int, const void*, size_t) = nullptr;
    static inline std::atomic<int> stage{kLoaded};
};

// Book-server sessions load modules into runtimes of their own at once: a compiled module that
// one of them is writing is never read half-written by another.
TEST_F(Programs, ARuntimeNeverReadsAModuleAnotherIsWriting) {
    startModule("Shared", "glb total#\n", "  total := 7");
    std::filesystem::last_write_time(
        dir / "Shared.kiv", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    bool first = false;
    {
        HalfWrittenModule pause;
        std::thread compiling([&] {
            CZintrel own;
            first = bool(own.loadMod("Shared", false, false, nullptr));
        });
        ASSERT_TRUE(pause.WaitUntilHalfWritten());
        EXPECT_TRUE(runtime->loadMod("Shared", false, false, nullptr));
        pause.Loaded();
        compiling.join();
    }
    EXPECT_TRUE(first);
    // What stands under the module's name at the end is whole.
    CZintrel later;
    EXPECT_TRUE(later.loadMod("Shared", false, false, nullptr));
}

// The loader keeps what it read of module files and folders, checked on every load: by a stat
// of each, or through a watch of them. Both runtimes load what stands on disk after every
// change, however they learn of it.
TEST_F(Programs, AWatchingRuntimeLoadsWhatAStatingOneLoadsAfterEveryChange) {
    namespace fs = std::filesystem;
    const auto age = [](const fs::path& path, int32_t seconds) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
    };
    const auto version = [&](const fs::path& folder, const char* text, int32_t seconds) {
        WriteText(folder / "ver.kiv",
                  std::string("module Ver\nglb seen$\nproc start?\n  seen := '") + text +
                      "'\n  return true\nendproc\nendmodule\n");
        age(folder / "ver.kiv", seconds);
    };
    const fs::path book = dir.Path();
    const fs::path kivs = book / "kivs";
    // Where another compiles the module.
    tltest::ScratchDir elsewhere;
    const struct {
        const char* name;
        std::function<void()> change;
        const char* seen;  // empty: the module is not found
    } steps[] = {
        {"compiled from its source", [&] { version(book, "one", 20); }, "one"},
        {"read from its compiled file",
         [&] {
             age(book / "ver.kob", 10);
             age(book, 10);
         },
         "one"},
        {"as read before", [] {}, "one"},
        {"its source changed", [&] { version(book, "two", 5); }, "two"},
        {"compiled again, then kept", [&] { age(book / "ver.kob", 3); }, "two"},
        {"its compiled file rewritten in place by another",
         [&] {
             version(elsewhere.Path(), "three", 5);
             CZintrel other;
             ASSERT_TRUE(other.CompileZintra((elsewhere / "ver").c_str(), false, false));
             std::ofstream(book / "ver.kob", std::ios::binary | std::ios::trunc)
                 << ReadText(elsewhere / "ver.kob");
             age(book / "ver.kob", 2);
         },
         "three"},
        {"a newer source of its name in a folder searched first",
         [&] {
             fs::create_directory(kivs);
             version(kivs, "kivs", 1);
             age(kivs, 25);
         },
         "kivs"},
        {"that one removed",
         [&] {
             fs::remove(kivs / "ver.kiv");
             fs::remove(kivs / "ver.kob");
             age(kivs, 15);
         },
         "three"},
        {"every file of it removed",
         [&] {
             fs::remove(book / "ver.kiv");
             fs::remove(book / "ver.kob");
             age(book, 5);
         },
         ""},
    };
    CZintrel stating;
    CZintrel watching;
    watching.WatchFiles(std::make_shared<os::PathWatch>());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (CZintrel* loader : {&stating, &watching}) {
            SCOPED_TRACE(loader == &stating ? "stating" : "watching");
            loader->SetStrGlb("SEEN", "");
            EXPECT_EQ(loader->Run("Ver", "start", "", false, false, nullptr), *step.seen != '\0');
            EXPECT_EQ(std::string(loader->Global("SEEN")->Str()), step.seen);
        }
    }
}

// The stat of a folder and of the files in it shows change and write times fixed here, whatever
// changes there: as a file system shows them whose stamps are coarser than its changes come.
class FrozenStamps {
public:
    FrozenStamps(const std::string& folder, os::StampTime stamp) {
        folder_ = folder;
        stamp_ = stamp;
        real_ = os::sys.statx;
        os::sys.statx = &stat;
    }
    ~FrozenStamps() { os::sys.statx = real_; }
    FrozenStamps(const FrozenStamps&) = delete;
    FrozenStamps& operator=(const FrozenStamps&) = delete;

    void Set(os::StampTime stamp) { stamp_ = stamp; }

private:
    static int stat(int dirFd, const char* path, int flags, unsigned int mask, struct statx* out) {
        const int result = real_(dirFd, path, flags, mask, out);
        if (result == 0 && std::string(path).starts_with(folder_)) {
            out->stx_ctime = {stamp_.seconds, stamp_.nanos, 0};
            out->stx_mtime = out->stx_ctime;
        }
        return result;
    }

    static inline std::string folder_;
    static inline os::StampTime stamp_;
    static inline decltype(os::Syscalls::statx) real_ = nullptr;
};

// The loader keeps a folder's listing, and a module file it read, only while a change could not
// leave the stamps as they are: a module added, or a module file rewritten in place, within the
// file system's grain is loaded as it now stands. A listing kept is listed again only once its
// folder's stamps move.
TEST_F(Programs, AModuleChangedWithinItsFolderStampsGrainLoadsAsItStands) {
    constexpr int64_t kThen = 1700000000;
    const struct {
        const char* name;
        os::StampTime stamp;
        int64_t now;  // seconds, as the clock reads them
        bool kept;
    } cases[] = {
        {"stamped in whole seconds, a second later", {kThen, 0}, kThen + 1, false},
        {"stamped in whole seconds, three seconds later", {kThen, 0}, kThen + 3, false},
        {"stamped in half seconds, a second and a half later", {kThen, 500000000}, kThen + 2,
         true},
        {"stamped to the nanosecond, before the clock's tick", {kThen, 7}, kThen, false},
        {"stamped to the nanosecond, a second later", {kThen, 7}, kThen + 1, true},
        {"stamped in whole seconds, four seconds later", {kThen, 0}, kThen + 4, true},
    };
    // Each module's compiled file in two versions of one size, compiled elsewhere.
    tltest::ScratchDir elsewhere;
    const auto compiled = [&](const char* module, const char* text) {
        WriteText(elsewhere / (std::string(module) + ".kiv"),
                  std::string("module ") + module + "\nglb seen$\nproc start?\n  seen := '" +
                      text + "'\n  return true\nendproc\nendmodule\n");
        CZintrel other;
        EXPECT_TRUE(other.CompileZintra((elsewhere / module).c_str(), false, false));
        return ReadText(elsewhere / (std::string(module) + ".kob"));
    };
    const std::string firstOne = compiled("first", "one");
    const std::string firstTwo = compiled("first", "two");
    const std::string second = compiled("second", "new");
    ASSERT_EQ(firstOne.size(), firstTwo.size());
    const auto seen = [](CZintrel& loader, const char* module) {
        loader.SetStrGlb("SEEN", "");
        return loader.Run(module, "start", "", false, false, nullptr)
                   ? std::string(loader.Global("SEEN")->Str())
                   : std::string("not found");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tltest::ScratchDir folder(tltest::ScratchPlace::memory);
        // Only a file system this machine stamps is judged by its stamps.
        const bool kept = c.kept && os::LocalFileSystem(folder.Path().c_str());
        system->KivsPath(folder.Path().c_str());
        system->BookPath(folder.Path().c_str());
        WriteText(folder / "zintra.sym", ReadText(TL_ZINTRA_SYM));
        // Names of another case than the modules' keys: they are found by listing the folder.
        WriteText(folder / "first.kob", firstOne);
        FrozenStamps stamps(folder.Path(), c.stamp);
        tltest::TestClock clock(c.now);
        CZintrel loader;
        EXPECT_EQ(seen(loader, "First"), "one");
        {
            // A listing kept serves a look-up of a module that is not there.
            tltest::SyscallFault<&os::Syscalls::opendir> listings;
            EXPECT_EQ(seen(loader, "Missing"), "not found");
            EXPECT_EQ(listings.Calls() == 0, kept);
        }
        // A change the stamps show when a kept listing would hide it, else one they hide.
        WriteText(folder / "second.kob", second);
        if (kept) stamps.Set({c.stamp.seconds + 1, c.stamp.nanos});
        EXPECT_EQ(seen(loader, "Second"), "new");
        {
            std::ofstream rewrite(folder / "first.kob", std::ios::binary | std::ios::in);
            rewrite << firstTwo;
        }
        if (kept) stamps.Set({c.stamp.seconds + 2, c.stamp.nanos});
        EXPECT_EQ(seen(loader, "First"), "two");
    }
}

TEST_F(Programs, ASourceWithErrorsIsNotLoaded) {
    source("Bad", "module Bad\nproc start?\n  return 1 +\nendproc\nendmodule\n");
    EXPECT_FALSE(run("Bad"));
    EXPECT_FALSE(runtime->compiler->errorText.empty());
    EXPECT_FALSE(runtime->findMod("Bad"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Bad.kob"));
}

}  // namespace
