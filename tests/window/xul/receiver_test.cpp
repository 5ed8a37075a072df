// The script event receiver: registrations, the procedures an event runs, the global "Event",
// and what goes on to the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/xul/xultest.h"

namespace receiver_test {

using Strings = std::vector<std::string>;

// A window that counts the events offered to it and takes none.
class Offered : public CWindow {
public:
    using CWindow::CWindow;
    bool OnEvent(CEvent* event) override {
        codes.push_back(event->What());
        return false;
    }
    std::vector<uint32_t> codes;
};

class Receivers : public xultest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        window = new Offered(app, new CRect(0, 0, 10, 10), WDW_POPUP, "offered");
        receiver = new CZReceiver("scripted", zintra, window);
    }
    void TearDown() override {
        receiver = nullptr;
        window = nullptr;
        FormTest::TearDown();
    }

    bool deliver(uint32_t code, uint32_t key = 0) {
        TPtr<CEvent> event = new CEvent(receiver, nullptr, code, nullptr, 0);
        event->SetKey(key);
        return receiver->OnEvent(event);
    }

    TPtr<Offered> window;
    TPtr<CZReceiver> receiver;
};

TEST_F(Receivers, ANameIsRegisteredOncePerCode) {
    EXPECT_TRUE(receiver->Register(0x8110, "Opened"));
    EXPECT_FALSE(receiver->Register(0x8110, "OPENED"));
    EXPECT_TRUE(receiver->Register(0x8111, "opened"));
    EXPECT_FALSE(receiver->UnRegister(0x8110, "other"));
    EXPECT_TRUE(receiver->UnRegister(0x8110, "opened"));
    EXPECT_FALSE(receiver->UnRegister(0x8110, "opened"));
    EXPECT_TRUE(deliver(0x8111));
    EXPECT_EQ(zintra->runs, Strings{"scripted.opened"});
}

TEST_F(Receivers, EveryProcedureOfTheCodeRunsWithTheEventPublished) {
    receiver->Register(0x8110, "first");
    receiver->Register(0x8110, "second");
    receiver->Register(0x8111, "other");
    EXPECT_TRUE(deliver(0x8110));
    EXPECT_EQ(zintra->runs, (Strings{"scripted.first", "scripted.second"}));
    EXPECT_EQ(zintra->globals, Strings{"Event:CEvent"});
    EXPECT_EQ(zintra->released, Strings{"Event"});
    // The load of the event module that publishing took goes back with the global.
    EXPECT_EQ(zintra->unloads, Strings{"CEvent"});
    EXPECT_TRUE(window->codes.empty());
    // Not handled: the window has it, after the global went.
    zintra->answer = false;
    EXPECT_FALSE(deliver(0x8110));
    EXPECT_EQ(window->codes, std::vector<uint32_t>{0x8110});
    // A code without procedures goes straight to the window; the global goes all the same.
    EXPECT_FALSE(deliver(0x8112));
    EXPECT_EQ(zintra->released.size(), 3u);
    EXPECT_EQ(zintra->globals.size(), 2u);
    EXPECT_EQ(zintra->unloads.size(), 2u);
}

TEST_F(Receivers, ACommandKeyRunsItsOwnProceduresThenThoseOfEveryKey) {
    receiver->Register(WDE_TAB, "tabbed");
    EXPECT_TRUE(deliver(WDE_CMDKEY, WDE_TAB));
    EXPECT_EQ(zintra->runs, Strings{"scripted.tabbed"});
    receiver->Register(WDE_CMDKEY, "anyKey");
    EXPECT_TRUE(deliver(WDE_CMDKEY, WDE_LEFT));
    EXPECT_EQ(zintra->runs.back(), "scripted.anyKey");
    EXPECT_TRUE(window->codes.empty());
    // A key that no procedure takes reaches the window once, as the command key it is.
    zintra->answer = false;
    EXPECT_FALSE(deliver(WDE_CMDKEY, WDE_TAB));
    EXPECT_EQ(window->codes, std::vector<uint32_t>{WDE_CMDKEY});
}

}  // namespace receiver_test
