// The built-in modules through scripts: the generated interface modules bind, and scripts
// call the bound classes.
#include <gtest/gtest.h>

#include "tests/language/scripttest.h"

namespace {

using zintratest::ScriptTest;

class Bindings : public ScriptTest {};

TEST_F(Bindings, RootObject) {
    ASSERT_TRUE(Run("var a : CAtom := CAtom()\n"
                    "a.SetError(7)\n"
                    "out := CAtom:GetTypeName(2) + ' ' + a.Error + ' ' + a.IAm\n"))
        << errorText;
    EXPECT_EQ(Out(), "CAtom 7 Atom");
}

}  // namespace
