// The caret: who holds it, and what every call answers with and without one.
#include <gtest/gtest.h>

#include "platform/gui/caret.h"
#include "tests/platform/gui/guitest.h"

namespace caret_test {

using namespace gui;

class Caret : public guitest::GuiTest {
protected:
    void TearDown() override {
        DestroyCaret();
        GuiTest::TearDown();
    }
};

TEST_F(Caret, WithoutACaretEveryCallFails) {
    const HWND w = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    POINT p{};
    EXPECT_FALSE(DestroyCaret());
    EXPECT_FALSE(SetCaretPos(1, 2));
    EXPECT_FALSE(GetCaretPos(&p));
    EXPECT_FALSE(ShowCaret(w));
    EXPECT_FALSE(HideCaret(w));
    EXPECT_FALSE(CreateCaret(0, 0, 2, 10));
}

TEST_F(Caret, TheLastCreatorHoldsIt) {
    const HWND a = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    const HWND b = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    ASSERT_TRUE(CreateCaret(a, 0, 2, 10));
    ASSERT_TRUE(SetCaretPos(5, 6));
    ASSERT_TRUE(CreateCaret(b, 0, 2, 10));
    EXPECT_FALSE(ShowCaret(a));
    EXPECT_TRUE(ShowCaret(b));
    EXPECT_TRUE(HideCaret(b));
    POINT p{-1, -1};
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    ASSERT_TRUE(SetCaretPos(7, 8));
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 8);
    EXPECT_TRUE(DestroyCaret());
    EXPECT_FALSE(SetCaretPos(1, 1));
}

TEST_F(Caret, GoesWithItsWindow) {
    const HWND w = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    ASSERT_TRUE(CreateCaret(w, 0, 2, 10));
    DestroyWindow(w);
    EXPECT_FALSE(SetCaretPos(1, 1));
    EXPECT_FALSE(DestroyCaret());
}

}  // namespace caret_test
