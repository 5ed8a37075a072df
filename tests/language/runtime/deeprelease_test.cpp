// Structures that a script nests as deep as it likes go when it drops them.
#include "tests/language/scripttest.h"
#include "tests/support/smallstack.h"

namespace {

using zintratest::ScriptTest;

class DeepRelease : public ScriptTest {};

// Run on a small stack, where a release that recursed once per level would overflow long before
// the last list.
TEST_F(DeepRelease, NestedListsGoWhenAScriptDropsThem) {
    bool ran = false;
    ASSERT_TRUE(tltest::OnSmallStack([&] {
        ran =
            Run("var l : CList := CList()\n"
                "var n : CList := CList()\n"
                "var i# := 0\n"
                "while i < 100000 do\n"
                "  n := CList()\n"
                "  n.Insert(l, 3)\n"
                "  l := n\n"
                "  i := i + 1\n"
                "endwhile\n"
                "n := CList()\n"
                "l := CList()\n"
                "out := 'dropped'");
    }));
    ASSERT_TRUE(ran) << errorText;
    EXPECT_EQ(Out(), "dropped");
}

TEST_F(DeepRelease, ChainedVariablesGoWhenAScriptDropsThem) {
    bool ran = false;
    ASSERT_TRUE(tltest::OnSmallStack([&] {
        ran =
            Run("var v : CVar := CVar('v', CList())\n"
                "var i# := 0\n"
                "while i < 100000 do\n"
                "  v := CVar('v', v)\n"
                "  i := i + 1\n"
                "endwhile\n"
                "v := CVar()\n"
                "out := 'dropped'");
    }));
    ASSERT_TRUE(ran) << errorText;
    EXPECT_EQ(Out(), "dropped");
}

}  // namespace
