// Processes, semaphores, ports, critical sections, locks and threads through scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "base/core/errors.h"
#include "base/core/sync.h"
#include "base/core/thread.h"
#include "platform/os/semaphore.h"
#include "tests/language/bindings/cellstack.h"
#include "tests/language/scripttest.h"

namespace {

using zintratest::aCellStack;
using zintratest::ScriptTest;

class ProcessBindings : public ScriptTest {};

// One row of the table: the script in body must leave exactly the text in out, so booleans and
// numbers are compared in their printed form.
struct aProcessScript {
    const char* name;
    const char* body;
    const char* out;
};

TEST_F(ProcessBindings, ScriptsRunProgramsAndShareWorkBetweenThreads) {
    // In the semaphore row, "100" is three results in turn: the first Release takes the count from
    // 0 to 1 and gives 1, the second is refused at the maximum and gives 0, and Wait gives 0 as it
    // takes the count. In the port row, the last Count of 0 shows that neither nil nor an object
    // already in a list was queued. The errors 2 and 22 are the system's ENOENT and EINVAL.
    const aProcessScript scripts[] = {
        {"echo run and awaited",
         "var p : CProcess := CProcess()\n"
         "out := '' + p.Run('/bin/echo', 'hello', true) + ' ' + p.Error + ' ' + p.Done + ' ' + "
         "p.Ima",
         "True 0 True 30"},
        {"echo run and polled",
         "var p : CProcess := CProcess()\n"
         "out := '' + p.Run('/bin/echo', '\"two words\"', false)\n"
         "while not p.Done do endwhile\n"
         "out := out + ' ' + p.Error",
         "True 0"},
        {"a missing program gives its system error",
         "var p : CProcess := CProcess()\n"
         "out := '' + p.Run('/nonexistent/program', '', true) + ' ' + p.Error + ' ' + "
         "p.Run('', '', true) + ' ' + p.Error",
         "False 2 False 22"},
        {"no program for a name without extension",
         "var p : CProcess := CProcess()\n"
         "out := '[' + p.FindExecutableA('README') + ']'",
         "[]"},
        {"semaphore counts up to its maximum",
         "var s : CSemaphore := CSemaphore(0, 1)\n"
         "out := '' + s.Release + s.Release + s.Wait + ' ' + s.Ima",
         "100 44"},
        {"semaphore of impossible counts is nil",
         "var s : CSemaphore := CSemaphore(2, 1)\n"
         "out := '' + valid(s)",
         "False"},
        {"port keeps its items in order",
         "var p : CPort := CPort(2)\n"
         "p.Post(CCloseSession('a'))\n"
         "p.Post(CThread(1))\n"
         "out := '' + p.Count + p.Empty\n"
         "var first : CCloseSession := p.Receive : CCloseSession\n"
         "var second : CThread := p.Receive : CThread\n"
         "out := out + ' ' + first.Ima + ' ' + second.Ima + ' ' + p.Empty\n"
         "p.Post(nil)\n"
         "var l : CList := CList()\n"
         "var held : CCloseSession := CCloseSession('b')\n"
         "l.Insert(CCloseSession('a'), 3)\n"
         "l.Insert(held, 3)\n"
         "p.Post(held)\n"
         "out := out + ' ' + p.Count + ' ' + valid(CPort(0))",
         "2False 13 51 True 0 False"},
        {"sections and locks enter again on their thread",
         "var c : CCriticalSection := CCriticalSection()\n"
         "c.Enter\n"
         "var l : CLock := CLock(c)\n"
         "l := CLock(c)\n"
         "c.Leave\n"
         "c.Leave\n"
         "c.Leave\n"
         "out := '' + CLock(c).Ima + ' ' + valid(CLock(nil))",
         "104 False"},
        {"threads are numbered and start ready",
         "var a : CThread := CThread(2)\n"
         "var b : CThread := CThread(2)\n"
         "out := '' + (b.GetNumber - a.GetNumber) + ' ' + a.GetState + a.Running + ' ' + "
         "a.GetPort.Count + ' ' + valid(CThread(0))",
         "1 0False 0 False"},
    };
    for (const aProcessScript& s : scripts) {
        // Names the row in a failure message, as all rows share the assertions below.
        SCOPED_TRACE(s.name);
        // A script that fails to run ends the whole test, while a wrong text below only marks its
        // row and lets the later ones run.
        ASSERT_TRUE(Run(s.body)) << errorText;
        EXPECT_EQ(Out(), s.out);
    }
}

// The program for a document is looked up, not probed with a file of that extension.
TEST_F(ProcessBindings, FindingTheProgramOfADocumentCreatesNoFile) {
    ASSERT_TRUE(
        Run("var p : CProcess := CProcess()\n"
            "out := p.FindExecutableA('notes.tolvanetest')"))
        << errorText;
    EXPECT_EQ(Out(), "");
    // A probe file could land in the working directory or in the test's own, so both are checked.
    EXPECT_FALSE(std::filesystem::exists("$.tolvanetest"));
    EXPECT_FALSE(std::filesystem::exists(dir / "$.tolvanetest"));
}

// A thread that runs until it is asked to end, asleep meanwhile.
class Lasting : public CThread {
public:
    Lasting() : CThread(1) {}
    // Running is asked again after each wake, so a release without a request to end only sends the
    // thread back to sleep.
    void Run() override {
        while (Running()) wake_.Wait();
    }
    // Without this release the thread would stay asleep in Wait and never see that Running has
    // turned false.
    void Interrupt() override { wake_.Release(); }

private:
    // Starts at 0 so that the first Wait sleeps; a release that comes before the Wait is kept in
    // the count, not lost.
    os::Semaphore wake_{0, 1};
};

// CTHREAD's Start, its fifth row.
constexpr int kThreadStart = 5;

// Two script threads start one thread object at the same moment: one starts it, the other is
// refused with -1 and the thread's code, and the process goes on. Run several times, as the
// two starts meet only now and then.
TEST(ThreadBinding, OfTwoStartsAtOnceOneStartsAndTheOtherIsRefused) {
    for (int round = 0; round < 200; ++round) {
        TPtr<Lasting> thread = new Lasting;
        std::atomic<int> arrived{0};
        // Neither start leaves 0 behind unnoticed: the smaller result must be -1 and the larger
        // the thread's number.
        int32_t results[2] = {0, 0};
        const auto start = [&](int32_t& result) {
            // Each caller has a cell stack of its own, so the thread object is all the two calls
            // contend for.
            aCellStack s;
            s.Object(thread.Ptr()).Int(0);
            arrived.fetch_add(1);
            // Spins until both callers have arrived, which brings the two starts as close together
            // as possible.
            while (arrived.load() < 2) {
            }
            // The call itself gives 0 for both callers; a refusal shows only in the result.
            EXPECT_EQ(s.Call("CTHREAD", kThreadStart), 0);
            result = s.Result();
        };
        std::thread first(start, std::ref(results[0]));
        std::thread second(start, std::ref(results[1]));
        // Both joins must come before the results are read, as the callers write them without a
        // lock.
        first.join();
        second.join();
        SCOPED_TRACE(round);
        // Either caller may win, so the results are compared by size: two successes would fail
        // here, two refusals on the next line.
        ASSERT_EQ(std::min(results[0], results[1]), -1);
        ASSERT_EQ(std::max(results[0], results[1]), thread->GetNumber());
        // The refused call leaves its code on the shared object, even though the other call
        // started it.
        EXPECT_EQ(thread->Error(), errThreadStarted);
        EXPECT_EQ(thread->GetState(), THREAD_RUNNING);
    }
}

}  // namespace
