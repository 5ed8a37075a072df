// A host's guard over a runtime's runs: asked now and then while a run loops, calls or sleeps;
// once it says to stop, the run ends with runtime error zeStopped, and so does every run after
// it until the guard is taken away.
#include <chrono>

#include "tests/language/scripttest.h"

namespace {

using zintratest::ScriptTest;

// Says to stop at its ask number `stopAt` (0: never), and counts the asks.
class CountingGuard : public aRunGuard {
public:
    explicit CountingGuard(int32_t stopAt) : stopAt_(stopAt) {}
    bool KeepOn(const char*& reason) override {
        ++asks;
        reason = "the test says so";
        return stopAt_ == 0 || asks < stopAt_;
    }
    int32_t asks = 0;

private:
    int32_t stopAt_;
};

class Guarded : public ScriptTest {};

TEST_F(Guarded, ARunStopsWhenItsGuardSaysSoWhereverItIs) {
    const struct {
        const char* name;
        const char* body;
        const char* globals;
    } cases[] = {
        {"a loop that never ends", "var i# := 0\nwhile true do\n  i := i + 1\nendwhile", ""},
        {"a procedure called again and again",
         "var i# := 0\nloop\n  i := step(i)\n  exitif i < 0\nendloop",
         "proc step#(n#)\n  return n + 1\nendproc\n"},
        {"a long sleep", "sleep(600000)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingGuard guard(3);
        runtime->Guard(&guard);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Run(c.body, c.globals));
        EXPECT_EQ(code, zeStopped);
        EXPECT_EQ(errorText, "Run stopped (the test says so)");
        EXPECT_EQ(guard.asks, 3);
        // The sleep is cut short: far sooner than its ten minutes.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
        // The guard that said to stop says so again at its next ask, in the next run.
        EXPECT_FALSE(Run("var i# := 0\nwhile i < 100000 do\n  i := i + 1\nendwhile"));
        EXPECT_EQ(code, zeStopped);
        EXPECT_EQ(guard.asks, 4);
        runtime->Guard(nullptr);
    }
}

// A guard that lets the run go on changes nothing of what it does; without one, nothing asks.
TEST_F(Guarded, AGuardThatLetsARunGoOnChangesNothing) {
    const char* body =
        "var i# := 0\nvar s# := 0\nwhile i < 100000 do\n  i := i + 1\n  s := s + i mod 7\n"
        "endwhile\nsleep(1)\nout := '' + s";
    ASSERT_TRUE(Run(body)) << errorText;
    const std::string unguarded = Out();
    CountingGuard guard(0);
    runtime->Guard(&guard);
    ASSERT_TRUE(Run(body)) << errorText;
    EXPECT_EQ(Out(), unguarded);
    // A hundred thousand jumps back, asked every few thousand; and the sleep.
    EXPECT_GE(guard.asks, 10);
    EXPECT_LE(guard.asks, 100);
    runtime->Guard(nullptr);
}

}  // namespace
