/*
 * Checks the commands that set, defer, drop, push, pop, match and dump variables, by the output of
 * short scripts, their failure texts and the table they leave behind. The table of cases gives
 * every script a fresh set of variables, while the other checks build on the state of earlier
 * runs. The last test follows ownership: a node stored in a variable keeps its document alive
 * until the last value holding it is replaced or popped.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/core/block.h"
#include "base/dom/document.h"
#include "base/dom/nodelist.h"
#include "tests/base/xtext/commandtest.h"

namespace {

using xtexttest::CommandTest;

struct VarCase {
    const char* name;
    const char* script;
    const char* output;
    const char* failure;  // null: the run succeeds
};

// DEFER stores the text unexpanded: d reads b when it is used and gives <three>, and setting d to
// its own expansion freezes that, so b changing to four no longer shows. MATCH counts the whole
// match and its groups, 3 for abc123 with two groups; a failed match sets the count to 0 but
// leaves regX0 as it was.
TEST_F(CommandTest, VariableCommands) {
    // clang-format off
    const VarCase cases[] = {
        {"set text and empty", "$#SET a(one $?b$$)\n$#SET e()\n[$?a$$][$?e$$]", "[one two][]\n", nullptr},
        {"set random", "$#SET random(anything)\n$#SET RANDOM()\n$?a$$", "x\n", nullptr},
        {"settxt of a document", "$#SETXML d(<r><i>1</i></r>)\n$#SETTXT t($?d$$)\n$?t$$",
         "<?xml version=\"1.0\"?>\n<r><i>1</i></r>\n", nullptr},
        {"setxml of invalid xml", "$#SETXML bad(<a>)", "", "Value not valid XML"},
        {"setxml of an empty name", "$#SETXML ($?nothing$$)(<a/>)", "", "Invalid variable name in Set command"},
        {"set with an empty name", "$#SET (x)", "", "Invalid variable name in Set command"},
        {"set of a missing node", "$#SET a($!/t/none{3}$$)", "", "Value corrupt in Set command"},
        {"defer", "$#DEFER d(<$?b$$>)\n$#SET b(three)\n$?d$$\n$#SET d($?d$$)\n$#SET b(four)\n$?d$$", "<three>\n<three>\n", nullptr},
        {"defer naming itself", "$#DEFER d(<$?d$$>)\n$?d$$", "", "Expansion nested deeper than 32 levels"},
        {"defer with an empty name", "$#DEFER (x)", "", "Invalid variable name in AsIs command"},
        {"drop", "$#DROP (a)\n$#DROP (unknown)\n[$?a$$]", "[]\n", nullptr},
        {"drop without parentheses", "$#DROP a", "", "Invalid variable name in Drop command"},
        {"push and pop", "$#PUSH a(second)\n$#PUSH a(third)\n$#PUSH a()\n[$?a$$]\n$#POP a\n$?a$$\n$#POP a\n$?a$$\n$#POP a\n$?a$$",
         "[]\nthird\nsecond\nx\n", nullptr},
        {"a pop too many", "$#PUSH a(y)\n$#POP a\n$#POP a", "", "Nothing to pop in Pop command"},
        {"a pop without a push", "$#POP b", "", "Popping without a previous Push"},
        {"push of an unknown variable", "$#PUSH nobody(1)", "", "Invalid variable name in Push command"},
        {"pop of an unknown variable", "$#POP nobody", "", "Invalid variable name in Pop command"},
        {"match", "$#MATCH abc123(([a-z]+)([0-9]+))\n$?regXCount$$ $?regX0$$ $?regX1$$ $?regX2$$\n$#MATCH xyz(([0-9]+))\n$?regXCount$$ $?regX0$$",
         "3 abc123 abc 123\n0 abc123\n", nullptr},
        {"in a false branch", "$#IF (0)\n$#SET a(changed)\n$#SETXML a(<x)\n$#DROP x\n$#POP a\n$#PUSH none()\n$#MATCH a(x)\n$#VARS ()\n$#END\n$?a$$",
         "x\n", nullptr},
    };
    // clang-format on
    for (const VarCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case keeps pushes and values from leaking into the next. The push
        // case relies on a starting as x: its three pops bring back third, second and finally x.
        vars = new CVars;
        vars->Variable("a", "x");
        vars->Variable("b", "two");
        const xtexttest::Outcome run = Run(c.script);
        EXPECT_EQ(run.ok, c.failure == nullptr);
        EXPECT_EQ(run.failure, c.failure ? c.failure : "");
        EXPECT_EQ(run.output, c.output);
    }
    // The failures leave what the commands say.
    EXPECT_FALSE(Run("$#SETXML a(<a>)").ok);
    // The last case left a as x, so the empty text comes from the failed SETXML, which does not
    // keep the old value.
    EXPECT_EQ(Text("a"), "");
    EXPECT_TRUE(Run("$#SET random(anything)").ok);
    // Setting random succeeds but creates no variable of that name.
    EXPECT_FALSE(vars->Variable("random"));
    EXPECT_TRUE(Run("$#SETXML a(<a><b/></a>)").ok);
    TPtr<CVar> a = vars->Variable("a");
    ASSERT_TRUE(a->Itsa(iDocument));
    EXPECT_EQ(static_cast<CDocument*>(a->Value().Ptr())->DocumentElement()->NodeName(), "a");
}

TEST_F(CommandTest, VarsDumpsTheTableUnderItsHeading) {
    vars->Variable("shown", "value");
    // Set from here and not by the script, so the value could reach the trace only through the
    // dump.
    vars->Variable("password", "hunter2");
    ASSERT_TRUE(Run("$#TRACE (on)\n$#VARS (  My vars  )\n$#VARS ()\n$#TRACE (off)").ok);
    // The interpreter is released before the trace it wrote is read.
    xtext = nullptr;
    const std::string trace = tltest::ReadText("xtext.trace");
    EXPECT_NE(trace.find("My vars"), std::string::npos) << trace;
    EXPECT_NE(trace.find("***Vars Dump:"), std::string::npos) << trace;
    EXPECT_NE(trace.find("   var shown = \"value\""), std::string::npos) << trace;
    EXPECT_EQ(trace.find("hunter2"), std::string::npos) << trace;
}

TEST_F(CommandTest, VariablesHoldTheirDocumentsAlive) {
    // PUSH fails on an unknown variable, so keep has to exist before the script runs.
    vars->Variable("keep", "");
    // A node taken from a document that then loses every other holder: the variable keeps the
    // document, and gives it up when it takes another value.
    ASSERT_TRUE(Run("$#SETXML doc(<a><b>in</b></a>)\n"
                    "$#PUSH contextNode($?doc$$)\n"
                    "$#SET node($!/a/b$$)\n"
                    "$#PUSH keep($!/a/b$$)\n"
                    "$#POP contextNode\n"
                    "$#DROP (doc)\n"
                    "$?node$$")
                    .ok)
        << xtext->FailureText();
    TPtr<CVar> node = vars->Variable("node");
    ASSERT_TRUE(node->Itsa(iNodeList));
    // This pointer keeps the node alive but not its document, which is why OwnerDocument can turn
    // null below while b is still usable.
    TPtr<CNode> b = static_cast<CNodeList*>(node->Value().Ptr())->Item(0);
    ASSERT_TRUE(b->OwnerDocument());
    EXPECT_EQ(b->OwnerDocument()->DocumentElement()->NodeName(), "a");
    xtext = nullptr;

    // Replaces one of the two values that hold the document; the other is the one pushed onto
    // keep.
    ASSERT_TRUE(Run("$#SET node(other)").ok);
    EXPECT_TRUE(b->OwnerDocument()) << "the pushed value still holds it";
    // Popping brings back the empty text that keep started with and drops the pushed node.
    ASSERT_TRUE(Run("$#POP keep").ok);
    EXPECT_FALSE(b->OwnerDocument()) << "the last holder let go";
}

}  // namespace
