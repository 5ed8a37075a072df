// What the session makes of the keys, mouse actions and label requests of its tree windows:
// topic commands and the topics' script events.
#include <string>

#include "base/core/args.h"
#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/editing/treewind.h"
#include "window/session/booksession.h"
#include "window/session/sessiontext.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"

namespace {

constexpr uint32_t doubleClickScript = 34103;
// The label part of a row (CTreeWindow::pointToField).
constexpr int16_t labelField = 4;

// The script event of the code a tree window reports for a mouse action over a node; 0 for
// moves and wheel turns, which have none.
uint32_t mouseScript(uintptr_t code) {
    switch (code) {
        case WDS_MOUSEENTER:
        case WDS_MOUSELEAVE:
        case WDS_LMBDOWN:
        case WDS_LMBUP:
        case WDS_RMBDOWN:
        case WDS_RMBUP: return uint32_t(code);
        default: return 0;
    }
}

// The tree window's current node as the system's selected topic.
void publishTarget(CTreeWindow* tree) {
    TPtr<CTree> target = tree->GetTarget();
    TL_ASSERT_AS(!target || target->Isa(iTopic), "Topic");
    CSystem::GetInstance()->SelectedTopic(static_cast<CTopic*>(target.Ptr()));
}

// The Discards topic is known by its text alone, in any letter case, so another topic with that
// text is treated the same.
bool isDiscards(CTree* node) { return EqualNoCase(node->GetTextPtr(), "Discards"); }

// The tree notification of the event, with its second node; null for any other payload.
CTreeNotify* treeNotice(CEvent* event) {
    CAtom* item = event->Item();
    auto* notice = tlAs<CTreeNotify>(item);
    if (!notice) return nullptr;
    return notice->Kind() == CNotify::kindTree && notice->Node2() ? notice : nullptr;
}

// Sends the event with the node's address in its argument word, marked as one.
bool sendNamingNode(CReceiver* receiver, CReceiver* sender, uint32_t code, CAtom* item,
                    CTree* node) {
    TPtr<CEvent> event = new CEvent(receiver, sender, code, item, 0);
    event->SetArgAddress(node);
    return CEvent::Send(event);
}

}  // namespace

// Space, Return, Insert, Delete, D and M have an action here; other keys answer false. Before
// that, the tree's target becomes the selected topic, and a key that follows D is taken as an
// argument letter, whatever it would do otherwise.
bool CBookSession::onNTKeyDown(CEvent* event) {
    CAtom* item = event->Item();
    auto* notice = tlAs<CKeyDownNotify>(item);
    if (!notice) return false;
    CReceiver* sender = notice->Sender();
    auto* tree = tlAs<CTreeWindow>(sender);
    if (!tree) return false;
    publishTarget(tree);
    const uint32_t key = notice->Key();
    // The flag is dropped first, so D holds for one key only. The key's low byte names an argument
    // to flip: with v unset, D then v sets it, and D then v again clears it.
    if (keyArmed_) {
        keyArmed_ = false;
        const char letter = char(key & 0xFF);
        if (CArgs::FArg(letter)) {
            CArgs::ClrFArg(letter);
        } else {
            CArgs::SetFArg(letter);
        }
        return true;
    }
    // When the notification carries numbers, its first data word is no address and must not be
    // cast; the node is then null.
    auto* node = notice->NumberWords() ? nullptr : static_cast<CTree*>(notice->Data1());
    switch (key) {
        case ' ': return CEvent::Send(this, this, WDE_EDITNODE, notice, uintptr_t(notice));
        case WDE_RETURN:
            // The body edited is the focused node's.
            if (node) CSystem::GetInstance()->Topic(static_cast<CReceiver*>(node));
            return sendNamingNode(this, this, WDE_EDITBODY, notice, node);
        case WDE_INSERT: {
            if (!node) return false;
            CSystem* system = CSystem::GetInstance();
            CReceiver* before = system->Topic();
            // onAddChild runs with the focused node as the system's topic; the earlier topic is
            // put back whether or not a child was added, so the key does not move the current
            // topic.
            system->Topic(static_cast<CReceiver*>(node));
            const bool added = onAddChild(event);
            system->Topic(before);
            return added;
        }
        case WDE_DELETE:
            // The root topic stays: the key answers false and no discard event is sent.
            if (node == rootTopic_.Ptr()) return false;
            return CEvent::Send(tree, this, WDE_DISCARDTOPIC, notice, uintptr_t(notice));
        case 'D':
        case 'd': keyArmed_ = !keyArmed_; return true;
        case 'M':
        case 'm': {
            // M acts as a right button release over the node, through a notification made for it
            // at the key event's point.
            TPtr<CTreeNotify> popup = new CTreeNotify(tree, notice->Point(), node, node, 0);
            return CEvent::Send(tree, this, WDE_RMBUP, popup.Ptr(), uintptr_t(popup.Ptr()));
        }
        default: return false;
    }
}

// Passes a mouse action on to the topic's script. The selected topic is updated for moves and
// wheel turns too, while the system's current topic changes only for an action with a script code,
// and does so even when DoEvents answers false.
bool CBookSession::onNTMouse(CEvent* event) {
    CAtom* item = event->Item();
    auto* notice = tlAs<CNotify>(item);
    if (!notice) return true;
    auto* node = notice->NumberWords() ? nullptr : static_cast<CTree*>(notice->Data1());
    if (!node) return true;
    if (!node->Isa(iTopic)) return false;
    CReceiver* sender = notice->Sender();
    if (!sender || !sender->Isa(iTreeWindow)) return false;
    publishTarget(static_cast<CTreeWindow*>(sender));
    const uint32_t script = mouseScript(reinterpret_cast<uintptr_t>(notice->Data2()));
    if (!script) return false;
    CSystem* system = CSystem::GetInstance();
    system->Topic(static_cast<CTopic*>(node));
    if (!system->DoEvents()) return false;
    return CEvent::Send(node, this, script, notice, uintptr_t(notice));
}

// A double click on the label goes to the topic's script first; the body editor is asked for only
// when DoEvents is off or Send answers false.
bool CBookSession::onTopicDblClk(CEvent* event) {
    CTreeNotify* notice = treeNotice(event);
    if (!notice) return true;
    CTree* node = notice->Node2();
    if (!node->Isa(iTopic)) return false;
    if (isDiscards(node)) return true;
    CReceiver* sender = notice->Sender();
    auto* tree = tlAs<CTreeWindow>(sender);
    if (!tree) return true;
    // The point is copied because ScreenToClient changes it in place, and the notice's own point
    // is needed again for the edit notification.
    TPtr<CPoint> point = new CPoint(notice->Point());
    tree->ScreenToClient(point);
    if (tree->pointToField(TPtr<CTree>(node), point) != labelField) return true;
    auto* topic = static_cast<CTopic*>(node);
    CSystem* system = CSystem::GetInstance();
    system->Topic(topic);
    if (system->DoEvents() && CEvent::Send(topic, this, doubleClickScript, nullptr, 0)) return true;
    TPtr<CTreeNotify> edit = new CTreeNotify(tree, notice->Point(), topic, topic, uintptr_t(topic));
    return sendNamingNode(this, this, WDE_EDITBODY, edit.Ptr(), topic);
}

bool CBookSession::onShowLongLabel(CEvent* event) {
    CAtom* item = event->Item();
    auto* notice = tlAs<CTreeNotify>(item);
    if (!notice) return true;
    CReceiver* sender = notice->Sender();
    if (!sender || !sender->Isa(iTreeWindow)) return true;
    CTree* node = notice->Node2();
    auto* topic = tlAs<CTopic>(node);
    if (!topic) return false;
    TPtr<CManifest> manifest = topic->GetManifest();
    if (!manifest || isDiscards(topic)) return true;
    const std::string note = Trimmed(manifest->GetManifestField("Note"));
    char* label = nullptr;
    if (!note.empty()) {
        // One more char for the end mark, which string::copy does not write: a note of 5 chars
        // takes 6.
        label = new char[note.size() + 1];
        note.copy(label, note.size());
        label[note.size()] = '\0';
    }
    // The tree window shows the text of the first data word and frees it.
    notice->Assign(TPtr<CTreeNotify>(new CTreeNotify(sender, notice->Point(), notice->Node(),
                                                     node, reinterpret_cast<uintptr_t>(label))));
    return true;
}

// A request to edit a label calls editProperties on the topic; for the Discards topic it answers
// true and calls nothing.
bool CBookSession::onBeginLabelEdit(CEvent* event) {
    CTreeNotify* notice = treeNotice(event);
    if (!notice) return true;
    CTree* node = notice->Node2();
    if (!node->Isa(iTopic)) return false;
    if (isDiscards(node)) return true;
    editProperties(static_cast<CTopic*>(node), tlAs<CWindow>(notice->Sender()), false, false);
    return true;
}

bool CBookSession::onNTFocus(CEvent*) {
    CSystem::GetInstance()->BookSession(this);
    return true;
}

// Painting a node makes this session the current one just as focus does, so of two sessions on
// show the last to take focus or paint is the one set. The answer is false, unlike that of
// onNTFocus.
bool CBookSession::onNTPaintNode(CEvent*) {
    CSystem::GetInstance()->BookSession(this);
    return false;
}
