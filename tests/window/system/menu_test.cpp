// Menus and accelerators: text and XUL definitions, menu bars and popups shown through the
// layer, entries and keys decoded into commands.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gui/menu.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "base/config/prefs.h"
#include "base/core/args.h"
#include "tests/support/scratch.h"
#include "tests/window/system/apptest.h"

namespace menu_test {

// The codes that the command names FileSave, Copy and Cut stand for in menu definitions. The
// expected texts below spell them in hex, as 8224, 8244 and 8243.
constexpr uint32_t kFileSave = 0x8224;
constexpr uint32_t kCopy = 0x8244;
constexpr uint32_t kCut = 0x8243;

std::string hexOf(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", code);
    return text;
}

// The menu as one line: a separator "-", a submenu "Name{...}", a command entry
// "Name=code/enable/check", with "/value" when it carries one.
std::string described(CMenu& menu) {
    // Walks the items in order and calls itself for submenus, so an entry with the command
    // WDE_MENU must have one. The enable number is 1 for enabled, 2 for what D gives in a text
    // definition and 3 for what disabled gives in XUL; the check number is 1 for checked and 2 for
    // unchecked.
    std::string text;
    for (CItem* raw = menu.HeadRaw(); raw; raw = raw->NextRaw()) {
        CMenuItem* item = static_cast<CMenuItem*>(raw);
        if (!text.empty()) text += ' ';
        if (item->IsSeparator()) {
            text += '-';
        } else if (item->GetCommand() == WDE_MENU) {
            text += item->GetName() + "{" + described(*item->GetSubMenu()) + "}";
        } else {
            text += item->GetName() + "=" + hexOf(item->GetCommand()) + "/" +
                    std::to_string(item->GetEnable()) + "/" + std::to_string(item->GetCheck());
            // The argument is an integer that is read here as a pointer to text. Menus whose items
            // carry plain numbers, such as the 5 and 6 in a later test, must not be passed in.
            if (item->GetArg()) text += "/" + std::string(reinterpret_cast<const char*>(item->GetArg()));
        }
    }
    return text;
}

TPtr<CMenu> topMenu() { return TPtr<CMenu>(new CMenu("Top", WDM_POPUP, 0)); }

// Each case first builds a menu from one definition, which must succeed, then applies the second
// to it. The menu is compared even when the second is refused, because items before the failing
// one stay.
TEST(TextMenus, DefinitionsBuildRemoveAndRefuse) {
    const std::string longName(600, 'n');
    const std::string longValue(700, 'v');
    struct Case {
        const char* name;
        std::string before;
        std::string definition;
        bool taken;
        std::string menu;
    };
    // In the first case File.Save goes into File, the lone - becomes a separator at the top and
    // File.- one inside File, which gives "File{Save=8224/1/1 -} -". A path that starts with a
    // delimiter, as in /File/Open, uses that one in place of the dot.
    const Case cases[] = {
        {"three items", "File", "File.Save(CO=FileSave,CH=true);-;File.-", true,
         "File{Save=8224/1/1 -} -"},
        {"no File to lead to", "", "File.Save(CO=FileSave,CH=true);-;File.-", false, ""},
        {"D empty disables", "", "Save(CO=FileSave,D=)", true, "Save=8224/2/2"},
        {"D=false enables", "", "Save(CO=FileSave,D=false)", true, "Save=8224/1/2"},
        {"D=FALSE enables", "", "Save(CO=FileSave,D=FALSE)", true, "Save=8224/1/2"},
        {"long key names, X ignored", "",
         "Save(Command=FileSave,Disabled=yes,Check=True,Value=kept,X=1)", true,
         "Save=8224/2/1/kept"},
        {"two dashes empty the menu", "A(CO=Copy);File;File.B(CO=Cut)", "--whatever follows",
         true, ""},
        {"a removal, the name in any case", "File;File.Save(CO=FileSave);File.Open(CO=FileOpen)",
         "-file.SAVE", true, "File{Open=8222/1/2}"},
        {"a removal of a missing item", "File", "-File.Save", false, "File{}"},
        {"a path with its own delimiter", "File", " /File/Open(CO=FileOpen) ", true,
         "File{Open=8222/1/2}"},
        {"the closing parenthesis left out", "", "Save(CO=FileSave", true, "Save=8224/1/2"},
        {"an unknown command", "", "Save(CO=NoSuchCommand)", false, ""},
        {"no command", "", "Save(CH=true)", false, ""},
        {"an attribute without =", "", "Save(CO=FileSave,junk)", false, ""},
        {"an empty attribute", "", "Save(CO=FileSave,)", false, ""},
        {"an empty key", "", "Save(CO=FileSave, =1)", false, ""},
        {"the items before a failure stay", "", "A(CO=Copy);B(CO=Bogus);C(CO=Cut)", false,
         "A=8244/1/2"},
        {"a path through an item without submenu", "Save(CO=FileSave)", "Save.X(CO=Cut)", false,
         "Save=8224/1/2"},
        {"no name", "File", "File.(CO=Cut)", false, "File{}"},
        {"empty items are ignored", "", " ; ;A(CO=Copy);", true, "A=8244/1/2"},
        {"names and values of 512 and more are whole", "",
         longName + "(CO=Copy,V=" + longValue + ")", true, longName + "=8244/1/2/" + longValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CMenu> menu = topMenu();
        ASSERT_TRUE(CMenus::TextMenuItems(menu, c.before.c_str()));
        EXPECT_EQ(CMenus::TextMenuItems(menu, c.definition.c_str()), c.taken);
        EXPECT_EQ(described(*menu), c.menu);
    }
}

TEST(TextMenus, ThePathLeadsThroughSubmenus) {
    TPtr<CMenu> menu = topMenu();
    ASSERT_TRUE(CMenus::TextMenuItems(menu, "File;File.Recent;File.Recent.One(CO=Copy)"));
    // The path is passed by reference and used up on the way: each name that leads to a submenu is
    // removed, whatever its case, and the last one stays for the caller. So "file.RECENT.Two"
    // answers Recent and leaves "Two", which need not exist.
    std::string path = "file.RECENT.Two";
    TPtr<CMenu> holder = CMenus::textFindSubMenu(menu, path);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->GetName(), "Recent");
    EXPECT_EQ(path, "Two");
    std::string missing = "File.Gone.Two";
    EXPECT_FALSE(CMenus::textFindSubMenu(menu, missing));
    std::string empty;
    EXPECT_FALSE(CMenus::textFindSubMenu(menu, empty));
    // The search by command goes down into submenus: One lies two levels below the top.
    EXPECT_EQ(menu->FindByCommand(kCopy)->GetName(), "One");
}

// The event is turned into a key text and compared with the stored one. Shift is written before
// Ctrl, so Ctrl+Shift+A gives "$^A", and a text stored as "^$A" can never be met. The case of the
// letter does not matter: "^a" matches both 'A' and 'a'.
TEST(Accelerators, TheKeyTextOfTheEventIsLookedUp) {
    struct Case {
        const char* name;
        const char* stored;
        uint32_t key;
        uint32_t mods;
        EnableFlag enable;
        bool matches;
        // Compared only when the case matches; in the other cases it is just a filler.
        uint32_t code;
    };
    const Case cases[] = {
        {"^a matches Ctrl+A", "^a", 'A', WDK_CTRL, efEnabled, true, kCopy},
        {"and Ctrl+a", "^a", 'a', WDK_CTRL, efEnabled, true, kCopy},
        {"^$A never matches", "^$A", 'A', WDK_CTRL | WDK_SHIFT, efEnabled, false, 0},
        {"$^A matches Shift+Ctrl+A", "$^A", 'A', WDK_CTRL | WDK_SHIFT, efEnabled, true, kCopy},
        {"&x matches Alt+X", "&x", 'X', WDK_ALT, efEnabled, true, kCopy},
        {"Ctrl+A is not plain A", "A", 'A', WDK_CTRL, efEnabled, false, 0},
        {"a disabled one gives code 0", "^a", 'A', WDK_CTRL, efDisabled, false, 0},
        {"a key that is no character", "^a", WDE_ESCAPE, WDK_CTRL, efEnabled, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReceiver target;
        TPtr<CAccels> accels(new CAccels);
        accels->AccelInsert(new CAccelerator(&target, kCopy, c.stored, 77, c.enable), atTail);
        CEvent event(nullptr, nullptr, WDE_KEYDOWN, nullptr, 0);
        event.SetKey(c.key);
        event.SetMods(c.mods);
        EXPECT_EQ(accels->GetCommand(&event), c.matches);
        if (c.matches) {
            // A match rewrites the key event into the command: its code, the accelerator's
            // argument 77 and its receiver, which also stands in as the window.
            EXPECT_EQ(event.What(), c.code);
            EXPECT_EQ(event.GetArg(), 77u);
            EXPECT_EQ(event.Receiver(), &target);
            EXPECT_EQ(event.Window(), uintptr_t(&target));
        }
    }
}

TEST(Accelerators, TheTableKeepsCopiesAndEnablesByPosition) {
    TPtr<CAccels> accels(new CAccels);
    TPtr<CAccelerator> first(new CAccelerator(kCopy, "^c", 0, efEnabled));
    accels->AccelInsert(first, atTail);
    accels->AccelInsert(new CAccelerator(kCut, "^x", 0, efEnabled), atTail);
    EXPECT_EQ(first->GetText(), "^C");
    // Positions count from 1. Of the two entries 2 is the last, so 3 and 0 are refused, and Ctrl+X
    // then finds only a disabled entry.
    EXPECT_TRUE(accels->SetEnabled(2, efDisabled));
    EXPECT_FALSE(accels->SetEnabled(3, efDisabled));
    EXPECT_FALSE(accels->SetEnabled(0, efDisabled));
    CEvent event(nullptr, nullptr, WDE_KEYDOWN, nullptr, 0);
    event.SetKey('X');
    event.SetMods(WDK_CTRL);
    EXPECT_FALSE(accels->GetCommand(&event));
    EXPECT_EQ(first->GetEnable(), efEnabled);
}

// One delivered event: its code and argument.
struct MenuGot {
    uint32_t what;
    uintptr_t arg;
};

// A window that notes the commands it gets, so a test can see what arrived and with which
// argument. The last two numbers of its rectangle are width and height.
class MenuWindow : public CWindow {
public:
    MenuWindow(CReceiver* parent, uint32_t attributes)
        : CWindow(parent, new CRect(100, 100, 400, 300), attributes, "Menus") {}

    bool OnEvent(CEvent* event) override {
        // Only codes from 0x8200 to 0x82FF are kept, which leaves out the key and window events
        // that come along. Noting comes before the base class handles the event, so the record
        // does not depend on what that does.
        if (event->What() >= 0x8200 && event->What() < 0x8300) {
            // The argument is kept as a bare integer. Where it points to an entry's text, the menu
            // has to live until the test has read it.
            got.push_back({event->What(), event->GetArg()});
        }
        return CWindow::OnEvent(event);
    }

    std::vector<MenuGot> got;
};

class MenuSets : public wdtest::AppTest {
protected:
    // The window is closed and let go before the base class takes the application down; a test
    // that never opened one has nothing to close.
    void TearDown() override {
        if (window) window->Close();
        window = nullptr;
        AppTest::TearDown();
    }

    void openWindow(TPtr<CMenus> menus, uint32_t attributes = WDW_FRAME) {
        // The first window is the main window: shown, it can track a popup.
        app->SetCmdShow(gui::SW_SHOW);
        window = new MenuWindow(app.Ptr(), attributes);
        // The menus are set before opening, because opening the window is what opens them and
        // makes the bar.
        window->SetMenus(menus);
        ASSERT_TRUE(window->Open());
        pump();
    }

    static TPtr<CMenu> pulldown(const char* name, const char* definition) {
        TPtr<CMenu> menu(new CMenu(name, WDM_PULLDOWN, 0));
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and this function
        // has one to return.
        EXPECT_TRUE(CMenus::TextMenuItems(menu, definition));
        return menu;
    }

    TPtr<MenuWindow> window;
};

TEST_F(MenuSets, PulldownsAndTheirPopupsTakeIdsInTurn) {
    TPtr<CMenus> menus(new CMenus);
    TPtr<CMenu> file = pulldown("File", "Save(CO=FileSave);Recent;Recent.One(CO=Copy)");
    TPtr<CMenu> edit = pulldown("Edit", "Cut(CO=Cut)");
    menus->MenuInsert(file, atTail);
    menus->MenuInsert(edit, atTail);
    openWindow(menus);
    ASSERT_TRUE(menus->IsOpen());
    // Ids are given depth first: File takes 2, its submenu Recent 3, and only then comes Edit with
    // 5. They do not have to follow each other without a gap.
    EXPECT_EQ(file->GetMenuID(), 2);
    EXPECT_EQ(file->FindByName("Recent")->GetSubMenu()->GetMenuID(), 3);
    EXPECT_EQ(edit->GetMenuID(), 5);
    const gui::HMENU bar = gui::GetMenu(window->GetWindowPtr());
    EXPECT_EQ(bar, menus->GetMenuBar());
    EXPECT_EQ(gui::GetMenuItemCount(bar), 2);
    EXPECT_EQ(gui::GetMenuItemID(file->GetHandle(), 0), MenuEntryNumber(2, 1, false));
    // An entry's number has the menu's id in its upper half, with the top bit set, and the
    // position counted from 1 in its lower half: id 5 and position 1 make 0x80050001. The gui
    // call, in contrast, counts positions from 0.
    EXPECT_EQ(gui::GetMenuItemID(edit->GetHandle(), 0), 0x80050001u);
    // Opening again starts the ids afresh.
    ASSERT_TRUE(menus->Open(window.Ptr()));
    EXPECT_EQ(edit->GetMenuID(), 5);
    window->Close();
    EXPECT_FALSE(menus->IsOpen());
    EXPECT_FALSE(file->IsOpen());
}

TEST_F(MenuSets, TheBarKeepsTheClientSizeAskedFor) {
    TPtr<CMenus> menus(new CMenus);
    menus->MenuInsert(pulldown("File", "Save(CO=FileSave)"), atTail);
    openWindow(menus);
    gui::RECT client{};
    gui::GetClientRect(window->GetWindowPtr(), &client);
    // The size asked for is that of the client area, so the bar must add to the window's height
    // and not take from the 300.
    EXPECT_EQ(client.bottom - client.top, 300);
    EXPECT_EQ(client.right - client.left, 400);
}

TEST_F(MenuSets, AMenuWithoutEntriesIsRefused) {
    TPtr<CMenus> menus(new CMenus);
    TPtr<CMenu> empty(new CMenu("Empty", WDM_PULLDOWN, 0));
    menus->MenuInsert(empty, atTail);
    menus->MenuInsert(pulldown("File", "Save(CO=FileSave);Nothing"), atTail);
    // A refused menu does not keep the window from opening; the bar simply goes without it.
    openWindow(menus);
    EXPECT_FALSE(empty->IsOpen());
    const gui::HMENU bar = menus->GetMenuBar();
    ASSERT_EQ(gui::GetMenuItemCount(bar), 1);
    // The empty submenu is left out of File, too.
    EXPECT_EQ(gui::GetMenuItemCount(gui::GetSubMenu(bar, 0)), 1);
    TPtr<CMenu> popup(new CMenu("Nothing", WDM_POPUP, 0));
    EXPECT_FALSE(menus->Open(window.Ptr(), popup, 200, 200));
}

TEST_F(MenuSets, TheThirdEntryOfAPopupReachesTheWindowAsItsCommand) {
    openWindow(new CMenus);
    TPtr<CMenu> popup(new CMenu("Context", WDM_POPUP, 0));
    ASSERT_TRUE(CMenus::TextMenuItems(
        popup, "One(CO=Copy,V=first);Two(CO=Cut);Three(CO=FileSave,V=third);Four(CO=Copy)"));
    // The keys are queued before the popup opens, because Open returns only when the popup is
    // done. The first Down selects One and the third selects Three, which Return chooses.
    for (uint32_t vk : {gui::VK_DOWN, gui::VK_DOWN, gui::VK_DOWN, gui::VK_RETURN}) {
        gui::test::Key(vk);
    }
    EXPECT_TRUE(window->GetMenus()->Open(window.Ptr(), popup, 200, 200));
    // A popup's entry has bit 0x4000 of the upper half set as well: with 0x8000 and the id 0x7F
    // that makes 0xC07F, followed by position 3.
    EXPECT_EQ(MenuEntryNumber(popupMenuID, 3, true), 0xC07F0003u);
    pump();
    ASSERT_EQ(window->got.size(), 1u);
    EXPECT_EQ(window->got[0].what, kFileSave);
    EXPECT_STREQ(reinterpret_cast<const char*>(window->got[0].arg), "third");
    // The popup stays with the set after the choice, so its entry can still be decoded when the
    // command is delivered. Closing by type lets it go.
    EXPECT_EQ(window->GetMenus()->GetPopup(), popup);
    window->GetMenus()->Close(WDM_POPUP);
    EXPECT_FALSE(window->GetMenus()->GetPopup());
}

TEST_F(MenuSets, AnEntryChosenFromTheBarReachesTheWindowAsItsCommand) {
    TPtr<CMenus> menus(new CMenus);
    menus->MenuInsert(pulldown("File", "Open(CO=FileOpen,V=opened);Save(CO=FileSave)"), atTail);
    menus->MenuInsert(pulldown("Edit", "Cut(CO=Cut);Copy(CO=Copy,V=copied)"), atTail);
    openWindow(menus);
    gui::SetFocus(window->GetWindowPtr());
    pump();
    // Drops what came in while the window opened and took the focus, so that the one command
    // counted below is the chosen entry.
    window->got.clear();
    // The bar opens on File with Open selected; Right moves to Edit, Down to Copy.
    for (uint32_t vk : {gui::VK_MENU, gui::VK_DOWN, gui::VK_RIGHT, gui::VK_DOWN, gui::VK_RETURN}) {
        gui::test::Key(vk);
    }
    pump();
    ASSERT_EQ(window->got.size(), 1u);
    EXPECT_EQ(window->got[0].what, kCopy);
    EXPECT_STREQ(reinterpret_cast<const char*>(window->got[0].arg), "copied");
}

TEST_F(MenuSets, AnEntryDecodesToItsReceiverOrItsMenus) {
    TPtr<CMenus> menus(new CMenus);
    CReceiver menuTarget;
    CReceiver itemTarget;
    TPtr<CMenu> file(new CMenu(&menuTarget, "File", WDM_PULLDOWN, 0));
    // This item has no receiver of its own, so its command goes to the one given to the menu; the
    // next item's own receiver comes first.
    file->Append(new CMenuItem(kCopy, "Copy", 5, efEnabled, cfUnchecked));
    file->Append(new CMenuItem(&itemTarget, kCut, "Cut", 6, efEnabled, cfUnchecked));
    menus->MenuInsert(file, atTail);
    openWindow(menus);
    struct Case {
        const char* name;
        uint32_t number;
        bool decoded;
        uint32_t what;
        uintptr_t arg;
        CReceiver* receiver;
    };
    // File is the first menu and has id 2, so 0x80020002 is its second entry, Cut. A number that
    // cannot be decoded leaves the event as it was, with the number still in What().
    const Case cases[] = {
        {"the menu's receiver", 0x80020001, true, kCopy, 5, &menuTarget},
        {"the item's own", 0x80020002, true, kCut, 6, &itemTarget},
        {"no such position", 0x80020009, false, 0x80020009, 0, nullptr},
        {"no popup shown", 0xC07F0001, false, 0xC07F0001, 0, nullptr},
        {"not a menu number", 0x00020001, false, 0x00020001, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEvent event(nullptr, nullptr, c.number, nullptr, 0);
        EXPECT_EQ(menus->GetCommand(&event), c.decoded);
        EXPECT_EQ(event.What(), c.what);
        EXPECT_EQ(event.GetArg(), c.arg);
        EXPECT_EQ(event.Receiver(), c.receiver);
    }
}

TEST_F(MenuSets, CheckAndEnableReachTheOpenMenusOfChildWindows) {
    TPtr<CMenus> menus(new CMenus);
    TPtr<CMenu> file = pulldown("File", "Save(CO=FileSave);Edit;Edit.Copy(CO=Copy)");
    menus->MenuInsert(file, atTail);
    openWindow(menus);
    TPtr<CMenus> childMenus(new CMenus);
    TPtr<CMenu> childMenu = pulldown("Other", "Copy(CO=Copy)");
    childMenus->MenuInsert(childMenu, atTail);
    TPtr<CWindow> child(new CWindow(window.Ptr(), new CRect(0, 0, 50, 50), WDW_CHILD, "c"));
    child->SetMenus(childMenus);
    // A change made on the window goes down into submenus and on to the menus of child windows.
    // The child's set is only attached here, the test does not open it, and the check must reach
    // it all the same.
    window->Check(kCopy, cfChecked);
    window->Enable(kFileSave, efGrayed);
    EXPECT_EQ(menus->GetCheck(kCopy), cfChecked);
    EXPECT_EQ(childMenus->GetCheck(kCopy), cfChecked);
    EXPECT_EQ(menus->GetEnable(kFileSave), efGrayed);
    // A command that no entry has answers 0, which is none of the enable values.
    EXPECT_EQ(menus->GetEnable(0x9999), EnableFlag(0));
    EXPECT_FALSE(menus->Check(0x9999, cfChecked));
    const gui::HMENU edit = file->FindByName("Edit")->GetSubMenu()->GetHandle();
    EXPECT_TRUE(gui::GetMenuState(edit, 0, gui::MF_BYPOSITION) & gui::MF_CHECKED);
    EXPECT_TRUE(gui::GetMenuState(file->GetHandle(), 0, gui::MF_BYPOSITION) & gui::MF_GRAYED);
    // By name the case counts, unlike in the paths of text definitions. Disabling File shows on
    // its entries: position 1 is Edit, which the Enable for FileSave did not touch.
    EXPECT_TRUE(menus->Enable("File", efDisabled));
    EXPECT_FALSE(menus->Enable("file", efDisabled));
    EXPECT_TRUE(gui::GetMenuState(file->GetHandle(), 1, gui::MF_BYPOSITION) & gui::MF_GRAYED);
    child->Close();
}

TEST_F(MenuSets, DebugAndIgnoreEventsAreCheckedAtOpening) {
    // The switches are set before the window opens, since the check marks are taken from them at
    // that moment. Debug on checks Debug; events off checks IgnoreEvents, which is the opposite of
    // DoEvents; Run follows neither and stays unchecked.
    system->Debug(true);
    system->DoEvents(false);
    TPtr<CMenus> menus(new CMenus);
    menus->MenuInsert(pulldown("Run", "Debug(CO=Debug);Ignore(CO=IgnoreEvents);Run(CO=Run)"),
                      atTail);
    openWindow(menus);
    EXPECT_EQ(menus->GetCheck(0x1000D), cfChecked);
    EXPECT_EQ(menus->GetCheck(0x1000E), cfChecked);
    EXPECT_EQ(menus->GetCheck(0x1000C), cfUnchecked);
    system->Debug(false);
    system->DoEvents(true);
}

TEST_F(MenuSets, CtrlAThroughTheLayerReachesTheAcceleratorsReceiver) {
    openWindow(new CMenus);
    // The receiver is a second, hidden window without the focus. The command can reach it only
    // through the accelerator, and the focused window must get none.
    TPtr<MenuWindow> target(new MenuWindow(app.Ptr(), WDW_POPUP | WDW_HIDDEN));
    app->Accels()->AccelInsert(new CAccelerator(target.Ptr(), kCopy, "^a", 42, efEnabled),
                               atTail);
    app->SetKeyFocus(window.Ptr());
    gui::SetFocus(window->GetWindowPtr());
    pump();
    window->got.clear();
    gui::test::KeyWith('A', false, true, false);
    pump();
    ASSERT_EQ(target->got.size(), 1u);
    EXPECT_EQ(target->got[0].what, kCopy);
    EXPECT_EQ(target->got[0].arg, 42u);
    EXPECT_TRUE(window->got.empty());
    app->SetKeyFocus(nullptr);
}

// Menus of a preferences document of the test's own.
class XulMenus : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        tltest::WriteText(file, preferencesText);
        prefs = new CPreferences;
        ASSERT_TRUE(prefs->Load(file.c_str()));
        // The system gets a plain pointer while the fixture's own member holds the document, so
        // TearDown takes the pointer back before that member goes.
        system->Preferences(prefs.Ptr());
    }

    void TearDown() override {
        system->Preferences(nullptr);
        AppTest::TearDown();
    }

    // Besides plain entries it has some that must drop out without spoiling the rest: an unknown
    // command, a popup name that leads nowhere, an unknown element, a menu without a label and a
    // popup that names itself.
    static constexpr const char* preferencesText =
        "<?xml version=\"1.0\"?>\n"
        "<preferences><menus>\n"
        "  <menubar name=\"it's\">\n"
        "    <menu label=\"File\" accesskey=\"F\"><menupopup>\n"
        "      <menuitem label=\"Save\" command=\"FileSave\" check=\"TRUE\"/>\n"
        "      <menuseparator/>\n"
        "      <MenuItem label=\"Gone\" command=\"NoSuchCommand\"/>\n"
        "      <menuitem label=\"Recent\" command=\"Menu\" value=\"recent\"/>\n"
        "      <menuitem label=\"Missing\" command=\"Menu\" value=\"nowhere\"/>\n"
        "      <menu label=\"More\" disabled=\"true\"><menuitem label=\"Cut\" command=\"Cut\"/></menu>\n"
        "      <other/>\n"
        "    </menupopup></menu>\n"
        "    <menu><menupopup><menuitem label=\"Unnamed\" command=\"Copy\"/></menupopup></menu>\n"
        "    <menu label=\"Edit\"><menupopup>\n"
        "      <menuitem label=\"Copy\" command=\"Copy\" value=\"with value\" disabled=\"True\"/>\n"
        "    </menupopup></menu>\n"
        "  </menubar>\n"
        "  <menubar name=\"bare\"/>\n"
        "  <menupopup name=\"recent\" label=\"Recent\">\n"
        "    <menuitem label=\"One\" command=\"FileOpen\"/>\n"
        "  </menupopup>\n"
        "  <menupopup name=\"loop\" label=\"Loop\">\n"
        "    <menuitem label=\"Me\" command=\"Menu\" value=\"loop\"/>\n"
        "    <menuitem label=\"Copy\" command=\"Copy\"/>\n"
        "  </menupopup>\n"
        "</menus></preferences>\n";

    // Must stand before the file name, which is built from it; members are initialised in the
    // order they are declared.
    tltest::ScratchDir dir;
    std::string file = dir / "menus.kpf";
    TPtr<CPreferences> prefs;
};

TEST_F(XulMenus, ABarNamedWithAQuoteIsBuilt) {
    // Spaces around the name are ignored, and the quote is part of it. Of the three menus in the
    // bar, the one without a label is left out, so two remain.
    TPtr<CMenus> menus = CMenus::XULMenuBar("  it's ");
    ASSERT_TRUE(menus);
    ASSERT_EQ(menus->Length(), 2);
    CMenu* file = static_cast<CMenu*>(menus->HeadRaw());
    EXPECT_EQ(file->GetName(), "File");
    // Recent is written as a plain entry with the command Menu; its value names the popup whose
    // items become its submenu. Gone, Missing and the unknown element leave no trace.
    EXPECT_EQ(described(*file), "Save=8224/1/1 - Recent{One=8222/1/2} More{Cut=8243/1/2}");
    // Asked for separately, because the description does not print the enable state of an entry
    // with a submenu.
    EXPECT_EQ(file->FindByName("More")->GetEnable(), efGrayed);
    CMenu* edit = static_cast<CMenu*>(menus->TailRaw());
    EXPECT_EQ(described(*edit), "Copy=8244/3/2/with value");
}

TEST_F(XulMenus, NamesAreLiteralsAndMissingOnesGiveNothing) {
    struct Case {
        const char* name;
        const char* menu;
        bool found;
    };
    // Put into a query as it stands, the first name would end the string early and match the bar
    // "bare"; finding nothing shows that it is compared as a whole. A bar that exists without
    // menus is an empty set and not a null one.
    const Case cases[] = {
        {"a quote cannot widen the query", "x' or @name='bare", false},
        {"no such bar", "nowhere", false},
        {"a bar without menus is an empty set", "bare", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CMenus> menus = CMenus::XULMenuBar(c.menu);
        EXPECT_EQ(bool(menus), c.found);
        if (menus) {
            EXPECT_EQ(menus->Length(), 0);
        }
    }
    EXPECT_FALSE(CMenus::XULMenuPopup("recent' or '1'='1"));
    // Without preferences even a name that exists gives nothing.
    system->Preferences(nullptr);
    EXPECT_FALSE(CMenus::XULMenuBar("it's"));
}

TEST_F(XulMenus, APopupNamingItselfLeavesThatEntryOut) {
    TPtr<CMenu> loop = CMenus::XULMenuPopup("loop");
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->GetName(), "Loop");
    EXPECT_EQ(loop->GetType(), WDM_POPUP);
    // Following the entry that names its own popup would never end, so it is dropped and the
    // entries after it are kept.
    EXPECT_EQ(described(*loop), "Copy=8244/1/2");
}

// A log that keeps its lines.
class KeptLog : public CLog {
public:
    void Write(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

TEST(EventLog, RecordsInBothForms) {
    CEvent command(nullptr, nullptr, 0x8224, nullptr, 7);
    command.SetTime(1234);
    command.SetKey(65);
    command.SetMods(WDK_CTRL);
    command.SetRect(1, 2, 30, 40);
    // Codes from 0x8000 on are written as "what" with that base taken off, in hex, so 0x8224
    // becomes 224. Lower codes are written as "wind", unchanged and without the sender. The
    // modifiers are decimal: Ctrl is 4096.
    EXPECT_EQ(CLog::EventRecord(command),
              "what=224, rec=0, snd=0, arg=7, tim=1234, key=65, mod=4096, l=1, t=2, w=30, h=40");
    CEvent raw(nullptr, nullptr, 0x0201, nullptr, 3);
    EXPECT_EQ(CLog::EventRecord(raw),
              "wind=201, rec=0, arg=3, tim=0, key=0, mod=0, l=0, t=0, w=0, h=0");
    KeptLog log;
    log.Logf("%s %d", std::string(1500, 'x').c_str(), 5);
    ASSERT_EQ(log.lines.size(), 1u);
    // 1500 letters, a space and one digit make 1502: a long line is kept whole.
    EXPECT_EQ(log.lines[0].size(), 1502u);
}

TEST(EventLog, SwitchEWritesEveryDeliveredEvent) {
    CReceiver receiver;
    CEvent event(&receiver, nullptr, WDE_KEYDOWN, nullptr, 0);
    {
        KeptLog log;
        // Creating a log makes it the current one, and its end at the close of this block leaves
        // none.
        EXPECT_EQ(CLog::TheLog(), &log);
        receiver.unEvent(&event);
        EXPECT_TRUE(log.lines.empty());
        CArgs::SetFArg('E');
        receiver.unEvent(&event);
        // The switch belongs to the whole process, so it is cleared straight after the one event
        // it is needed for.
        CArgs::ClrFArg('E');
        ASSERT_EQ(log.lines.size(), 1u);
        // Only the start is compared, since the value after "rec=" differs with the receiver.
        EXPECT_EQ(log.lines[0].rfind("what=" + hexOf(WDE_KEYDOWN - 0x8000) + ", rec=", 0), 0u);
    }
    EXPECT_EQ(CLog::TheLog(), nullptr);
}

}  // namespace menu_test
