// Drops on the session's trees: a topic moved, linked, crossed or copied under another, files
// dropped by other programs and pasted data made into child topics, and a topic dragged out of
// every window opened in a tree window of its own.
//
// Every drop needs the user's right to read the dragged topic and to edit and link under the
// target; a move needs the right to edit the dragged topic as well.
#include <string>
#include <vector>

#include "base/config/fileset.h"
#include "base/core/paths.h"
#include "platform/gui/dragdrop.h"
#include "window/editing/treewind.h"
#include "window/session/booksession.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/menus/menus.h"
#include "window/system/windows/app.h"

namespace {

// Sent to the target's script before a left drop within one book changes anything; a true answer
// ends the drop there.
constexpr uint32_t leftDropScript = 34082;
constexpr const char* dragTitle = "End Drag";
// The Ctrl key held at a drop: the dragged topic keeps its old parent.
constexpr uint32_t ctrlHeld = 0x1000;

// Accepts null, so callers can pass a pointer they have not tested. A topic whose text is
// "Discards", in upper or lower case, is turned away both as a target and as a dragged topic, and
// the match is on the text alone.
bool qualifies(CAtom* atom) {
    return atom && atom->Isa(iTopic) &&
           !EqualNoCase(static_cast<CTopic*>(atom)->GetTextPtr(), "Discards");
}

// The drop's parties as the common guard finds them, held for the drop: a box it shows, or a
// script it runs, may close their tree windows, which let them go.
struct Drop {
    TPtr<CTopic> target;
    TPtr<CTopic> dragged;
    // The tree the topic was dropped on, which is the one refreshed afterwards.
    TPtr<CTreeWindow> window;
    // Where the drag began. It is null when the drag's sender is not a window, so it needs a test
    // before use.
    TPtr<CWindow> source;
    // Both books may be null when dropParties was called with books false.
    TPtr<CBook> targetBook;
    TPtr<CBook> draggedBook;
};

// The source of a dropped file's topic: a folder's path as it stands, a book by its address, a
// text file as a body file, anything else by its name.
std::string droppedSource(const std::string& file) {
    // Folders are settled first, so the type lookup below is asked only about what is not a
    // folder.
    if (GetFileType(file.c_str()) == ftDir) return file;
    const std::string type = CFileOps::GetMimeType(file.c_str());
    if (type.find("application/tamsel") != std::string::npos) return "kiv:///" + file;
    // Searching backwards from position 0 matches only at the start: "text/plain" passes and the
    // path /a/b.txt becomes "$/a/b.txt", while a type with "text" further along falls through to
    // the plain path.
    if (type.rfind("text", 0) == 0) return "$" + file;
    return file;
}

// Every ".URL" goes, and the first "Shortcut to ".
std::string pastedTitle(std::string line) {
    // Matching is by exact case: "Shortcut to Notes.URL" becomes "Notes", but a ".url" ending
    // stays.
    const std::string shortcut = "Shortcut to ";
    const size_t at = line.find(shortcut);
    if (at != std::string::npos) line.erase(at, shortcut.size());
    // Each pass searches again from the start, so a ".URL" formed by an erase goes too: ".U.URLRL"
    // becomes ".URL" and then an empty line. Every erase shortens the line by four, so the loop
    // ends.
    for (size_t url = line.find(".URL"); url != std::string::npos; url = line.find(".URL"))
        line.erase(url, 4);
    return line;
}


// The common guard: the payload, a qualifying target in a tree view with a book, a qualifying
// dragged topic with a book. books: take the books by the mount-point rule and require them.
bool dropParties(CApplication* app, CEvent* event, bool books, Drop& drop) {
    // Fills drop only after both topics have passed. A false answer can still leave it filled,
    // when only a book is lacking, so callers must go by the result and not by the fields.
    TPtr<CDragInfo> info = app ? app->GetDragInfo() : TPtr<CDragInfo>();
    CAtom* item = event->Item();
    if (!info || !item || !item->Isa(iNotify)) return false;
    auto* notice = static_cast<CNotify*>(item);
    // When the notice's words are numbers, the first is no pointer. It is then read as no node,
    // and the guard fails instead of casting it.
    auto* node = notice->NumberWords() ? nullptr : static_cast<CAtom*>(notice->Data1());
    CReceiver* sender = notice->Sender();
    if (!qualifies(node) || !sender || !sender->Isa(iTreeWindow)) return false;
    TPtr<CAtom> data = info->GetData();
    if (!qualifies(data.Ptr())) return false;
    drop.target = static_cast<CTopic*>(node);
    drop.dragged = static_cast<CTopic*>(data.Ptr());
    drop.window = static_cast<CTreeWindow*>(sender);
    CReceiver* from = info->GetSender();
    drop.source = tlAs<CWindow>(from);
    drop.targetBook = books ? CBookSession::BookOf(drop.target) : drop.target->GetBook();
    drop.draggedBook = books ? CBookSession::BookOf(drop.dragged) : drop.dragged->GetBook();
    // With books false, a true answer promises nothing about the books; the copy drops test both
    // themselves.
    return !books || (drop.targetBook && drop.draggedBook);
}

}  // namespace

// The rights every drop needs; a move also needs to edit the dragged topic.
bool CBookSession::mayDrop(CTopic* target, CTopic* dragged, bool move) {
    // Shows the refusal itself, so callers just return. A missing manifest on either topic counts
    // as a refusal and brings up the same box, which is why some callers look for the manifests
    // first and end quietly.
    const std::string keys = CSystem::GetInstance()->UserKeys();
    TPtr<CManifest> below = target->GetManifest();
    TPtr<CManifest> moved = dragged->GetManifest();
    const bool may = below && moved && below->CanEdit(keys.c_str()) &&
                     below->CanLink(keys.c_str()) && moved->CanRead(keys.c_str()) &&
                     (!move || moved->CanEdit(keys.c_str()));
    if (!may) SessionBox(dragTitle, "You don't have permission for this operation", kSessionOkBox);
    return may;
}

// Marks the target closed before opening it on its children, so that the node is opened afresh
// with the changed links, then repaints the window at once. The target must still belong to this
// window's tree.
void CBookSession::refreshDrop(CTopic* target, CTreeWindow* window) {
    target->SetOpen(false);
    window->OpenNode(TPtr<CTree>(target), kExpandChildren);
    window->Invalidate(TPtr<CRect>(), true);
    window->UpdateWindow();
    System::SetAppCursor(System::cursorArrow);
}

// Moves the dragged topic under the target when both share a book, and otherwise makes a shallow
// copy. The checks run from cheapest to most final: parties, manifests, rights, books, then the
// target's script; links change only after all of them.
bool CBookSession::onNTEndLMBDrag(CEvent* event) {
    Drop drop;
    if (!dropParties(application_, event, true, drop)) {
        // A failed guard still counts as handled while a drag payload exists; only a drop with no
        // payload is reported as unhandled.
        TPtr<CDragInfo> info = application_ ? application_->GetDragInfo() : TPtr<CDragInfo>();
        return info && info->GetData();
    }
    CSystem* system = CSystem::GetInstance();
    // Set before any script can run, so that a script finds both parties of the drop on the system
    // object.
    system->Topic(drop.target);
    system->DropTopic(drop.dragged);
    if (!drop.dragged->GetManifest()) return true;
    if (drop.dragged->IsBookOwner()) {
        SessionBox(dragTitle, "You can't discard an open Tamsel topic", kSessionOkBox);
        return true;
    }
    if (!drop.target->GetManifest() || !mayDrop(drop.target, drop.dragged, true)) return true;
    // Links are moved only within one book. Across books the drop becomes a shallow copy, and
    // nothing here cuts the topic from its old parent.
    if (drop.targetBook.Ptr() != drop.draggedBook.Ptr()) return copyDrop(drop.target, drop.dragged,
                                                                         drop.window, false);
    if (system->DoEvents() && CEvent::Send(drop.target, this, leftDropScript, nullptr, 0))
        return true;
    const auto arrow = System::WaitCursor();
    // A topic with no parent in its tree has no link to move, so the drop ends without a change.
    CTree* above = drop.dragged->ParentRaw();
    if (!above) return true;
    const std::string domain = system->Domain();
    TPtr<CTopic> dragged(drop.dragged);
    if (above->Isa(iTopic) && !(event->GetMods() & ctrlHeld)) {
        TPtr<CTopic> parent(static_cast<CTopic*>(above));
        // The link is moved only if the book really records the topic as a child of the parent
        // shown above it; otherwise neither the old nor the new parent is touched.
        if (dragged->IsTarget(drop.draggedBook, domain.c_str(), ChildType, parent)) {
            // The topic leaves the tree before its link is cut. The pointers held here keep it
            // alive until it is linked under the target.
            dragged->RemoveThis(atAfter);
            parent->CutLink(drop.draggedBook, dragged, domain.c_str(), ChildType, ParentType);
            topicError(parent.Ptr(), "", "");
            // Asked after the cut, because the moved topic may have been the parent's last child
            // and the parent's image then has to change.
            if (!parent->IsParent()) parent->SetImage(uint32_t(parent->ImageID(3)));
            drop.target->AddLink(drop.targetBook, dragged, domain.c_str(), ChildType, ParentType);
            topicError(drop.target, "", "");
        }
    }
    refreshDrop(drop.target, drop.window);
    // The drop's own window was repainted by refreshDrop, so only a different source window still
    // shows the old state.
    if (drop.source && drop.source.Ptr() != drop.window.Ptr()) {
        drop.source->Invalidate(TPtr<CRect>(), true);
        drop.source->UpdateWindow();
    }
    return true;
}

// Within one book the choices change links; between books only copies are offered. Move carries
// the left drag's end command and has no code of its own.
TPtr<CMenu> CBookSession::DropPopup(bool sameBook) {
    TPtr<CMenu> popup = new CMenu("Test", WDM_POPUP, 0);
    // Each entry's argument is the drop's notify record.
    auto add = [&](uint32_t command, const char* text) {
        TPtr<CMenuItem> entry = new CMenuItem(command, text, 0, efEnabled, cfUnchecked);
        // Command 0 marks the separator, which gets no argument. The other entries all point at
        // the one notify_ record, so it must be filled before the menu opens.
        if (command) entry->SetArgAddress(notify_.Ptr());
        popup->Append(entry);
    };
    if (sameBook) {
        add(WDE_LINKNODE, "Link");
        add(WDE_CROSSNODE, "Cross");
        add(0, "-");
        add(WDE_ENDLMBDRAG, "Move");
    } else {
        add(WDE_DEEPCOPYNODE, "Deep Copy");
        add(WDE_SHALLOWCOPYNODE, "Shallow Copy");
    }
    return popup;
}

bool CBookSession::onNTEndRMBDrag(CEvent* event) {
    CAtom* item = event->Item();
    auto* notice = tlAs<CNotify>(item);
    if (!notice) return true;
    CReceiver* sender = notice->Sender();
    if (!sender || !sender->Isa(iWindow) || !static_cast<CWindow*>(sender)->GetMenus()) return true;
    // The popup's entries refer to this record after the drag's own notice is done with, so the
    // sender, point and target are copied into the session's lasting one. Each right drop
    // overwrites the last.
    notify_->Assign(TPtr<CNotify>(
        new CNotify(sender, notice->Point(), notice->Data1(), nullptr, 0)));
    Drop drop;
    if (!dropParties(application_, event, true, drop)) return true;
    if (!drop.dragged->GetManifest()) return true;
    if (drop.dragged->IsBookOwner()) {
        SessionBox(dragTitle, "You can't discard an open Tamsel topic", kSessionOkBox);
        return true;
    }
    // The right to edit the dragged topic is not asked for yet, since the user may still choose a
    // link or a copy.
    if (!drop.target->GetManifest() || !mayDrop(drop.target, drop.dragged, false)) return true;
    TPtr<CMenu> popup = DropPopup(drop.targetBook.Ptr() == drop.draggedBook.Ptr());
    CSystem* system = CSystem::GetInstance();
    system->Topic(drop.target);
    system->DropTopic(drop.dragged);
    system->Menu(popup.Ptr());
    // The popup is already on the system object, so the script can reach it before it is shown.
    // Its answer is ignored: the menu opens either way.
    if (system->DoEvents()) CEvent::Send(drop.target, this, WDE_TREEDROPPOPUP, nullptr, 0);
    const TPtr<CPoint> at = event->GetPlace();
    static_cast<CWindow*>(sender)->GetMenus()->Open(sender, popup, int16_t(at->X()),
                                                    int16_t(at->Y()));
    return true;
}

// Adds the target as a further parent. No existing link is cut, so the topic stays under its old
// parents as well.
bool CBookSession::onEndLinkDrag(CEvent* event) {
    Drop drop;
    if (!dropParties(application_, event, true, drop)) return true;
    if (drop.targetBook.Ptr() != drop.draggedBook.Ptr()) {
        SessionBox("Tolvane", "Can't link to a different Tamsel", kSessionOkBox);
        return true;
    }
    if (!mayDrop(drop.target, drop.dragged, false)) return true;
    const auto arrow = System::WaitCursor();
    const std::string domain = CSystem::GetInstance()->Domain();
    TPtr<CTopic> dragged(drop.dragged);
    TPtr<CTopic> target(drop.target);
    // Asks whether the dragged topic is already a child of the target, so that the same link is
    // not added twice.
    if (dragged->IsTarget(drop.targetBook, domain.c_str(), ChildType, target)) {
        SessionBox("Tolvane", "Topic is already a child", kSessionOkBox);
        return true;
    }
    target->AddLink(drop.targetBook, dragged, domain.c_str(), ChildType, ParentType);
    topicError(target.Ptr(), "", "");
    refreshDrop(target.Ptr(), drop.window);
    return true;
}

bool CBookSession::onEndCrossDrag(CEvent* event) {
    Drop drop;
    if (!dropParties(application_, event, true, drop)) return true;
    // The rights are asked for in both directions, because each topic is to become the other's
    // child. The second question is skipped once the first has failed, so the user sees one box at
    // most.
    if (!mayDrop(drop.target, drop.dragged, false) || !mayDrop(drop.dragged, drop.target, false))
        return true;
    const auto arrow = System::WaitCursor();
    const std::string domain = CSystem::GetInstance()->Domain();
    TPtr<CTopic> dragged(drop.dragged);
    TPtr<CTopic> target(drop.target);
    // A link that already exists is passed over without a box, unlike in the link drop.
    if (!dragged->IsTarget(drop.targetBook, domain.c_str(), ChildType, target)) {
        target->AddLink(drop.targetBook, dragged, domain.c_str(), ChildType, ParentType);
        topicError(target.Ptr(), "", "");
    }
    if (!target->IsTarget(drop.draggedBook, domain.c_str(), ChildType, dragged)) {
        dragged->AddLink(drop.targetBook, target, domain.c_str(), ChildType, ParentType);
        topicError(dragged.Ptr(), "", "");
    }
    refreshDrop(target.Ptr(), drop.window);
    return true;
}

bool CBookSession::onEndDeepCopyDrag(CEvent* event) {
    Drop drop;
    // Takes each topic's own book and not the mount-point rule's, which matches the books copyDrop
    // hands to CopyTree.
    if (!dropParties(application_, event, false, drop)) return true;
    if (!drop.targetBook || !drop.draggedBook) return true;
    if (!mayDrop(drop.target, drop.dragged, false)) return true;
    return copyDrop(drop.target, drop.dragged, drop.window, true);
}

bool CBookSession::onEndShallowCopyDrag(CEvent* event) {
    Drop drop;
    if (!dropParties(application_, event, false, drop)) return true;
    if (!drop.targetBook || !drop.draggedBook) return true;
    if (!mayDrop(drop.target, drop.dragged, false)) return true;
    return copyDrop(drop.target, drop.dragged, drop.window, false);
}

// Copies the dragged topic under the target and then brings the tree up to date. A deep copy
// reopens the target directly; a shallow one goes through the expanding notification, so scripts
// and the session can handle it. Rights are not checked here: callers must have passed mayDrop.
bool CBookSession::copyDrop(CTopic* target, CTopic* dragged, CTreeWindow* window, bool deep) {
    const auto arrow = System::WaitCursor();
    CSystem* system = CSystem::GetInstance();
    const std::string domain = system->Domain();
    const std::string user = system->UserName();
    const std::string keys = system->UserKeys();
    target->CopyTree(TPtr<CTopic>(dragged), dragged->GetBook(), target->GetBook(), domain.c_str(),
                     user.c_str(), keys.c_str(), deep);
    topicError(target, "", "");
    if (deep) {
        refreshDrop(target, window);
        return true;
    }
    TPtr<CTreeNotify> expanding =
        new CTreeNotify(this, System::GetMousePos(), target, target, 0);
    // The target's script is asked first, and a true answer stops here. Next the session's own
    // handler gets the same notice, and only if that declines too is the window simply repainted.
    if (CEvent::Send(target, this, WDE_NNODEEXPANDING, expanding.Ptr(), uintptr_t(expanding.Ptr())))
        return true;
    if (!CEvent::Send(this, this, WDE_NNODEEXPANDING, expanding.Ptr(), uintptr_t(expanding.Ptr()))) {
        window->Invalidate(TPtr<CRect>(), true);
        window->UpdateWindow();
        System::SetAppCursor(System::cursorArrow);
    }
    return true;
}

bool CBookSession::onNTDropFiles(CEvent* event) {
    CAtom* item = event->Item();
    auto* notice = tlAs<CNotify>(item);
    if (!notice) return true;
    CReceiver* sender = notice->Sender();
    auto* window = tlAs<CTreeWindow>(sender);
    if (!window) return true;
    const auto drop = reinterpret_cast<gui::HDROP>(notice->Data1());
    gui::POINT at{};
    gui::DragQueryPoint(drop, &at);
    TPtr<CTree> node = window->PointToNode(new CPoint(at.x, at.y));
    // A drop on empty space goes to the tree's root.
    if (!node) node = window->GetTree();
    if (qualifies(node.Ptr())) {
        auto* target = static_cast<CTopic*>(node.Ptr());
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const uint32_t files = gui::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (uint32_t i = 0; i < files; ++i) {
            // The first call gives the length without the terminator, the second fills the string.
            // A path of 8 characters gets a string of 8 and a buffer size of 9, the ninth being
            // the string's own terminator.
            std::string file(gui::DragQueryFile(drop, i, nullptr, 0), '\0');
            gui::DragQueryFile(drop, i, file.data(), uint32_t(file.size() + 1));
            TPtr<CStrList> lines = new CStrList;
            for (const std::string& line : {std::string("F"), file, droppedSource(file)})
                lines->StrInsert(line.c_str(), atTail);
            if (application_) application_->ConWrite("%s received %s", window->GetTextPtr(), file.c_str());
            addDropped(window, target, lines);
        }
    }
    // Comes after the loop because the names are read through this handle. It also runs when the
    // node did not qualify and no file was taken.
    gui::DragFinish(drop);
    return true;
}

bool CBookSession::onNTPasteData(CEvent* event) {
    CAtom* item = event->Item();
    auto* notice = tlAs<CNotify>(item);
    if (!notice) return true;
    CReceiver* sender = notice->Sender();
    auto* data = notice->NumberWords() ? nullptr : static_cast<CAtom*>(notice->Data1());
    if (!sender || !sender->Isa(iTreeWindow) || !data || !data->Isa(iStrList)) return true;
    TPtr<CStrList> lines(static_cast<CStrList*>(data));
    // The title is cleaned in the sender's own list, not in a copy. A list without this item goes
    // on unchanged.
    if (!lines->IsEmpty() && lines->GotoItem(1)) {
        lines->StrReplace(pastedTitle(lines->StrItem(1)).c_str());
    }
    auto* window = static_cast<CTreeWindow*>(sender);
    // The second word may name the node to paste under; without it the tree's root is used.
    CAtom* second = notice->NumberWords() ? nullptr : static_cast<CAtom*>(notice->Data2());
    CAtom* node = second ? second : static_cast<CAtom*>(window->GetTree().Ptr());
    if (!node || !node->Isa(iTopic)) return true;
    addDropped(window, static_cast<CTopic*>(node), lines);
    return true;
}

// Shared by dropped files and pasted data. The target becomes the system's current topic just
// while onAddChild runs; the call is direct, so the earlier topic can be put back straight after,
// whatever the outcome.
void CBookSession::addDropped(CTreeWindow* window, CTopic* target, TPtr<CStrList> lines) {
    CSystem* system = CSystem::GetInstance();
    CReceiver* before = system->Topic();
    system->Topic(target);
    TPtr<CNotify> notice = new CNotify(window, TPtr<CPoint>(), target, lines.Ptr(), 0);
    TPtr<CEvent> add = new CEvent(this, window, WDE_ADDCHILD, notice.Ptr(), uintptr_t(notice.Ptr()));
    onAddChild(add.Ptr());
    system->Topic(before);
}

// Opens the dragged topic where the pointer is now. Only the width and height come from the usual
// tree window place, not its position. Anything but a topic dragged from a tree window is ignored.
void CBookSession::EndDrag(TPtr<CDragInfo> info) {
    if (!info) return;
    CReceiver* sender = info->GetSender();
    TPtr<CAtom> data = info->GetData();
    if (!sender || !sender->Isa(iTreeWindow) || !data || !data->Isa(iTopic)) return;
    const TPtr<CPoint> at = System::GetMousePos();
    const Place& place = TreeWindowPlace();
    openWindow(static_cast<CTopic*>(data.Ptr()), int16_t(at->X()), int16_t(at->Y()), place.w,
               place.h);
}
