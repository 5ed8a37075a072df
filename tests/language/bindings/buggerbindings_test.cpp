// The debugger hook module CBUGGER: a receiver scripts make and ask whether to break, through
// its virtual hook, so a derived class's answer is the one the script gets.
#include <gtest/gtest.h>

#include "tests/language/bindings/cellstack.h"
#include "tests/language/windowtest.h"
#include "window/session/bugger.h"

namespace {

using zintratest::aCellStack;
using zintratest::aWindowScript;

class BuggerBindings : public zintratest::AppScriptTest {};

// A hook that lets execution go on.
class aGoingBugger : public CBugger {
public:
    bool Break() override { return false; }
};

TEST_F(BuggerBindings, ScriptsMakeAReceiverThatBreaks) {
    const aWindowScript scripts[] = {
        {"a new receiver breaks, and is a receiver",
         "var b : CBugger := CBugger()\n"
         "out := string(b.Break) + ' ' + b.Ima + ' ' + string(b.Isa(92)) + string(b.Isa(156)) + "
         "string(b.Isa(157)) + ' ' + b.IAm",
         "True 92 TrueTrueFalse #type"},
        {"it still breaks after events were sent and posted to it",
         "var b : CBugger := CBugger()\n"
         "var sent? := CEvent:Send(b, nil, 34058, nil, 0)\n"
         "sent := CEvent:Send(b, nil, 33284, nil, 0)\n"
         "var posted? := CEvent:Post(b, nil, 34058, nil, 1)\nposted := CEvent:Quit\n"
         "var e : CEvent := CEvent()\n"
         "while e.GetEvent do\n  var ran? := e.OnEvent\nendwhile\n"
         "out := string(sent) + ' ' + string(b.Break)",
         "False True"},
        {"a receiver that is a bugger passes as one",
         "var r : CReceiver := CBugger()\nout := string(r.Isa(92))", "True"},
    };
    RunAll(scripts, std::size(scripts));
}

TEST_F(BuggerBindings, ADerivedHookAnswersForItself) {
    TPtr<CBugger> going = new aGoingBugger;
    ASSERT_TRUE(runtime->SetGlobal("B", "CBugger", reinterpret_cast<uintptr_t>(going.Ptr())));
    ASSERT_TRUE(RunWith("out := string(B.Break) + ' ' + B.Ima", "glb B : CBugger\n")) << errorText;
    EXPECT_EQ(Out(), "False 92");
    runtime->ReleaseGlb("B");
}

// The constructor pops nothing and leaves the new receiver alone with its cell's reference; the
// hook and the type code are pushed, and the receiver loses only the reference its cell held.
TEST_F(BuggerBindings, TheRowsOnAStackOfCells) {
    aCellStack stack;
    stack.Run("CBUGGER", 1);
    ASSERT_EQ(stack.Depth(), 1);
    TPtr<CBugger> bugger = stack.Take<CBugger>();
    ASSERT_TRUE(bugger);
    EXPECT_EQ(bugger->RefCount(), 1u);
    EXPECT_EQ(bugger->Parent(), nullptr);
    for (const auto& [slot, pushed] : {std::pair{5, "bool 1"}, std::pair{2, "int 92"}}) {
        stack.Object(bugger.Ptr()).Run("CBUGGER", slot);
        EXPECT_EQ(stack.Pushed(), pushed);
        stack.Result();
        EXPECT_EQ(bugger->RefCount(), 1u);
    }
    // Another class is refused, not asked.
    TPtr<CReceiver> other = new CReceiver(nullptr, true);
    stack.Object(other.Ptr());
    EXPECT_EQ(stack.Call("CBUGGER", 5), kWrongClass);
    EXPECT_EQ(stack.Depth(), 0);
}

}  // namespace
