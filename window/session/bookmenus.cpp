/*
 * Builds menu bars and popups as trees of commands, deciding at build time which items are gray or
 * checked. Two kinds of item come out of the helpers: addItem gives a plain argument and
 * optionally a receiver, addAddressed gives the address of an object, either the shared notify
 * record, the topic or the window. For a tree popup, topicItems works out what the topic allows,
 * and both the default popup and FollowTopic use that one answer, so a XUL menu and the built one
 * agree. Nothing is refreshed later: a popup shows the state at the moment it was built.
 */
#include "window/session/bookmenus.h"

#include <string>
#include <utility>

#include "base/config/prefs.h"
#include "base/core/strings.h"
#include "window/editing/textwin.h"
#include "window/session/sessioncodes.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/topics/topic.h"

namespace {

// An entry of a default menu: its command and text, and for the text bar its argument.
struct MenuEntry {
    uint32_t command;
    const char* text;
    // Read by pulldown only; the popup loops that reuse this struct take the command and text and
    // pass the window's address instead.
    uintptr_t arg;
};

constexpr const char* separator = "-";

void addItem(CMenu& menu, uint32_t command, const char* text, uintptr_t arg, bool enabled,
             CReceiver* receiver = nullptr) {
    const EnableFlag enable = enabled ? efEnabled : efGrayed;
    // With a receiver the item is bound to that object; without one the other constructor is used
    // and no target is named here. The text popups bind their clipboard commands to the window
    // this way.
    menu.Append(receiver ? new CMenuItem(receiver, command, text, arg, enable, cfUnchecked)
                         : new CMenuItem(command, text, arg, enable, cfUnchecked));
}

// An entry whose argument is the address of the object it acts on.
void addAddressed(CMenu& menu, uint32_t command, const char* text, const void* address,
                  bool enabled) {
    // The item starts with argument 0 and gets its address in a second step, before it joins the
    // menu. Only a bare pointer is handed over, so the item cannot keep the object alive: whatever
    // it points at must outlast the menu.
    TPtr<CMenuItem> entry =
        new CMenuItem(command, text, 0, enabled ? efEnabled : efGrayed, cfUnchecked);
    entry->SetArgAddress(address);
    menu.Append(entry);
}

// A separator is an ordinary item with command 0 and the text "-"; the tables given to pulldown
// spell out the same triple.
void addSeparator(CMenu& menu) { addItem(menu, 0, separator, 0, true); }

// Entries are appended in table order and all enabled. Check marks are not part of the table, so a
// caller sets them afterwards on the finished bar.
TPtr<CMenu> pulldown(const char* name, std::initializer_list<MenuEntry> entries) {
    TPtr<CMenu> menu = new CMenu(name, WDM_PULLDOWN, 0);
    for (const MenuEntry& entry : entries)
        addItem(*menu, entry.command, entry.text, entry.arg, true);
    return menu;
}

// Without a preferences object the answer is false. The comparison ignores case, so "Show" counts
// as well as "show"; other values leave the mark off.
bool discardsShownInPrefs() {
    CPreferences* prefs = CPreferences::GetInstance();
    return prefs && EqualNoCase(prefs->LockedStringPref("interface", "discard"), "show");
}

std::string trimmedSource(CTopic* topic) {
    TPtr<CManifest> manifest = topic->GetManifest();
    const std::string source = manifest ? manifest->Source() : std::string();
    return TrimmedOf(source, " \t");
}

// How the topic above is expanded, which tells what kind of row this one is beneath it. It is 0
// when there is no parent or the parent is not a topic; the Isa test must come before the cast.
uint32_t parentKind(CTopic* topic) {
    CTree* parent = topic->ParentRaw();
    return parent && parent->Isa(iTopic) ? static_cast<CTopic*>(parent)->GetExpand() : 0;
}

// The topic's book; a book link that is opened takes its parent's.
TPtr<CBook> bookOf(CTopic* topic) {
    // The topic's own book wins. The parent is asked only when there is none and the topic is a
    // book owner, and the result can still be null, which makes TreePopup return an empty pointer.
    TPtr<CBook> book = topic->GetBook();
    CTree* parent = topic->ParentRaw();
    if (!book && topic->IsBookOwner() && parent && parent->Isa(iTopic))
        book = static_cast<CTopic*>(parent)->GetBook();
    return book;
}

// What the tree popup's items that act on a topic may do for it.
struct aTopicItems {
    // All start as false, so an item stays gray unless topicItems grants it.
    bool expand = false;
    bool parents = false;
    bool addChild = false;
    bool discard = false;
    bool alias = false;
};

// The topic is used without a test, so callers must rule out null first.
aTopicItems topicItems(CTopic* topic) {
    // A link to a book that is not opened yet: it has no parents or children of its own here.
    const bool bookLink = trimmedSource(topic).rfind("kiv://", 0) == 0 && !topic->IsBookOwner();
    // An open topic can still be expanded if it shows something other than its children: open with
    // kExpandParents it may switch to children, open with kExpandChildren it may not.
    const uint32_t shown = topic->GetExpand();
    const uint32_t above = parentKind(topic);
    const bool parent = topic->ParentRaw() != nullptr;
    aTopicItems can;
    // A leaf has nothing to expand.
    can.expand = topic->IsParent() && (!topic->IsOpen() || shown != kExpandChildren);
    can.parents = !bookLink && parent && shown != kExpandParents;
    can.addChild = !bookLink;
    // Besides the root, a row under a topic expanded to its up links or parents cannot be
    // discarded: the tree there runs upward, so the row is not a child of the topic above it.
    can.discard = !topic->IsRoot() && above != kExpandUpLinks && above != kExpandParents;
    can.alias = parent;
    return can;
}

}  // namespace

// One notify record is made per builder and shared by its popups. Items hold only its address, so
// the builder, or a pointer from GetNotify, must live as long as a popup that uses it, and
// refilling the record changes what earlier popups refer to.
CBookMenus::CBookMenus() : notify_(new CNotify) { SetTypeCode(kType); }

TPtr<CMenus> CBookMenus::TreeMenus() {
    if (TPtr<CMenus> xul = CMenus::XULMenuBar("treemenu")) return xul;
    TPtr<CMenus> bar = new CMenus;
    bar->MenuInsert(pulldown("File", {{WDE_NEWBOOK, "New Tamsel", 0},
                                      {WDE_OPENBOOK, "Open Tamsel", 0},
                                      {0, separator, 0},
                                      {WDE_SESSIONFONT, "Font", 0},
                                      {WDE_SHOWDISCARDS, "Discards", 0},
                                      {WDE_SEARCHBOOK, "Search", 0},
                                      {0, separator, 0},
                                      {WDE_QUIT, "Exit", 0}}),
                    atTail);
    bar->MenuInsert(pulldown("Zintra", {{WDE_COMPILE, "Compile", 0},
                                        {WDE_DECOMPILE, "Decompile", 0},
                                        {0, separator, 0},
                                        {WDE_RUNMODULE, "Run", 0},
                                        {0, separator, 0},
                                        {WDE_DEBUGSWITCH, "Debug", 0},
                                        {WDE_IGNOREEVENTS, "Ignore events", 0}}),
                    atTail);
    // The marks come after both menus are inserted, because Check goes through the bar to find the
    // command. They apply to the default bar only; a XUL bar has been returned by now.
    if (discardsShownInPrefs()) bar->Check(WDE_SHOWDISCARDS, cfChecked);
    CSystem* system = CSystem::GetInstance();
    if (system && system->Debug()) bar->Check(WDE_DEBUGSWITCH, cfChecked);
    return bar;
}

// No window is passed in, so the default bar has all its entries enabled whatever is selected;
// TextPopup is where the selection decides.
TPtr<CMenus> CBookMenus::TextMenus() {
    if (TPtr<CMenus> xul = CMenus::XULMenuBar("textmenu")) return xul;
    TPtr<CMenus> bar = new CMenus;
    bar->MenuInsert(pulldown("File", {{WDE_FILENEW, "New", 3},
                                      {WDE_FILEOPEN, "Open...", 3},
                                      {WDE_UPDATEBODY, "Save", 0},
                                      {WDE_FILESAVEAS, "Save copy as...", 0},
                                      {0, separator, 0},
                                      {WDE_SESSIONFONT, "Font", 0},
                                      {WDE_PRINTBODY, "Print", 0},
                                      {0, separator, 0},
                                      {WDE_CLOSE, "Close", 0}}),
                    atTail);
    bar->MenuInsert(pulldown("Edit", {{WDE_EDITUNDO, "Undo", 3},
                                      {WDE_EDITREDO, "Redo", 3},
                                      {0, separator, 0},
                                      {WDE_EDITCUT, "Cut", 0},
                                      {WDE_EDITCOPY, "Copy", 0},
                                      {WDE_EDITPASTE, "Paste", 0},
                                      {0, separator, 0},
                                      {WDE_EDITCLEAR, "Clear", 3},
                                      {WDE_SELECTALL, "Select all", 3}}),
                    atTail);
    bar->MenuInsert(pulldown("Search", {{WDE_FIND, "Find", 0},
                                        {WDE_REPLACE, "Replace", 0},
                                        {WDE_AGAIN, "Find again", 0},
                                        {0, separator, 0},
                                        {WDE_SEARCHBOOK, "Search", 0}}),
                    atTail);
    bar->MenuInsert(pulldown("Link", {{WDE_MAKENODE, "Make object", 3},
                                      {WDE_ADDALIASTEXT, "Add alias", 0},
                                      {WDE_MAKELINK, "Make link", 3},
                                      {WDE_MAKEHILITE, "Make hilite", 3}}),
                    atTail);
    return bar;
}

TPtr<CMenu> CBookMenus::TreePopup(CTopic* topic, CWindow* window) {
    if (TPtr<CMenu> xul = CMenus::XULMenuPopup("treepopup")) {
        // Only this branch accepts a null topic: the XUL menu is then returned with its items as
        // they were. The window and book tests below do not apply to it.
        if (topic) FollowTopic(*xul, topic);
        return xul;
    }
    // These tests must precede topicItems, and the null test on the topic must precede bookOf,
    // since both use the topic directly.
    if (!topic || !window || !window->Isa(iTreeWindow) || !bookOf(topic)) return TPtr<CMenu>();
    const aTopicItems can = topicItems(topic);
    // Items differ in what their argument points at: some carry the notify record, others the
    // topic itself. A handler must know which its command gets, so swapping the two here would
    // make it read the wrong type.
    const void* notify = notifyArg();
    const void* self = topic;
    TPtr<CMenu> popup = new CMenu("RMBMenu", WDM_POPUP, 0);
    addAddressed(*popup, WDE_OPENBOOK, "Open Tamsel", notify, true);
    addSeparator(*popup);
    addAddressed(*popup, kExpandChildren, "Expand topic", notify, can.expand);
    addAddressed(*popup, kExpandParents, "Show parents", notify, can.parents);
    addSeparator(*popup);
    addAddressed(*popup, WDE_OPENTOPICWINDOW, "Open window", self, true);
    addSeparator(*popup);
    addAddressed(*popup, WDE_ADDCHILD, "Add topic", notify, can.addChild);
    addAddressed(*popup, WDE_DISCARDTOPIC, "Discard topic", notify, can.discard);
    addSeparator(*popup);
    addAddressed(*popup, WDE_ADDALIAS, "Add alias", self, can.alias);
    addAddressed(*popup, WDE_EDITBODY, "Edit content", self, true);
    addAddressed(*popup, WDE_DISCARDTOPIC, "Discard", self, true);
    addSeparator(*popup);
    addAddressed(*popup, WDE_EDITNODE, "Properties", notify, true);
    return popup;
}

// Items are found by command, so their order and labels in the popup do not matter. The topic must
// not be null.
void CBookMenus::FollowTopic(CMenu& popup, CTopic* topic) {
    const aTopicItems can = topicItems(topic);
    // For a topic with no parent, for example, can.parents and can.alias are both false, so Show
    // parents and Add alias turn gray.
    const std::pair<uint32_t, bool> items[] = {{kExpandChildren, can.expand},
                                               {kExpandParents, can.parents},
                                               {WDE_ADDCHILD, can.addChild},
                                               {WDE_DISCARDTOPIC, can.discard},
                                               {WDE_ADDALIAS, can.alias}};
    for (const auto& [command, enabled] : items)
        popup.Enable(command, enabled ? efEnabled : efGrayed);
}

TPtr<CMenu> CBookMenus::TreeDropPopup(CTopic*, CWindow* window) {
    if (TPtr<CMenu> xul = CMenus::XULMenuPopup("treedroppopup")) return xul;
    if (!window || !window->Isa(iTreeWindow)) return TPtr<CMenu>();
    TPtr<CMenu> popup = new CMenu("DropMenu", WDM_POPUP, 0);
    addAddressed(*popup, WDE_LINKNODE, "Link", notifyArg(), true);
    addAddressed(*popup, WDE_CROSSNODE, "Cross", notifyArg(), true);
    addSeparator(*popup);
    // Move reuses the command that ends a left-button drag, which the session passes to
    // onNTEndLMBDrag; Link and Cross have handlers of their own.
    addAddressed(*popup, WDE_ENDLMBDRAG, "Move", notifyArg(), true);
    return popup;
}

TPtr<CMenu> CBookMenus::TextPopup(CWindow* window) {
    if (TPtr<CMenu> xul = CMenus::XULMenuPopup("textpopup")) return xul;
    auto* text = tlAs<CTextWindow>(window);
    if (!text) return TPtr<CMenu>();
    const bool marked = text->MarkSelected();
    const void* self = window;
    TPtr<CMenu> popup = new CMenu("RMBMenu", WDM_POPUP, 0);
    // The three clipboard items name the window as receiver and carry no argument, whereas the
    // items further down carry the window's address. Cut and Copy need marked text; Paste depends
    // on the clipboard alone.
    addItem(*popup, WDE_EDITCUT, "Cut", 0, marked, window);
    addItem(*popup, WDE_EDITCOPY, "Copy", 0, marked, window);
    addItem(*popup, WDE_EDITPASTE, "Paste", 0, !System::ClipboardEmpty(window->GetWindowPtr()),
            window);
    addSeparator(*popup);
    // The first element names its type so that the list's element type can be deduced; with bare
    // braces throughout, the loop would not compile.
    for (const MenuEntry& entry : {MenuEntry{WDE_FIND, "Find", 0},
                                   {WDE_REPLACE, "Replace", 0},
                                   {WDE_AGAIN, "Find again", 0},
                                   {WDE_SEARCHBOOK, "Search", 0}}) {
        addAddressed(*popup, entry.command, entry.text, self, true);
    }
    addSeparator(*popup);
    addAddressed(*popup, WDE_SESSIONFONT, "Font", self, true);
    addAddressed(*popup, WDE_TOGGLEWRAP, "Wrap", self, true);
    addSeparator(*popup);
    for (const MenuEntry& entry : {MenuEntry{WDE_PRINTBODY, "Print document", 0},
                                   {WDE_PRINTBLOCK, "Print block", 0},
                                   {WDE_UPDATEBODY, "Save", 0},
                                   {WDE_FILESAVEAS, "Save copy as...", 0}}) {
        addAddressed(*popup, entry.command, entry.text, self, true);
    }
    addSeparator(*popup);
    addAddressed(*popup, WDE_CLOSE, "Close", self, true);
    addSeparator(*popup);
    // The three Make items are gray here regardless of the selection.
    addAddressed(*popup, WDE_MAKENODE, "Make object", self, false);
    addAddressed(*popup, WDE_ADDALIASTEXT, "Add alias", self, true);
    addAddressed(*popup, WDE_MAKELINK, "Make link", self, false);
    addAddressed(*popup, WDE_MAKEHILITE, "Make hilite", self, false);
    return popup;
}

TPtr<CMenu> CBookMenus::TextDropPopup(CWindow* window) {
    if (TPtr<CMenu> xul = CMenus::XULMenuPopup("textdroppopup")) return xul;
    if (!window || !window->Isa(iTextWindow)) return TPtr<CMenu>();
    // The cast relies on the Isa test just above, which also has to follow the null test.
    const bool marked = static_cast<CTextWindow*>(window)->MarkSelected();
    TPtr<CMenu> popup = new CMenu("DropMenu", WDM_POPUP, 0);
    addItem(*popup, WDE_EDITCOPY, "Copy", 0, marked, window);
    // Move is the cut command under another label. Without marked text both items are gray, though
    // the popup is still returned.
    addItem(*popup, WDE_EDITCUT, "Move", 0, marked, window);
    return popup;
}
