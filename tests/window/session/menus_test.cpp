// The book menus: the preferences' XUL menus when there are, else the defaults, with the items
// enabled and checked by the state of the topic and the window.
#include <string>
#include <vector>

#include "platform/gui/input.h"
#include "platform/gui/menu.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/window/session/sessiontest.h"

namespace {

using sessiontest::ChildNamed;
using sessiontest::SessionTest;
using Texts = std::vector<std::string>;

// "Text=command" for each item, with "(off)" when disabled and "(on)" when checked; "-" for a
// separator.
std::string described(CMenu& menu) {
    // Items are joined by one space and none leads, so a whole menu compares as one string: a
    // missing, extra or moved item fails the test along with a wrong state.
    std::string text;
    for (CItem* raw = menu.HeadRaw(); raw; raw = raw->NextRaw()) {
        auto* item = static_cast<CMenuItem*>(raw);
        if (!text.empty()) text += ' ';
        if (item->IsSeparator()) {
            text += '-';
            continue;
        }
        text += item->GetName() + "=" + std::to_string(item->GetCommand());
        // Any enable state other than efEnabled reads as "(off)", efGrayed among them. Check and
        // enable are told apart, so an item can show both marks, "(off)" first.
        if (item->GetEnable() != efEnabled) text += "(off)";
        if (item->GetCheck() == cfChecked) text += "(on)";
    }
    return text;
}

// One string for each menu of the bar, in bar order, as "Name: items". A menu without items still
// gives its name and the colon.
Texts described(CMenus& menus) {
    Texts bars;
    for (CItem* raw = menus.HeadRaw(); raw; raw = raw->NextRaw()) {
        auto* menu = static_cast<CMenu*>(raw);
        bars.push_back(menu->GetName() + ": " + described(*menu));
    }
    return bars;
}

// The state of the item of that text: "on", "off".
std::string stateOf(CMenu& menu, const std::string& text) {
    // The first item with that text decides. A text that is not in the menu gives "missing", so a
    // renamed item fails a row that expects "off" instead of passing it.
    for (CItem* raw = menu.HeadRaw(); raw; raw = raw->NextRaw()) {
        auto* item = static_cast<CMenuItem*>(raw);
        if (item->GetName() == text) return item->GetEnable() == efEnabled ? "on" : "off";
    }
    return "missing";
}

// Each test starts with the preferences in place and asks for Defaults() when it wants the
// built-in menus. Defaults() only takes the preferences from the system object:
// CPreferences::GetInstance() still answers, and the default tree bar still takes its discards
// check from there.
class BookMenus : public SessionTest {
protected:
    // Without the preferences' XUL menus: the defaults.
    void Defaults() { system->Preferences(nullptr); }

    // Some popup items carry the address of this object's notify record as their argument, so a
    // test must compare with GetNotify() of the same object that built the popup.
    TPtr<CBookMenus> menus = new CBookMenus;
};

TEST_F(BookMenus, TheTreeBarIsThePreferencesBarElseTheDefault) {
    // Both switches are set before a bar is asked for, because the checks are put on the items
    // while the bar is built.
    system->Debug(true);
    CPreferences::GetInstance()->SetPreference("interface", "discard", "Show");
    // The preferences' bar replaces the default whole, checks included.
    TPtr<CMenus> xul = menus->TreeMenus();
    ASSERT_TRUE(xul);
    EXPECT_EQ(described(*xul), Texts{"File: Discards=65543 Debug=65549"});

    // The same CBookMenus now gives the other bar: the choice between preferences and defaults is
    // made at each call, not when the object is made.
    Defaults();
    TPtr<CMenus> bar = menus->TreeMenus();
    EXPECT_EQ(described(*bar),
              (Texts{"File: New Tamsel=65539 Open Tamsel=65540 - Font=65542 Discards=65543(on) "
                     "Search=65544 - Exit=33026",
                     "Zintra: Compile=65546 Decompile=65547 - Run=65548 - Debug=65549(on) "
                     "Ignore events=65550"}));
    // A bar already built keeps the checks it was built with. After both switches go off the old
    // bar still shows the discards checked, and only the next TreeMenus() shows the change.
    system->Debug(false);
    CPreferences::GetInstance()->SetPreference("interface", "discard", "hide");
    EXPECT_EQ(bar->GetCheck(WDE_SHOWDISCARDS), cfChecked);
    bar = menus->TreeMenus();
    EXPECT_EQ(bar->GetCheck(WDE_SHOWDISCARDS), cfUnchecked);
    EXPECT_EQ(bar->GetCheck(WDE_DEBUGSWITCH), cfUnchecked);
}

TEST_F(BookMenus, TheTextBarsDefault) {
    Defaults();
    TPtr<CMenus> bar = menus->TextMenus();
    EXPECT_EQ(described(*bar),
              (Texts{"File: New=33313 Open...=33314 Save=65569 Save copy as...=33317 - "
                     "Font=65542 Print=65568 - Close=33041",
                     "Edit: Undo=33345 Redo=33346 - Cut=33347 Copy=33348 Paste=33349 - "
                     "Clear=33344 Select all=33351",
                     "Search: Find=33352 Replace=33353 Find again=33354 - Search=65544",
                     "Link: Make object=65570 Add alias=65560 Make link=65571 Make hilite=65572"}));
    // File is the first menu of the bar. GetArg finds an item by its command, so these two checks
    // do not depend on the item's position.
    TPtr<CMenu> file = TPtr<CMenu>(static_cast<CMenu*>(bar->HeadRaw()));
    EXPECT_EQ(file->GetArg(WDE_FILENEW), 3u);
    EXPECT_EQ(file->GetArg(WDE_UPDATEBODY), 0u);
}

// The tree popup's items follow the topic: the rules, one line each.
TEST_F(BookMenus, TheTreePopupEnablesByTheTopicsState) {
    Defaults();
    session = OpenSession();
    CTopic* top = Tree(*session);
    // The toggle leaves the root shown as children. The rows below start from that state, up to
    // the first one that sets another.
    Toggle(*session, top);
    CTopic* gamma = ChildNamed(top, "Gamma");
    CTopic* library = ChildNamed(top, "Library");
    CWindow* tree = session->GetTreeWindow();
    // The rows run in order and share the root's expand state; an empty state function keeps what
    // an earlier row set. "Shown as parents already" needs the row before it, and "a child shown
    // as a child" needs the kExpandChildren that the first "the root" row sets. Moving or removing
    // a row can change what later rows test.
    const struct {
        const char* name;
        CTopic* topic;
        std::function<void()> state;
        const char* item;
        const char* expected;
    } cases[] = {
        {"a closed node with children", gamma, [] {}, "Expand topic", "on"},
        {"a closed node without children", ChildNamed(top, "Beta"), [] {}, "Expand topic", "off"},
        {"open, shown as children", top, [] {}, "Expand topic", "off"},
        {"open, shown as parents", top, [&] { top->SetExpand(kExpandParents); }, "Expand topic",
         "on"},
        {"shown as parents already", top, [] {}, "Show parents", "off"},
        {"a node with a parent", gamma, [] {}, "Show parents", "on"},
        {"a book link not opened", library, [] {}, "Show parents", "off"},
        {"a book link not opened", library, [] {}, "Add topic", "off"},
        {"a plain topic", gamma, [] {}, "Add topic", "on"},
        {"the root", top, [&] { top->SetExpand(kExpandChildren); }, "Discard topic", "off"},
        {"the root", top, [] {}, "Add alias", "off"},
        {"a child shown as a child", gamma, [] {}, "Discard topic", "on"},
        {"a child shown as a parent", gamma, [&] { top->SetExpand(kExpandParents); },
         "Discard topic", "off"},
        {"a child shown as an up link", gamma, [&] { top->SetExpand(kExpandUpLinks); },
         "Discard topic", "off"},
        {"a child shown as a down link", gamma, [&] { top->SetExpand(kExpandDownLinks); },
         "Discard topic", "on"},
        {"a child", gamma, [] {}, "Add alias", "on"},
        {"always", library, [] {}, "Edit content", "on"},
    };
    for (const auto& c : cases) {
        // The item is part of the trace because rows share names: "the root" stands for both
        // Discard topic and Add alias.
        SCOPED_TRACE(std::string(c.name) + ": " + c.item);
        // The state is set before the popup is built, since the items are enabled for the topic as
        // it is at that moment.
        c.state();
        TPtr<CMenu> popup = menus->TreePopup(c.topic, tree);
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->GetName(), "RMBMenu");
        EXPECT_EQ(stateOf(*popup, c.item), c.expected);
    }
    TPtr<CMenu> popup = menus->TreePopup(gamma, tree);
    // Both arguments are plain integers holding addresses, but of different types: the notify
    // record for WDE_EDITNODE, the topic for WDE_EDITBODY. The compiler cannot notice if the two
    // are swapped; these checks do.
    EXPECT_EQ(popup->GetArg(WDE_EDITNODE), uintptr_t(menus->GetNotify().Ptr()));
    EXPECT_EQ(popup->GetArg(WDE_EDITBODY), uintptr_t(gamma));

    // A topic without a book, and a window of another kind, get no popup.
    TPtr<CTopic> loose = new CTopic(nullptr, "Loose", "Loose", new CRef, nullptr);
    EXPECT_FALSE(menus->TreePopup(loose.Ptr(), tree));
    EXPECT_FALSE(menus->TreePopup(gamma, session.Ptr()));
    // The preferences' popup wins when there is one.
    system->Preferences(CPreferences::GetInstance());
    EXPECT_EQ(described(*menus->TreePopup(gamma, tree)), "Properties=65564");
}

// The preferences' tree popup (the sample's has its own items) follows the same rules for the
// items that act on the topic, found by their commands.
TEST_F(BookMenus, ThePreferencesTreePopupFollowsTheTopicToo) {
    session = OpenSession();
    CTopic* top = Tree(*session);
    Toggle(*session, top);
    CTopic* gamma = ChildNamed(top, "Gamma");
    CTopic* beta = ChildNamed(top, "Beta");
    const struct {
        const char* name;
        CTopic* topic;
        // kExpandChildren and kExpandParents serve twice: as expand states given to SetExpand and,
        // here, as the commands of the popup's items.
        uint32_t command;
        EnableFlag expected;
    } cases[] = {
        {"a leaf has nothing to expand", beta, kExpandChildren, efGrayed},
        {"a closed node with children", gamma, kExpandChildren, efEnabled},
        {"the root has no parents shown", top, kExpandParents, efGrayed},
        {"the root takes no alias", top, WDE_ADDALIAS, efGrayed},
        {"a child takes one", beta, WDE_ADDALIAS, efEnabled},
        {"a child can be discarded", beta, WDE_DISCARDTOPIC, efEnabled},
        {"a topic takes children", beta, WDE_ADDCHILD, efEnabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new popup with all five items enabled, so a greyed one can only come
        // from FollowTopic. They all have the text "item", which leaves the command as the only
        // way to tell them apart.
        TPtr<CMenu> popup = new CMenu("RMBMenu", WDM_POPUP, 0);
        for (uint32_t command :
             {kExpandChildren, kExpandParents, WDE_ADDCHILD, WDE_DISCARDTOPIC, WDE_ADDALIAS})
            popup->Append(new CMenuItem(command, "item", 0, efEnabled, cfUnchecked));
        CBookMenus::FollowTopic(*popup, c.topic);
        EXPECT_EQ(popup->GetEnable(c.command), c.expected);
    }
    // Items the rules do not name keep their state.
    TPtr<CMenu> popup = new CMenu("RMBMenu", WDM_POPUP, 0);
    popup->Append(new CMenuItem(WDE_EDITNODE, "Properties", 0, efEnabled, cfUnchecked));
    CBookMenus::FollowTopic(*popup, beta);
    EXPECT_EQ(popup->GetEnable(WDE_EDITNODE), efEnabled);
}

TEST_F(BookMenus, TheTextPopupsFollowTheMarkAndTheClipboard) {
    Defaults();
    session = OpenSession();
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(book);
    TPtr<CBookSessionTextWindow> text =
        new CBookSessionTextWindow(session.Ptr(), new CRect(380, 60, 400, 240), WDW_FRAME,
                                   maker->ReadNamedTopic(TPtr<CBook>(), "", "Notes"), "Notes");
    ASSERT_TRUE(text->Open());
    // First state: no mark, but text on the clipboard. Paste is on while Cut, Copy and the items
    // that make something of the mark are off.
    system->Clipboard()->PutClipboard("clipped");
    TPtr<CMenu> popup = menus->TextPopup(text.Ptr());
    EXPECT_EQ(described(*popup),
              "Cut=33347(off) Copy=33348(off) Paste=33349 - Find=33352 Replace=33353 "
              "Find again=33354 Search=65544 - Font=65542 Wrap=65566 - Print document=65568 "
              "Print block=65567 Save=65569 Save copy as...=33317 - Close=33041 - "
              "Make object=65570(off) Add alias=65560 Make link=65571(off) "
              "Make hilite=65572(off)");
    EXPECT_EQ(popup->GetReceiver(WDE_EDITCUT), text.Ptr());
    EXPECT_EQ(popup->GetArg(WDE_SEARCHBOOK), uintptr_t(text.Ptr()));
    // The popup is a temporary that lives to the end of the full expression, long enough because
    // described() returns a string of its own.
    EXPECT_EQ(described(*menus->TextDropPopup(text.Ptr())), "Copy=33348(off) Move=33347(off)");

    // Now the reverse: a mark and an empty clipboard. As the two conditions are never both true or
    // both false, an item that followed the wrong one would fail in both halves. The drop popup's
    // Copy and Move come on with the clipboard empty, so they follow the mark alone.
    text->Editor()->SetBlock(1, 0, 1, 3);
    system->Clipboard()->ClearClipboard();
    popup = menus->TextPopup(text.Ptr());
    EXPECT_EQ(stateOf(*popup, "Cut"), "on");
    EXPECT_EQ(stateOf(*popup, "Copy"), "on");
    EXPECT_EQ(stateOf(*popup, "Paste"), "off");
    EXPECT_EQ(described(*menus->TextDropPopup(text.Ptr())), "Copy=33348 Move=33347");
    EXPECT_FALSE(menus->TextPopup(session->GetTreeWindow()));
    EXPECT_FALSE(menus->TextDropPopup(session->GetTreeWindow()));
    EXPECT_TRUE(text->Close());
}

TEST_F(BookMenus, TheTreeDropPopupCarriesTheNotifyRecord) {
    Defaults();
    session = OpenSession();
    TPtr<CMenu> popup = menus->TreeDropPopup(Tree(*session), session->GetTreeWindow());
    EXPECT_EQ(popup->GetName(), "DropMenu");
    EXPECT_EQ(described(*popup), "Link=65575 Cross=65576 - Move=33813");
    EXPECT_EQ(popup->GetArg(WDE_ENDLMBDRAG), uintptr_t(menus->GetNotify().Ptr()));
}

// A text window's own XUL bar follows its mark, the clipboard and word wrap.
TEST_F(BookMenus, ATextWindowsBarFollowsItsState) {
    session = OpenSession();
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(book);
    TPtr<CTopic> notes = maker->ReadNamedTopic(TPtr<CBook>(), "", "Notes");
    // The field must be in the manifest before the window is made from the topic; it is what gives
    // Wrap its "(on)" below. The next test leaves it out and expects Wrap unchecked.
    notes->GetManifest()->PutManifestField("Wrap", "yes");
    // Cleared so that Paste's "(off)" does not depend on what the clipboard held before.
    system->Clipboard()->ClearClipboard();
    TPtr<CBookSessionTextWindow> text = new CBookSessionTextWindow(
        session.Ptr(), new CRect(380, 60, 400, 240), WDW_FRAME, notes, "Notes");
    ASSERT_TRUE(text->Open());
    ASSERT_TRUE(text->GetMenus());
    EXPECT_EQ(described(*text->GetMenus()),
              Texts{"Edit: Cut=33347(off) Copy=33348(off) Paste=33349(off) Wrap=65566(on) "
                    "Make object=65570(off)"});
    EXPECT_TRUE(text->Close());
}

// What the popup shows as it opens, the bar shows as its menus open: a mark or the clipboard's
// text that came without a paint enables the bar's items.
TEST_F(BookMenus, ABarsItemsFollowTheWindowAsOneOfItsMenusOpens) {
    session = OpenSession();
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(book);
    system->Clipboard()->ClearClipboard();
    TPtr<CBookSessionTextWindow> text =
        new CBookSessionTextWindow(session.Ptr(), new CRect(380, 60, 400, 240), WDW_FRAME,
                                   maker->ReadNamedTopic(TPtr<CBook>(), "", "Notes"), "Notes");
    ASSERT_TRUE(text->Open());
    // Pending messages, paints among them, are handled before the mark is set. From here to the
    // key presses nothing is pumped, so no paint can bring the items up to date.
    pump();
    ASSERT_EQ(stateOf(*static_cast<CMenu*>(text->GetMenus()->HeadRaw()), "Make object"), "off");
    text->Editor()->SetBlock(1, 0, 1, 3);
    system->Clipboard()->PutClipboard("clipped");
    // The window's native menu is checked beside the CMenu items, because it is what the user
    // sees; submenu 0 is Edit, the bar's only menu.
    const gui::HMENU edit = gui::GetSubMenu(gui::GetMenu(text->GetWindowPtr()), 0);
    const auto grey = [&](int32_t position) {
        return (gui::GetMenuState(edit, uint32_t(position), gui::MF_BYPOSITION) & gui::MF_GRAYED) !=
               0;
    };
    // Position 4 is Make object, counted from 0. It must still be grey although the mark is set,
    // or the test would not show that opening the menu enables it.
    ASSERT_TRUE(grey(4));
    gui::SetFocus(text->GetWindowPtr());
    // Alt enters the menu bar and Down opens Edit, which brings the items up to date. The first
    // Escape closes Edit and the second leaves the bar, so no command is chosen.
    for (uint32_t key : {gui::VK_MENU, gui::VK_DOWN, gui::VK_ESCAPE, gui::VK_ESCAPE})
        gui::test::Key(key);
    pump();
    EXPECT_EQ(described(*text->GetMenus()),
              Texts{"Edit: Cut=33347 Copy=33348 Paste=33349 Wrap=65566 Make object=65570"});
    // Positions 0 to 4 are Cut, Copy, Paste, Wrap and Make object: the native items must agree
    // with the description just compared.
    for (int32_t position = 0; position < 5; ++position) {
        SCOPED_TRACE(position);
        EXPECT_FALSE(grey(position));
    }
    EXPECT_TRUE(text->Close());
}

}  // namespace
