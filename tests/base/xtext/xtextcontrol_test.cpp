/*
 * Tests the template commands that reach beyond the output text: console, message, pause, prompt,
 * sleep, stop, translation and the debug and trace switches. Those that need a console run in a
 * forked child whose input and output are pipes, and the child reports back through its exit code,
 * its output and a file, because its memory is its own. The others run in the test process through
 * the fixture's Run. Sleeping is tested by swapping the system call for a recorder.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/core/args.h"
#include "base/core/console.h"
#include "platform/os/syscalls.h"
#include "tests/base/xtext/commandtest.h"

namespace {

using tltest::ReadText;
using tltest::WriteText;
using xtexttest::CommandTest;

struct PipedRun {
    int code;            // the child's exit code; -1 when it did not exit
    std::string output;  // what it wrote, without CR
};

// Runs the body in a child without a terminal, whose standard input and output are pipes, so
// that its console is those pipes: the input is all there before the child reads.
PipedRun RunWithPipes(const std::string& input, const std::function<int()>& body) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {-1, ""};
    std::fflush(nullptr);  // else the child writes the parent's buffered output again
    const pid_t pid = fork();
    if (pid == 0) {
        // A new session has no controlling terminal. Replacing the two descriptors alone would
        // still leave the parent's terminal within reach.
        setsid();
        dup2(in[0], 0);
        dup2(out[1], 1);
        // Descriptors 0 and 1 keep the pipes open. If the child kept in[1], it would hold its own
        // input open and never see the end of it.
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        // Leaves without running destructors or exit handlers, so the child does not go on with
        // the test program. The parent gets just the low eight bits of the result.
        _exit(body());
    }
    close(in[0]);
    // With this end left open in the parent, the read loop below would never come to an end.
    close(out[1]);
    // Nothing is read until the whole input is written, so the input has to be short enough for
    // the pipe to hold.
    const bool written = write(in[1], input.data(), input.size()) == ssize_t(input.size());
    close(in[1]);
    PipedRun shown{-1, ""};
    char buffer[512];
    // Read to the end before waiting: a child with a full output pipe would block and never exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        shown.output.append(buffer, size_t(n));
    close(out[0]);
    std::erase(shown.output, '\r');
    int status = 0;
    // The code stays -1 after a short write or when a signal ended the child.
    if (written && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        shown.code = WEXITSTATUS(status);
    return shown;
}

TEST_F(CommandTest, ConsoleCommandsTalkThroughThePipes) {
    // GET takes the first line and drops the tab in it, which gives "42\xC3\xA9 years". The keys
    // "k" and "s" then answer the two "> " prompts, of PAUSE and of STOP. The first two commands
    // print nothing because no console exists until GET opens one.
    const PipedRun shown = RunWithPipes("4\t2\xC3\xA9 years\nks", [this] {
        vars->Variable("what", "age");
        const xtexttest::Outcome run =
            Run("$#MESSAGE (no console: nothing)\n"
                "$#PAUSE (no console: no wait)\n"
                "$#GET age(Your $?what$$?)\n"
                "$#MESSAGE (Got $?age$$)\n"
                "$#PAUSE ()\n"
                "$#CONSOLE (1)\n"
                "$#STOP (Template aborted)\n"
                "after");
        // Written to a file because the variables set here are lost with the child.
        WriteText("result", run.failure + "|" + Text("age") + "|" + run.output);
        const bool stillThere = CConsole::GetInstance() != nullptr;
        Run("$#CONSOLE (00)\n$#MESSAGE (gone)");
        // Zero means that the console outlived the stopped run and that "00" then closed it.
        return stillThere && !CConsole::GetInstance() ? 0 : 1;
    });
    EXPECT_EQ(shown.code, 0);
    EXPECT_EQ(shown.output,
              "Your age? Got 42\xC3\xA9 years\n\n\n> Template aborted\n\n> "
              "XText Evaluation Error: Template aborted\n");
    EXPECT_EQ(ReadText(Path("result")), "Template aborted|42\xC3\xA9 years|");
}

TEST_F(CommandTest, ConsoleSwitches) {
    const PipedRun shown = RunWithPipes("", [this] {
        int failures = 0;
        // The order matters, as each case starts from the state the last one left: a console is
        // opened, asked for again while open, and closed.
        const struct {
            const char* arg;
            bool on;
        } cases[] = {{"on", true}, {"1", true},   {"00", false}, {"yes", true}, {"off", false},
                     {"1", true},  {"No", false}, {"1", true},   {"", false}};
        for (const auto& c : cases) {
            Run("$#CONSOLE (" + std::string(c.arg) + ")");
            // Adds one for each wrong case, so the exit code is the number of failures. Test
            // assertions made in the child would not reach the parent's results.
            failures += (CConsole::GetInstance() != nullptr) != c.on;
        }
        // Without parentheses the argument is empty: off.
        Run("$#CONSOLE (on)\n$#CONSOLE on");
        failures += CConsole::GetInstance() != nullptr;
        return failures;
    });
    EXPECT_EQ(shown.code, 0);
}

TPtr<CAtom> lineList(std::initializer_list<const char*> lines) {
    TPtr<CStrList> list(new CStrList);
    for (const char* line : lines) list->StrInsert(line, atTail);
    return TPtr<CAtom>(list.Ptr());
}

// IF, CONSOLE, DEBUG and TRACE read the truth of a value by one rule.
TEST_F(CommandTest, ConditionsAndSwitchesReadOneTruth) {
    const struct {
        const char* name;
        TPtr<CAtom> value;
        bool on;
    } cases[] = {
        {"text of one", TPtr<CAtom>(new CBlock(" 1 ", 0)), true},
        {"text of zeros", TPtr<CAtom>(new CBlock(" 00 ", 0)), false},
        {"text off with a line end", TPtr<CAtom>(new CBlock("\tOff\r\n", 0)), false},
        {"text of two line ends", TPtr<CAtom>(new CBlock("\r\n\r\n", 0)), false},
        {"one line of zeros", lineList({" 00 "}), false},
        {"one line no", lineList({"no"}), false},
        {"one line of one", lineList({"1"}), true},
        {"one empty line", lineList({""}), false},
        {"no lines", lineList({}), false},
        {"two empty lines", lineList({"", ""}), true},
        {"two lines of zeros", lineList({"0", "0"}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vars->Variable("v", c.value);
        EXPECT_EQ(Run("$#IF ($?v$$)\nyes\n$#ELSE\nno\n$#END").output, c.on ? "yes\n" : "no\n");
        EXPECT_TRUE(Run("$#DEBUG ($?v$$)").ok);
        EXPECT_EQ(CArgs::FArg('Z'), c.on);
        EXPECT_TRUE(Run("$#TRACE ($?v$$)").ok);
        xtext = nullptr;  // closes the trace
        // remove returns true just when there was a file, so this checks that the trace was
        // written and also clears it away for the next case.
        EXPECT_EQ(std::filesystem::remove("xtext.trace"), c.on);
    }
    // The child gets a copy of the parent's memory, so it can use the cases and the variables as
    // they are.
    const PipedRun shown = RunWithPipes("", [this, &cases] {
        int failures = 0;
        for (const auto& c : cases) {
            vars->Variable("v", c.value);
            Run("$#CONSOLE ($?v$$)");
            failures += (CConsole::GetInstance() != nullptr) != c.on;
        }
        return failures;
    });
    EXPECT_EQ(shown.code, 0);
}

TEST_F(CommandTest, ControlCommands) {
    struct Case {
        const char* name;
        const char* script;
        const char* rawOutput;  // the output lines before post-processing
        // Null means that the run succeeds. An empty text means that it fails without a message,
        // as STOP with no argument does.
        const char* failure;
        // clang-format off
    } cases[] = {
        {"translate", "$#TRANSLATE ( abc , xyz )\nabc", ",translate,abc,xyz\nabc\n", nullptr},
        {"translate with more fields", "$#TRANSLATE (ab,xyz, more )", ",translate,ab,xyz, more\n", nullptr},
        {"translate without lists", "$#TRANSLATE ()\n$#TRANSLATE", ",translate,\n,translate,\n", nullptr},
        {"translate with a short list", "$#TRANSLATE (abc, xy)", "",
         "Bad Translate command - first list longer than the second list"},
        {"translate with one list", "$#TRANSLATE (abc)", "",
         "Bad Translate command - first list longer than the second list"},
        {"stop", "before\n$#STOP (Template aborted)\nafter", "before\n", "Template aborted"},
        {"stop without text", "$#STOP ()", "", ""},
        {"message without a console", "$#MESSAGE (Done)\n$#MSG (x)\n$#PAUSE (p)\n$#PLAY (tune.wav)\nok", "ok\n", nullptr},
        {"in a false branch",
         "$#IF (0)\n$#STOP (no)\n$#TRANSLATE (abc, x)\n$#GET (x)\n$#SLEEP (5)\n$#DEBUG (1)\n$#TRACE (1)\n"
         "$#CONSOLE (1)\n$#END\nran",
         "ran\n", nullptr},
        {"get without a name", "$#GET (prompt)", "", "Invalid variable name in Get command"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xtexttest::Outcome run = Run(c.script);
        EXPECT_EQ(run.ok, c.failure == nullptr);
        EXPECT_EQ(run.failure, c.failure ? c.failure : "");
        EXPECT_EQ(xtexttest::Joined(xtext->RawOutput()), c.rawOutput);
    }
    // The command leaves a marker line in the raw output, and that line governs the lines after
    // it: "abcd" becomes "xyzd". The marker without lists ends the translation, so the second
    // "abcd" stays.
    EXPECT_EQ(Run("$#TRANSLATE (abc, xyz)\nabcd\n$#TRANSLATE ()\nabcd").output, "xyzd\nabcd\n");
    // The false branch above tried to switch on debugging, the trace and the console, and none of
    // it may have taken effect.
    EXPECT_FALSE(CArgs::FArg('Z'));
    EXPECT_FALSE(CConsole::GetInstance());
    EXPECT_FALSE(std::filesystem::exists("xtext.trace"));
}

// What the sleeps of a run asked for, in milliseconds; nothing really waits.
std::vector<int64_t> sleeps;
// Takes the place of nanosleep, so it has the same form. Returning 0 says that the whole time has
// passed.
int recordSleep(const timespec* wanted, timespec*) {
    sleeps.push_back(int64_t(wanted->tv_sec) * 1000 + wanted->tv_nsec / 1000000);
    return 0;
}

TEST_F(CommandTest, SleepWaitsWholeSecondsAndNeverANegativeTime) {
    const auto real = os::sys.nanosleep;
    // The table is shared by the process, so the real call goes back in before the results are
    // compared. The check between is one that does not leave the test on failure.
    os::sys.nanosleep = &recordSleep;
    sleeps.clear();
    EXPECT_TRUE(
        Run("$#SLEEP (2)\n$#SLEEP (x)\n$#SLEEP (0)\n$#SLEEP (-5)\n$#SLEEP ()\n$#SLEEP ( 3s )").ok);
    os::sys.nanosleep = real;
    // Zero, a negative number, a word and an empty argument make no call at all. From "3s" the
    // leading number counts, so it asks for 3000 milliseconds.
    EXPECT_EQ(sleeps, (std::vector<int64_t>{2000, 3000}));
}

TEST_F(CommandTest, DebugAndTraceSwitch) {
    ASSERT_TRUE(Run("$#DEBUG (on)\n$#TRACE (on)\nfirst\n$#TRACE (1)\n$#TRACE (off)\nnot traced\n"
                    "$#TRACE (on)\nsecond\n$#DEBUG (0)")
                    .ok)
        << xtext->FailureText();
    EXPECT_FALSE(CArgs::FArg('Z'));
    xtext = nullptr;  // closes the trace
    std::string trace = ReadText("xtext.trace");
    std::erase(trace, '\r');
    // Switched on again, the trace goes on behind what it holds.
    EXPECT_EQ(trace,
              "$#TRACE (on) (2)\nfirst\n$#TRACE (1) (2)\n$#TRACE (on) (2)\nsecond\n"
              "$#DEBUG (0) (2)\n");
    ASSERT_TRUE(Run("$#DEBUG (yes)").ok);
    EXPECT_TRUE(CArgs::FArg('Z'));
}

}  // namespace
