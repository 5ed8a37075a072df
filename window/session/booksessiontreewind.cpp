// The session tree window's life and commands: construction, opening from the preferences,
// closing, dispatch, the tree popup, the font and the Discards switch.
#include "window/session/booksessiontreewind.h"

#include "base/config/prefs.h"
#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/session/bookmenus.h"
#include "window/session/booksession.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace {

constexpr const char* treeWindowPrefs = "windows/treewindow";
// The topic's own popup handling, and the menu commands the bar's checks follow.
constexpr uint32_t treePopupScript = 34134;
constexpr uint32_t commandDebug = 65549;
constexpr uint32_t commandIgnoreEvents = 65550;

// An empty preference gives the fallback, so an unset "colors/text/@color" yields "windowtext".
// readPreferences calls this between the preferences' Enter and Leave.
TPtr<CColor> colorPref(CPreferences* prefs, const char* id, const char* fallback) {
    std::string name = prefs->GetStringPref(treeWindowPrefs, id);
    if (name.empty()) name = fallback;
    return new CColor(name.c_str());
}

// Case is ignored, so "Show" counts as well; an empty or different value, or no preferences
// object, means hidden. It is called outside Enter and Leave, hence the locked read.
bool discardsShown(CPreferences* prefs) {
    return prefs && EqualNoCase(prefs->LockedStringPref("interface", "discard"), "show");
}

}  // namespace

TPtr<CTopic> PlaceholderTopic() { return new CTopic(nullptr, "*", "*", new CRef, "0"); }

CBookSessionTreeWindow::CBookSessionTreeWindow(CReceiver* parent, TPtr<CRect> place,
                                               uint32_t attributes, TPtr<CTopic> root,
                                               const char* name)
    : CTreeWindow(parent, place, attributes, TPtr<CTree>(root), name), rootTopic_(root) {
    SetTypeCode(kType);
    TL_ASSERT_AS(rootTopic_, "rootTopic");
    TL_ASSERT_AS(rootTopic_->GetBook(), "rootTopic->GetBook()");
    SetTree(TPtr<CTree>(rootTopic_));
    SetOwner(this);
}

// The system object was given plain pointers to this window, its payload, popup and topics in
// onRMBUp. They are withdrawn here, while the members still hold those objects; a pointer left
// behind would dangle.
CBookSessionTreeWindow::~CBookSessionTreeWindow() {
    CBookSession::Forget(this);
    CBookSession::Forget(notify_.Ptr());
    if (TPtr<CMenus> menus = GetMenus()) CBookSession::Forget(menus->GetPopup().Ptr());
    CBookSession::ForgetTree(rootTopic_.Ptr());
}

bool CBookSessionTreeWindow::Open() {
    readPreferences();
    if (CSystem* system = CSystem::GetInstance()) {
        if (TPtr<CAtom> images = system->ImageList()) {
            SetImageList(TPtr<CImgList>(static_cast<CImgList*>(images.Ptr())));
        }
    }
    readMenus();
    CSystem* system = CSystem::GetInstance();
    // Without a system object or a stored tree font the window keeps the font it has. onFont
    // stores the user's choice there, so a tree window opened later starts with it.
    if (TPtr<CAtom> font = system ? system->TreeFont() : TPtr<CAtom>()) {
        SetFont(TPtr<CFont>(static_cast<CFont*>(font.Ptr())), true);
    }
    const std::string domain = system ? system->Domain() : std::string();
    TPtr<CBook> book = rootTopic_->GetBook();
    TPtr<CTopic> discards = rootTopic_->ReadNamedTopic(book, domain.c_str(), "Discards");
    // True when the book has a Discards topic with at least one child target; an existing but
    // empty one counts as none.
    hasDiscards_ = discards && discards->HasTargets(book, domain.c_str(), ChildType);
    const bool opened = CTreeWindow::Open();
    System::AcceptDropFiles(GetWindowPtr(), true);
    return opened;
}

void CBookSessionTreeWindow::readPreferences() {
    CPreferences* prefs = CPreferences::GetInstance();
    // Without preferences the colours and background image are left alone, and both tree
    // decorations are turned off.
    if (!prefs) {
        SetShowBox(false);
        SetShowLines(false);
        return;
    }
    prefs->Enter();
    SetColors(colorPref(prefs, "colors/text/@color", "windowtext"),
              colorPref(prefs, "colors/text/@bgcolor", "window"), false);
    const std::string image = prefs->GetStringPref(treeWindowPrefs, "colors/bgimage");
    if (!image.empty()) SetBackImage(new CImage(image.c_str(), false), false);
    SetMarkColors(colorPref(prefs, "colors/mark/@color", "windowtext"),
                  colorPref(prefs, "colors/mark/@bgcolor", "window"), true);
    SetShowBox(prefs->GetBoolPref(treeWindowPrefs, "showbox"));
    SetShowLines(prefs->GetBoolPref(treeWindowPrefs, "showlines"));
    prefs->Leave();
}

void CBookSessionTreeWindow::readMenus() {
    TPtr<CMenus> menus = CMenus::XULMenuBar("treemenu");
    if (!menus) return;
    // showDiscards_ starts false and is raised here together with the menu check, so the two agree
    // from the start; onDiscards later flips both.
    if (discardsShown(CPreferences::GetInstance())) {
        menus->Check(WDE_SHOWDISCARDS, cfChecked);
        showDiscards_ = true;
    }
    CSystem* system = CSystem::GetInstance();
    const bool debug = system && system->Debug();
    // Without a system object events count as on and debug as off. The menu item has the opposite
    // sense of the flag: DoEvents true leaves commandIgnoreEvents unchecked.
    const bool events = !system || system->DoEvents();
    menus->Check(commandDebug, debug ? cfChecked : cfUnchecked);
    menus->Check(commandIgnoreEvents, events ? cfUnchecked : cfChecked);
    SetMenus(menus);
}

bool CBookSessionTreeWindow::Close() {
    if (quitOnClose_) {
        CEvent::Quit();
        return true;
    }
    // True here means the request is dealt with, not that the window closed: one that may not
    // close now stays as it is, and a second close does nothing.
    if (!CanClose() || !IsOpen()) return true;
    // The session's main tree owns the native windows of its other windows, which would go
    // with it unasked: closing it closes the session, the others first (or, while the session
    // already closes or waits for a window's question, leaves it to that).
    if (auto* session = tlAs<CBookSession>(Parent());
        session && session->GetTreeWindow() == this && !session->ClosesItsTree()) {
        // The session comes back to this method for its tree; ClosesItsTree is then true, so that
        // call passes the test and runs the steps below instead of looping.
        return session->Close();
    }
    // Dropping is switched off and the closing notice sent while the window still exists, so both
    // must stay ahead of CTreeWindow::Close.
    System::AcceptDropFiles(GetWindowPtr(), false);
    TPtr<CNotify> closing = new CNotify(this, TPtr<CPoint>(), nullptr, nullptr, 0);
    CEvent::Send(this, this, WDE_CLOSINGWINDOW, closing.Ptr(), uintptr_t(closing.Ptr()));
    const bool closed = CTreeWindow::Close();
    // Last: the session's hold may be the only one, and this window goes with it.
    if (CReceiver* parent = Parent(); parent && parent->Isa(iBookSession)) {
        static_cast<CBookSession*>(parent)->LetGo(this);
    }
    // The result was saved in a local because LetGo may have destroyed this object; no member may
    // be touched after it.
    return closed;
}

bool CBookSessionTreeWindow::OnEvent(CEvent* event) {
    // Done before dispatch, since command handlers such as the session's onAddChild ask the system
    // object which window is current.
    if (CSystem* system = CSystem::GetInstance()) system->Window(this);
    bool handled = false;
    switch (event->What()) {
        case WDE_NNODEEXPANDING: handled = onExpanding(event); break;
        case WDE_NNODEEXPANDED: handled = onExpanded(event); break;
        case WDE_SESSIONFONT: handled = onFont(event); break;
        case WDE_SHOWDISCARDS: handled = onDiscards(event); break;
        case WDE_DISCARDTOPIC: handled = onDiscardTopic(event); break;
        default: break;
    }
    // A handler that answers false passes the event on to the tree window's own handling, as does
    // an event without a case above.
    return handled || CTreeWindow::OnEvent(event);
}

bool CBookSessionTreeWindow::onRMBUp(CEvent* event) {
    stopDragTracking();
    TPtr<CPoint> point = event->GetPlace();
    // The hit test works in client coordinates, while the popup is placed from the event's own
    // position.
    ScreenToClient(point);
    TPtr<CTree> node = PointToNode(point);
    if (!node) return true;
    if (!node->Isa(iTopic)) return false;
    if (EqualNoCase(node->GetTextPtr(), "Discards")) return true;
    TPtr<CMenu> popup = CMenus::XULMenuPopup("treepopup");
    if (!popup) return true;
    auto* topic = static_cast<CTopic*>(node.Ptr());
    CBookMenus::FollowTopic(*popup, topic);
    CSystem* system = CSystem::GetInstance();
    // The member keeps the payload alive after this method returns, because the system object gets
    // just a plain pointer to it. The next right click replaces it.
    notify_ = new CNotify(this, TPtr<CPoint>(), topic, nullptr, 0);
    if (system) {
        // Menu, topic, window and payload are set before the script runs and the popup opens, as
        // session commands take their topic and window from the system object. The script's answer
        // is not used: the popup opens either way.
        system->Menu(popup.Ptr());
        system->Topic(topic);
        system->Window(this);
        system->Notify(notify_.Ptr());
        if (system->DoEvents()) CEvent::Send(topic, this, treePopupScript, nullptr, 0);
    }
    TPtr<CMenus> menus = GetMenus();
    const TPtr<CPoint> at = event->GetPlace();
    if (menus) menus->Open(this, popup, int16_t(at->X()), int16_t(at->Y()));
    // Without a menu set nothing keeps the popup.
    else if (system)
        system->Menu(nullptr);
    return true;
}

bool CBookSessionTreeWindow::onFont(CEvent*) {
    TPtr<CFont> font = new CFont;
    // A dialog that is cancelled or yields no font leaves both the window and the stored font
    // unchanged.
    if (font->Open(this, "/preferences/windows/treewindow/font") && font->GetFont()) {
        SetFont(font, true);
        if (CSystem* system = CSystem::GetInstance()) system->TreeFont(TPtr<CAtom>(font));
    }
    return true;
}

bool CBookSessionTreeWindow::onDiscards(CEvent*) {
    TPtr<CMenus> menus = GetMenus();
    if (!menus) return true;
    // The new state is the opposite of the menu's check: a checked item gives false, is unchecked
    // and stores "hide", which discardsShown reads when a tree window next opens. Without a menu
    // set nothing changes.
    showDiscards_ = menus->GetCheck(WDE_SHOWDISCARDS) != cfChecked;
    menus->Check(WDE_SHOWDISCARDS, showDiscards_ ? cfChecked : cfUnchecked);
    if (CPreferences* prefs = CPreferences::GetInstance()) {
        prefs->Enter();
        prefs->SetPreference("interface", "discard", showDiscards_ ? "show" : "hide");
        prefs->Leave();
    }
    return true;
}

void CBookSessionTreeWindow::repaint() {
    Invalidate(TPtr<CRect>(), true);
    // Paints the invalidated area at once instead of waiting for the message loop.
    UpdateWindow();
}
