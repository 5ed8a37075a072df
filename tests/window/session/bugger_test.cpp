// The debugger's stub receiver: a receiver that accepts every break, whatever reached it.
#include <gtest/gtest.h>

#include "window/session/bugger.h"
#include "window/system/events/codes.h"

namespace {

TEST(Bugger, BreaksFreshAndAfterEvents) {
    TPtr<CBugger> bugger = new CBugger;
    EXPECT_TRUE(bugger->Break());
    EXPECT_EQ(bugger->Parent(), nullptr);
    EXPECT_TRUE(bugger->IsEnabled());
    for (uint32_t code : {WDE_LMBDOWN, WDE_RMBUP, WDE_CLOSE, uint32_t(65546)}) {
        TPtr<CEvent> event = new CEvent(bugger, nullptr, code, nullptr, 0);
        // Nothing of its own: the event goes on to a parent it does not have.
        EXPECT_FALSE(bugger->unEvent(event));
        EXPECT_TRUE(bugger->Break());
    }
}

TEST(Bugger, IsAReceiverNumbered92) {
    TPtr<CBugger> bugger = new CBugger;
    EXPECT_EQ(bugger->Ima(), 92);
    EXPECT_TRUE(bugger->Isa(92));
    EXPECT_TRUE(bugger->Isa(iReceiver));
    EXPECT_TRUE(bugger->Isa(iTree));
    EXPECT_FALSE(bugger->Isa(iWindow));
    EXPECT_EQ(bugger->IAm(), "#type");
}

}  // namespace
