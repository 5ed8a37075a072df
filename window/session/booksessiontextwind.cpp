// The session text window's opening (body, lock, menus, font, wrap, colours, position), its
// dispatch, popup and commands.
#include "window/session/booksessiontextwind.h"

#include <algorithm>
#include <string>

#include "base/config/prefs.h"
#include "base/core/assert.h"
#include "base/core/strings.h"
#include "base/dom/xpath.h"
#include "window/session/booksession.h"
#include "window/session/sessiontext.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace {

constexpr const char* textWindowPrefs = "windows/textwindow";
// Topic script events: the body is about to be edited, the menu bar is set, the popup opens.
constexpr uint32_t editBodyScript = 34140;
constexpr uint32_t textMenuScript = 34133;
constexpr uint32_t textPopupScript = 34136;
// The longest search text taken from the mark.
constexpr int32_t searchLimit = 48;
// The scroll band's largest value.
constexpr int16_t widestBand = 10;

// The Source as a body name for reading: leading characters that are neither letters nor
// digits go (up to a "/" or "\"), and blanks at both ends.
std::string readName(const std::string& source) {
    // "- *notes.txt " gives "notes.txt", while "*\docs\a.txt" keeps its leading "\" and gives
    // "\docs\a.txt". A source with no letter, digit or slash leaves first at its size, where
    // substr is still valid and yields an empty name.
    size_t first = 0;
    while (first < source.size() && !isalnum(static_cast<unsigned char>(source[first])) &&
           source[first] != '/' && source[first] != '\\') {
        ++first;
    }
    return Trimmed(std::string_view(source).substr(first));
}

// Reads two preferences without entering them itself: applyColors holds Enter and Leave round its
// calls. Each colour falls back by itself, so a preference that sets the foreground alone is
// paired with the default background.
TPtr<CColorPair> colorPair(CPreferences* prefs, const char* foreID, const char* backID,
                           const char* fore, const char* back) {
    std::string foreName = prefs->GetStringPref(textWindowPrefs, foreID);
    std::string backName = prefs->GetStringPref(textWindowPrefs, backID);
    if (foreName.empty()) foreName = fore;
    if (backName.empty()) backName = back;
    return new CColorPair(new CColor(foreName.c_str()), new CColor(backName.c_str()));
}

// Looks at the first character alone, in either case: "yes" and "Y" are true, while an empty text,
// "1", "true" or " y" with a leading blank are false.
bool startsWithY(const std::string& text) { return !text.empty() && AsciiUpper(text[0]) == 'Y'; }

// The items of a menu set or a popup that follow the window's state.
template <class Menu>
void followState(Menu& menu, bool marked, bool pasteable, bool wrapped) {
    // A template because the menu bar and the popup are different classes that both offer Enable
    // and Check. The commands in the loop work on the marked text, so they are grayed together
    // when nothing is marked.
    const EnableFlag onMark = marked ? efEnabled : efGrayed;
    for (uint32_t command : {uint32_t(WDE_EDITCUT), uint32_t(WDE_EDITCOPY), WDE_MAKENODE,
                             WDE_ADDALIASTEXT, WDE_MAKELINK, WDE_MAKEHILITE}) {
        menu.Enable(command, onMark);
    }
    menu.Enable(WDE_EDITPASTE, pasteable ? efEnabled : efGrayed);
    menu.Check(WDE_TOGGLEWRAP, wrapped ? cfChecked : cfUnchecked);
}

}  // namespace

// The other methods use topic_ without testing it, so a window must be made with a topic.
CBookSessionTextWindow::CBookSessionTextWindow(CReceiver* parent, TPtr<CRect> place,
                                               uint32_t attributes, TPtr<CTopic> topic,
                                               const char* name)
    : CTextWindow(parent, place, attributes, name), topic_(topic) {
    SetTypeCode(kType);
    TL_ASSERT_AS(topic_, "topic");
}

// The lock goes first, while topic_ can still name the book and the node to unlock. The system
// object holds plain pointers, so the window, its topic and the popup of its menu set are then
// withdrawn from it before they can dangle.
CBookSessionTextWindow::~CBookSessionTextWindow() {
    releaseLock();
    CBookSession::Forget(this);
    CBookSession::Forget(topic_.Ptr());
    if (TPtr<CMenus> menus = GetMenus()) CBookSession::Forget(menus->GetPopup().Ptr());
}

// True does not prove that a window is showing: a topic without a manifest, a body that is no
// string list and a script that takes the edit over all return true before the base class opens
// anything. The menus, font, colours and position are set only once the body is in place and the
// question of the lock is settled.
bool CBookSessionTextWindow::Open() {
    TPtr<CManifest> manifest = topic_->GetManifest();
    topicError(topic_.Ptr(), "", "");
    if (!manifest) {
        System::SetAppCursor(System::cursorArrow);
        return true;
    }
    std::string source = manifest->Source();
    // The Source counts as a body name only when the topic's source type for "open" is EDIT, in
    // any case of letters. With another type readBody and takeLock get an empty name.
    if (!source.empty() && !EqualNoCase(topic_->SourceType("open"), "EDIT")) source.clear();
    bodyName_ = readName(source);
    TPtr<CAtom> body = readBody(bodyName_);
    topicError(topic_.Ptr(), "", "");
    // A book's part of another kind is no body to edit.
    if (!body || !body->Isa(iStrList)) return true;
    TPtr<CStrList> lines = tlCast<CStrList>(body);
    // Clears the changed mark through the whole list, so that a body just read does not count as
    // edited.
    lines->SetDirty(false, depthDeep);
    SetList(lines);
    // A refused lock does not stop the opening: the text is shown, but editable_ goes false, which
    // skips the script event, brings up the warning and later keeps onFont from writing the
    // manifest.
    if (!takeLock(bodyName_)) editable_ = false;
    CSystem* system = CSystem::GetInstance();
    if (editable_ && system->DoEvents()) {
        System::SetAppCursor(System::cursorArrow);
        system->Topic(topic_.Ptr());
        // The topic's script may take the edit over. The lock taken just above must then be given
        // back here, since no window opens to hold it for the user.
        if (CEvent::Send(topic_.Ptr(), this, editBodyScript, nullptr, 0)) {
            releaseLock();
            return true;
        }
        System::SetAppCursor(System::cursorWait);
    }
    if (!editable_) {
        SessionBox("Editing Topic Body",
                   "Warning: Your changes will be ignored.\nSomeone else got here first.",
                   kSessionOkBox);
    }
    // Wrap before the menus: their wrap item shows the window's state.
    applyWrap(manifest.Ptr());
    readMenus();
    applyFont(manifest.Ptr());
    if (TPtr<CAtom> image = system->Background()) {
        SetBackImage(TPtr<CImage>(static_cast<CImage*>(image.Ptr())), true);
    }
    applyScrollBand();
    applyColors();
    applyWhere(manifest.Ptr());
    const bool opened = CTextWindow::Open();
    // The caret goes where the manifest put it, not to the text's start.
    PlaceCaret();
    // Comes after the base class's Open because it needs the native window.
    System::AcceptDropFiles(GetWindowPtr(), true);
    return opened;
}

// Editing rights first; then the node's lock in the book, or the body file's first byte. A
// node another window holds is someone else's: the book object would only count the lock again.
bool CBookSessionTextWindow::takeLock(const std::string& source) {
    // Rights are tested before anything is locked, so a user who may not edit leaves no lock
    // behind.
    const std::string keys = CSystem::GetInstance()->UserKeys();
    TPtr<CManifest> manifest = topic_->GetManifest();
    if (!manifest || manifest->CantEdit(keys.c_str())) return false;
    if (TPtr<CBook> book = topic_->GetBook()) {
        // The search of the application's windows has to precede Lock: a second lock on the same
        // node would succeed and let two windows edit one body.
        if (CBodyWindow::Find(CApplication::App(), book.Ptr(), topic_->GetRef().Ptr(), true))
            return false;
        locked_ = book->Lock(topic_->GetRef(), noWait);
        if (!locked_ && book->Isa(iRemoteBook)) bookError(book, "", "");
        return locked_;
    }
    file_ = CSystem::GetInstance()->NewFile(source.c_str());
    // The file is locked only if it could be opened for update, so locked_ being true means both
    // that the file is open and that its first byte is held. releaseLock relies on this and undoes
    // both.
    locked_ = file_->OpenUpdate() && file_->Lock(0, 1);
    return locked_;
}

// The book is compared by address and the node by its location in it. A null book or a topic
// without a reference matches nothing.
bool CBookSessionTextWindow::ShowsNode(const CBook* book, uint32_t location) const {
    return book && topic_->GetBook().Ptr() == book && topic_->GetRef() &&
           topic_->GetRef()->Loc() == location;
}

void CBookSessionTextWindow::Retitle(const char* title) {
    this->title = title ? title : "";
    setCaption(true, true);
}

// May be called repeatedly: after the first call locked_ is false and nothing more happens, so the
// destructor can follow the script case in Open. Whether to unlock a node or a file is decided
// again by the topic's book, so the topic must not gain or lose its book while the lock is held.
void CBookSessionTextWindow::releaseLock() {
    if (!locked_) return;
    locked_ = false;
    if (TPtr<CBook> book = topic_->GetBook()) {
        book->Unlock(topic_->GetRef());
        bookError(book, "", "");
        return;
    }
    file_->Unlock(0, 1);
    file_->Close();
}

void CBookSessionTextWindow::readMenus() {
    if (TPtr<CMenus> menus = CMenus::XULMenuBar("textmenu")) {
        updateItems(menus, TPtr<CMenu>());
        SetMenus(menus);
    }
    CSystem* system = CSystem::GetInstance();
    // The current popup is cleared and the topic and window are set before the event goes out, so
    // that the menu script finds this window's objects as the current ones.
    system->Menu(nullptr);
    system->Topic(topic_.Ptr());
    system->Window(this);
    if (system->DoEvents()) CEvent::Send(topic_.Ptr(), this, textMenuScript, nullptr, 0);
}

// Either argument may be empty: readMenus and onInitMenuPopup pass the menu set alone, onRMBUp the
// popup alone.
void CBookSessionTextWindow::updateItems(TPtr<CMenus> menus, TPtr<CMenu> popup) {
    const bool marked = MarkSelected();
    const bool pasteable = !System::ClipboardEmpty(GetWindowPtr());
    if (menus) followState(*menus, marked, pasteable, Wrap());
    if (popup) followState(*popup, marked, pasteable, Wrap());
}

void CBookSessionTextWindow::applyFont(CManifest* manifest) {
    TPtr<CRecord> record = new CRecord;
    TPtr<CFont> font = new CFont;
    // The manifest's font is used only if the field exists and the font opens from it. Otherwise
    // the system's shared text font replaces it, and when there is none SetFont is not called and
    // the window keeps the font it has.
    if (!manifest->GetManifestField("Font", record) || !font->Open(this, record, false)) {
        TPtr<CAtom> shared = CSystem::GetInstance()->TextFont();
        font = shared ? TPtr<CFont>(static_cast<CFont*>(shared.Ptr())) : TPtr<CFont>();
    }
    if (font) SetFont(font, true);
}

void CBookSessionTextWindow::applyScrollBand() {
    CPreferences* prefs = CPreferences::GetInstance();
    if (!prefs || !Editor()) return;
    prefs->Enter();
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> band = xpath->SelectSingleNode(prefs, "/preferences/interface/editor/@scrollband");
    // The value is copied into a string before Leave, so nothing of the preferences' tree is read
    // after they are let go.
    const std::string value = band ? band->NodeValue().value_or("") : std::string();
    prefs->Leave();
    // Out of range values are pulled to the nearest end: 25 becomes 10 and -3 becomes 0.
    const int16_t rows = std::clamp<int16_t>(StrToShort(value.c_str()), 0, widestBand);
    Editor()->SetVerticalBorder(rows);
}

void CBookSessionTextWindow::applyWrap(CManifest* manifest) {
    const std::string keys = CSystem::GetInstance()->UserKeys();
    const std::string wrap = manifest->GetManifestField("Wrap");
    // The topic's own Wrap field counts only for a user who may edit the manifest and when
    // SessionFieldHolds accepts it. In every other case the editor preference decides, and without
    // preferences the window's wrap stays as it was.
    if (manifest->CanEdit(keys.c_str()) && SessionFieldHolds(wrap)) {
        Wrap(startsWithY(wrap));
        return;
    }
    CPreferences* prefs = CPreferences::GetInstance();
    if (prefs) Wrap(startsWithY(prefs->LockedStringPref("editor", "wrap")));
}

void CBookSessionTextWindow::applyColors() {
    CPreferences* prefs = CPreferences::GetInstance();
    if (!prefs) return;
    // One Enter and Leave spans all five pairs, because colorPair reads the preferences without
    // entering them. A return added in between would have to call Leave too.
    prefs->Enter();
    TPtr<CColorPair> text =
        colorPair(prefs, "colors/text/@color", "colors/text/@bgcolor", "windowtext", "window");
    SetColors(text, true);
    // The text pair is also handed to the system object, the others are set on this window alone.
    CSystem::GetInstance()->TextColor(TPtr<CAtom>(text));
    SetFindColors(colorPair(prefs, "colors/find/@color", "colors/find/@bgcolor", "black", "azure"));
    SetMarkColors(colorPair(prefs, "colors/mark/@color", "colors/mark/@bgcolor", "highlighttext",
                            "lightblue"));
    SetSlctColors(
        colorPair(prefs, "colors/slct/@color", "colors/slct/@bgcolor", "windowtext", "lightblue"));
    SetHlitColors(colorPair(prefs, "colors/hlit/@color", "colors/hlit/@bgcolor", "highlighttext",
                            "highlight"));
    prefs->Leave();
}

// "column,line,top": the caret at the column of the line, and the top line shown (1 unless the
// third number is greater).
void CBookSessionTextWindow::applyWhere(CManifest* manifest) {
    const std::string text = manifest->GetManifestField("Where");
    TPtr<CPoint> where = new CPoint(0, 0);
    int32_t top = 1;
    if (!text.empty()) {
        where = new CPoint(text.c_str());
        TPtr<CRecord> record = new CRecord(text.c_str(), ",");
        top = std::max<int32_t>(record->GetIntField(3), 1);
    }
    TopLine(top);
    Where(where);
    // The editing engine counts lines from the top one.
    if (!Editor()) return;
    Editor()->TopLine(top);
    Editor()->Where(where->X(), where->Y() - top);
}

// The topic and window become current before any handler runs, since scripts and the session's
// commands look there for what to work on. A handler that returns false, as onSearch does after
// storing its text, lets the event go on to the base class.
bool CBookSessionTextWindow::OnEvent(CEvent* event) {
    if (CSystem* system = CSystem::GetInstance()) {
        system->Topic(topic_.Ptr());
        system->Window(this);
    }
    bool handled = false;
    switch (event->What()) {
        case WDE_SESSIONFONT: handled = onFont(event); break;
        case WDE_SEARCHBOOK: handled = onSearch(event); break;
        case WDE_ADDALIASTEXT: handled = onAddAliasText(event); break;
        case WDE_PRINTBLOCK: handled = onPrintBlock(event); break;
        case WDE_PRINTBODY: handled = onPrintBody(event); break;
        case WDE_UPDATEBODY: handled = onUpdtBody(event); break;
        case WDE_MAKENODE: handled = onMakeTopic(event); break;
        case WDE_MAKELINK: handled = onMakeLink(event); break;
        case WDE_MAKEHILITE: handled = onMakeHilite(event); break;
        default: break;
    }
    return handled || CTextWindow::OnEvent(event);
}

// The base class goes first, and a false from it ends the matter. The popup is read anew for each
// click and brought up to date before the script sees it, so a script can change it further or, by
// handling the event, keep it from opening.
bool CBookSessionTextWindow::onRMBUp(CEvent* event) {
    if (!CTextWindow::onRMBUp(event)) return false;
    TPtr<CMenu> popup = CMenus::XULMenuPopup("textpopup");
    if (!popup) return true;
    updateItems(TPtr<CMenus>(), popup);
    CSystem* system = CSystem::GetInstance();
    system->Menu(popup.Ptr());
    system->Topic(topic_.Ptr());
    system->Window(this);
    if (system->DoEvents() && CEvent::Send(topic_.Ptr(), this, textPopupScript, nullptr, 0))
        return true;
    const TPtr<CPoint> at = event->GetPlace();
    TPtr<CMenus> menus = GetMenus();
    if (menus) menus->Open(this, popup, int16_t(at->X()), int16_t(at->Y()));
    // Without a menu set nothing keeps the popup.
    else
        system->Menu(nullptr);
    return true;
}

// The mark, the clipboard and the wrap may have changed since the menus were read, so their items
// are set again each time a menu is about to open.
bool CBookSessionTextWindow::onInitMenuPopup(CEvent*) {
    if (TPtr<CMenus> menus = GetMenus()) updateItems(menus, TPtr<CMenu>());
    return true;
}

bool CBookSessionTextWindow::onFont(CEvent*) {
    TPtr<CFont> font = new CFont;
    if (font->Open(this, "/preferences/windows/textwindow/font") && font->GetFont()) {
        SetFont(font, true);
    }
    TPtr<CManifest> manifest = topic_->GetManifest();
    topicError(topic_.Ptr(), "", "");
    // The manifest is written only when this window may edit and setManifest returns true, so a
    // window without the lock can change its font on screen but stores nothing. The changed mark
    // is cleared after the write.
    if (manifest && editable_ && setManifest(manifest.Ptr())) {
        topic_->WriteManifest(topic_->GetBook());
        topicError(topic_.Ptr(), "", "");
        manifest->SetDirty(false);
    }
    return true;
}

bool CBookSessionTextWindow::onSearch(CEvent* event) {
    // Clears the argument first, so that an event that ends here carries no stale address that
    // could be taken for text to free.
    event->SetArg(0);
    if (!WrapText() || !Editor()) return true;
    // The session's search takes the text from here, and frees it.
    const std::string marked = GetMarkedString(searchLimit);
    // One byte more than the text, for the terminating zero, which copy does not write: five
    // marked characters take six bytes. It must be made with new[], because the session's onSearch
    // frees it.
    char* text = new char[marked.size() + 1];
    marked.copy(text, marked.size());
    text[marked.size()] = '\0';
    event->SetArgAddress(text);
    return false;
}

bool CBookSessionTextWindow::onAddAliasText(CEvent*) {
    // The event's argument is this window's address, which gives the receiver a way to reach the
    // marked text. The result is not looked at, and the command counts as handled here.
    CEvent::Send(Parent(), this, WDE_ADDALIASTEXT, nullptr, reinterpret_cast<uintptr_t>(this));
    return true;
}

bool CBookSessionTextWindow::onPrintBlock(CEvent*) {
    if (!Editor()) return true;
    // The returned object is kept in a local, so it lasts until printing is done and the method
    // returns.
    const auto arrow = System::WaitCursor();
    Editor()->PrintBlock();
    return true;
}

bool CBookSessionTextWindow::onPrintBody(CEvent*) {
    if (!Editor()) return true;
    const auto arrow = System::WaitCursor();
    Editor()->Print();
    return true;
}

bool CBookSessionTextWindow::onMakeTopic(CEvent*) {
    TPtr<CStrList> marked = GetMarkedList();
    // The notice carries the marked lines out and the result back: its object starts null, and
    // whoever handles WDE_ADDCHILD puts the new topic there. If it is still null after the call,
    // no topic was made and no edit follows.
    TPtr<CNotify> notice = new CNotify(this, TPtr<CPoint>(), nullptr, marked.Ptr(), 0);
    CEvent::Send(Owner(), this, WDE_ADDCHILD, notice.Ptr(), uintptr_t(notice.Ptr()));
    TPtr<CAtom> made = notice->Object();
    if (made) {
        TL_ASSERT_AS(made->Isa(iTopic), "Topic");
        // OnEvent made this window's topic the current one. The new topic must replace it before
        // WDE_EDITBODY is sent, so that the edit command finds the new topic and not the one being
        // edited here.
        CSystem::GetInstance()->Topic(static_cast<CTopic*>(made.Ptr()));
        CEvent::Send(Owner(), this, WDE_EDITBODY, notice.Ptr(), uintptr_t(notice.Ptr()));
    }
    return true;
}

bool CBookSessionTextWindow::onMakeLink(CEvent*) {
    SessionBox("CBookSession", "onMakeLink", 0x400001);
    return true;
}

bool CBookSessionTextWindow::onMakeHilite(CEvent*) {
    SessionBox("CBookSession", "onMakeHilite", 0x400001);
    return true;
}
