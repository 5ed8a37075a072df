/*
 * Initialises event objects and carries them through the node tree. An Init call must come first:
 * it stores the type, works out the flags and clears the target, which DispatchEvent needs empty
 * before it will send the event. DispatchEvent then records the ancestors, runs their capturing
 * listeners from the root down, the target's own listeners, and for a bubbling event the ancestors
 * again from the parent up. At one node, dispatchEvent picks the entries that AddEventListener
 * stored by type, phase and capture flag. The last functions build mutation events from a node's
 * present value and text.
 */
#include "base/dom/events.h"

#include <vector>

#include "base/core/strings.h"
#include "base/dom/document.h"
#include "base/dom/nodelist.h"

namespace {

// A 1 merely permits: the caller's flag must be true as well. A type without a row is not
// restricted at all. The null type ends the walk in GetEventPermit, so that row has to stay last.
const anEventPermit kPermits[] = {
    {"load", 0, 0},
    {"unload", 0, 0},
    {"abort", 1, 0},
    {"error", 1, 0},
    {"select", 1, 0},
    {"change", 1, 0},
    {"submit", 1, 1},
    {"reset", 1, 1},
    {"DOMActivate", 1, 1},
    {"DOMFocusIn", 1, 0},
    {"DOMFocusOut", 1, 0},
    {"focus", 0, 0},
    {"blur", 0, 0},
    {"resize", 1, 0},
    {"scroll", 1, 0},
    {"click", 1, 1},
    {"mousedown", 1, 1},
    {"mouseup", 1, 1},
    {"mouseover", 1, 1},
    {"mousemove", 1, 1},
    {"mouseout", 1, 1},
    {"dragenter", 1, 1},
    {"dragleave", 1, 1},
    {"keydown", 1, 1},
    {"keyup", 1, 1},
    {"textinput", 1, 1},
    {"DOMSubTreeModified", 1, 0},
    {"DOMNodeInserted", 1, 0},
    {"DOMNodeRemoved", 1, 0},
    {"DOMNodeRemovedFromDocument", 1, 0},
    {"DOMNodeInsertedIntoDocument", 1, 0},
    {"DOMAttrModified", 1, 0},
    {"DOMCharacterDataModified", 1, 0},
    {"DOMElementNameChanged", 1, 0},
    {"DOMAttributeNameChanged", 1, 0},
    {nullptr, 0, 0},
};

std::string textOf(const char* text) { return text ? text : ""; }

}  // namespace

// ---- CDOMEvent ----

CDOMEvent::CDOMEvent() : timeStamp_(GetTicks()) { SetTypeCode(kType); }

const anEventPermit* CDOMEvent::GetEventPermit(const char* type) {
    if (!type) return nullptr;
    for (const anEventPermit* row = kPermits; row->type; ++row) {
        if (EqualNoCase(row->type, type)) return row;
    }
    return nullptr;
}

// The derived initialisers call this, directly or through InitUIEvent, before they store anything,
// so a refused type leaves their own fields as they were too.
bool CDOMEvent::InitEvent(const char* type, bool canBubble, bool cancelable) {
    if (StrEmpty(type)) {
        SetError(errEventType);
        return false;
    }
    type_ = type;
    // With the target cleared the event can be sent again; DispatchEvent returns at once for an
    // event that still has one.
    target_ = nullptr;
    currentTarget_ = nullptr;
    phase_ = phaseNone;
    const anEventPermit* permit = GetEventPermit(type);
    // The table can take a flag away but never grant one. "load" with canBubble true ends up false
    // because its row holds 0; "click" with true and true keeps both; a type with no row takes the
    // caller's flags unchanged.
    bubbles_ = (!permit || permit->bubbles) && canBubble;
    cancelable_ = (!permit || permit->cancelable) && cancelable;
    return true;
}

// DispatchEvent returns the inverse of this flag, so for an event such as "load", which cannot be
// cancelled, a listener's call here leaves that result true.
void CDOMEvent::PreventDefault() {
    if (cancelable_) defaultPrevented_ = true;
}

// ---- the derived events ----

CUIEvent::CUIEvent() { SetTypeCode(kType); }

bool CUIEvent::InitUIEvent(const char* type, bool canBubble, bool cancelable, int32_t detail) {
    if (!InitEvent(type, canBubble, cancelable)) return false;
    detail_ = detail;
    return true;
}

CMouseEvent::CMouseEvent() { SetTypeCode(kType); }

bool CMouseEvent::InitMouseEvent(const char* type, bool canBubble, bool cancelable, int32_t detail,
                                 int32_t screenX, int32_t screenY, int32_t clientX, int32_t clientY,
                                 bool ctrlKey, bool altKey, bool shiftKey, bool metaKey,
                                 uint16_t button, TPtr<CNode> relatedTarget) {
    if (!InitUIEvent(type, canBubble, cancelable, detail)) return false;
    screenX_ = screenX;
    screenY_ = screenY;
    clientX_ = clientX;
    clientY_ = clientY;
    ctrl_ = ctrlKey;
    alt_ = altKey;
    shift_ = shiftKey;
    meta_ = metaKey;
    button_ = button;
    relatedTarget_ = relatedTarget;
    return true;
}

CKeyboardEvent::CKeyboardEvent() { SetTypeCode(kType); }

// An empty or unknown name matches none of the four and changes nothing, so the caller need not
// filter the pieces it cuts from the list.
void CKeyboardEvent::setModifier(const std::string& name) {
    const char* n = name.c_str();
    if (EqualNoCase(n, "Alt")) alt_ = true;
    if (EqualNoCase(n, "Ctrl")) ctrl_ = true;
    if (EqualNoCase(n, "Meta")) meta_ = true;
    if (EqualNoCase(n, "Shift")) shift_ = true;
}

bool CKeyboardEvent::InitKeyboardEvent(const char* type, bool canBubble, bool cancelable,
                                       const char* keyIdentifier, uint32_t keyLocation,
                                       const char* modifiersList) {
    if (!InitUIEvent(type, canBubble, cancelable, 0)) return false;
    keyIdentifier_ = textOf(keyIdentifier);
    keyLocation_ = keyLocation;
    modifiersList_ = textOf(modifiersList);
    // Names are separated by blanks; flags are only ever set.
    std::string name;
    // "Ctrl  Shift" with two blanks gives "Ctrl" at the first blank, an empty name at the second,
    // and leaves "Shift" in the buffer when the loop ends.
    for (const char c : *modifiersList_) {
        if (IsBlank(c)) {
            setModifier(name);
            name.clear();
        } else {
            name += c;
        }
    }
    // The last name has no blank after it, so it is handled here; without this call a list of one
    // name would set no flag.
    setModifier(name);
    return true;
}

CTextEvent::CTextEvent() { SetTypeCode(kType); }

bool CTextEvent::InitTextEvent(const char* type, bool canBubble, bool cancelable,
                               const char* data) {
    if (!InitUIEvent(type, canBubble, cancelable, 0)) return false;
    data_ = textOf(data);
    return true;
}

CMutationEvent::CMutationEvent() { SetTypeCode(kType); }

bool CMutationEvent::InitMutationEvent(const char* type, bool canBubble, bool cancelable,
                                       TPtr<CNode> relatedNode, const char* prevValue,
                                       const char* newValue, const char* attrName,
                                       uint16_t attrChange) {
    if (!InitEvent(type, canBubble, cancelable)) return false;
    relatedNode_ = relatedNode;
    prevValue_ = textOf(prevValue);
    newValue_ = textOf(newValue);
    attrName_ = textOf(attrName);
    attrChange_ = attrChange;
    return true;
}

CMutationNameEvent::CMutationNameEvent() { SetTypeCode(kType); }

bool CMutationNameEvent::InitMutationNameEvent(const char* type, bool canBubble, bool cancelable,
                                               TPtr<CNode> relatedNode, const char* prevNodeName) {
    if (!InitEvent(type, canBubble, cancelable)) return false;
    relatedNode_ = relatedNode;
    prevNodeName_ = textOf(prevNodeName);
    return true;
}

CCustomEvent::CCustomEvent() { SetTypeCode(kType); }

// The permit row is looked up by type alone: the namespace does not lift the limits, and a "load"
// in any namespace still cannot bubble.
bool CCustomEvent::InitCustomEventNS(const char* namespaceURI, const char* type, bool canBubble,
                                     bool cancelable, CAtom* detail) {
    if (!InitEvent(type, canBubble, cancelable)) return false;
    namespaceURI_ = textOf(namespaceURI);
    detail_ = detail;
    return true;
}

// ---- CNodeEventEntry ----

CNodeEventEntry::CNodeEventEntry(const char* type, TPtr<CItem> listener, bool useCapture)
    : type_(textOf(type)), listener_(listener), useCapture_(useCapture) {
    SetTypeCode(kType);
}

// The key is cast without a check, so a list of these entries may be searched only with another
// entry. The same type and listener with the other capture flag is a separate registration.
bool CNodeEventEntry::match(void* key) {
    const auto* other = static_cast<const CNodeEventEntry*>(key);
    return other && EqualNoCase(type_.c_str(), other->type_.c_str()) &&
           listener_ == other->listener_ && useCapture_ == other->useCapture_;
}

// ---- listeners and dispatch on CNode ----

void CNode::AddEventListener(const char* type, TPtr<CItem> listener, bool useCapture) {
    // A null listener must not get into the list, because dispatchEvent calls HandleEvent on the
    // stored one without testing it.
    if (StrEmpty(type) || !listener) return;
    CDocument* document = OwnerDocumentPtr();
    // A document without an owner stands for itself here; Heard resolves the document in the same
    // way, so both ask the same object.
    if (!document && NodeType() == DOCUMENT_NODE) document = static_cast<CDocument*>(this);
    if (document) document->NoteListener();
    TPtr<CNodeEventEntry> entry = new CNodeEventEntry(type, listener, useCapture);
    // A reference, so that the list created below is stored in the node's own record and not in a
    // local copy.
    TPtr<CList>& listeners = seldom().listeners;
    if (!listeners) {
        listeners = new CList;
        listeners->Insert(entry.Ptr(), atTail);
        return;
    }
    // Newest first; an equal registration is not added twice.
    if (!listeners->FindFirst(entry.Ptr())) listeners->Insert(entry.Ptr(), atHead);
}

void CNode::RemoveEventListener(const char* type, TPtr<CItem> listener, bool useCapture) {
    Seldom* seldom = seldom_.load(std::memory_order_acquire);
    if (!seldom || !seldom->listeners || !listener) return;
    // The probe is never inserted; it just carries the three values that match compares. A null
    // type becomes the empty text, which no stored registration has, so nothing is removed.
    TPtr<CNodeEventEntry> probe = new CNodeEventEntry(type, listener, useCapture);
    if (seldom->listeners->FindFirst(probe.Ptr())) seldom->listeners->Remove(atBefore, false);
}

// Serves one node in the phase that DispatchEvent has set. A node without listeners, or an event
// already stopped, is left before the current target changes.
void CNode::dispatchEvent(CAtom* atom) {
    if (!atom || !atom->Isa(iDOMEvent)) return;
    auto* event = static_cast<CDOMEvent*>(atom);
    Seldom* seldom = seldom_.load(std::memory_order_acquire);
    if (!seldom || !seldom->listeners || event->stopped_) return;
    CList* listeners = seldom->listeners.Ptr();
    event->currentTarget_ = this;
    // Listeners may add or remove listeners: the walk goes over the entries as they stood.
    std::vector<TPtr<CNodeEventEntry>> entries;
    // The counted copies keep an entry alive when a listener removes it during the walk. Such an
    // entry is still called, while one added meanwhile waits for a later dispatch.
    for (TPtr<CItem> item = listeners->GetHeadItem(); item; item = item->NextSibItem()) {
        TL_ASSERT_AS(item->Isa(iNodeEventEntry), "NodeEventEntry");
        entries.emplace_back(static_cast<CNodeEventEntry*>(item.Ptr()));
    }
    const char* type = event->TypePtr();
    // The stop flag is not looked at between entries: a listener that stops propagation keeps the
    // event from further nodes, but the remaining listeners of this node still run.
    for (const TPtr<CNodeEventEntry>& entry : entries) {
        if (!EqualNoCase(entry->TypePtr(), type)) continue;
        const bool capture = entry->UseCapture();
        // Capturing listeners run on ancestors only; at the target itself an entry registered with
        // capture is passed over.
        const bool call = (event->phase_ == phaseCapturing && capture) ||
                          (event->phase_ == phaseAtTarget && !capture) ||
                          (event->phase_ == phaseBubbling && !capture && event->bubbles_);
        if (call) entry->Listener()->HandleEvent(event);
    }
}

bool CNode::Dispatches() const {
    const CDocument* document = OwnerDocumentPtr();
    return !document || !document->Loading();
}

// True when there is no document to ask. Otherwise the document must have finished loading and
// report that it is listened to.
bool CNode::Heard() const {
    const CDocument* document = OwnerDocumentPtr();
    if (!document && NodeType() == DOCUMENT_NODE) document = static_cast<const CDocument*>(this);
    return Dispatches() && (!document || document->Listened());
}

bool CNode::DispatchEvent(CAtom* atom) {
    if (!atom || !atom->Isa(iDOMEvent)) {
        clearError();
        setError(TYPE_MISMATCH_ERR);
        return false;
    }
    auto* event = static_cast<CDOMEvent*>(atom);
    // True here means that nothing prevented the default action, not that a listener ran. An event
    // that has a target was sent before, or is being sent now, and needs a new Init call first.
    if (!Dispatches() || event->target_) return true;
    event->target_ = this;
    // The path is taken before any listener runs and holds its nodes.
    CNodeList path;
    // An attribute gets an empty path, so its event reaches its own listeners and no element above
    // it.
    if (NodeType() != ATTRIBUTE_NODE) {
        for (CNode* p = ParentPtr(); p; p = p->ParentPtr()) path.Append(p);
    }
    const uint32_t n = path.Length();
    event->phase_ = phaseCapturing;
    // Entry 0 is the parent and the last entry the root. With three ancestors the unsigned index
    // runs 2, 1, 0 and stops without wrapping below zero.
    for (uint32_t i = n; i-- > 0;) {
        if (event->stopped_) return !event->defaultPrevented_;
        path.ItemPtr(i)->dispatchEvent(event);
    }
    event->phase_ = phaseAtTarget;
    // A stop by the parent, the last node of the loop above, is not seen by that loop's test;
    // dispatchEvent's own check keeps the target's listeners from running then.
    dispatchEvent(event);
    if (event->bubbles_) {
        event->phase_ = phaseBubbling;
        // The same path in the other direction, parent first. A stop ends the walk but does not
        // alter the result, which depends on the prevented flag alone.
        for (uint32_t i = 0; i < n; ++i) {
            if (event->stopped_) break;
            path.ItemPtr(i)->dispatchEvent(event);
        }
    }
    return !event->defaultPrevented_;
}

// ---- mutation events ----

namespace {

// Asks for an event that bubbles and cannot be cancelled. The result of the Init call needs no
// test, since the callers pass constant, non-empty types.
TPtr<CAtom> mutation(const char* type, CNode* node, const char* prev, const char* next,
                     const char* name, uint16_t change) {
    TPtr<CMutationEvent> event = new CMutationEvent;
    event->InitMutationEvent(type, true, false, node, prev, next, name, change);
    return event.Ptr();
}

}  // namespace

// The node's present value becomes the previous one, so this must be called before the change is
// stored. With "a" present and "b" passed, a modification gives "a" and "b", an addition "" and
// "b", a removal "a" and "". Another change kind gives null, which DispatchEvent refuses with
// TYPE_MISMATCH_ERR.
TPtr<CAtom> CNode::initAttrModifiedEvent(uint16_t change, const char* value) {
    const char* current = NodeValuePtr();
    switch (change) {
        case attrModification:
            return mutation(evtAttrModified, this, current, value, GetTextPtr(), change);
        case attrAddition: return mutation(evtAttrModified, this, "", value, GetTextPtr(), change);
        case attrRemoval: return mutation(evtAttrModified, this, current, "", GetTextPtr(), change);
        default: return nullptr;
    }
}

// Follows the same three cases, and also has to run while the old text is still in the node.
TPtr<CAtom> CNode::initCharacterDataModifiedEvent(uint16_t change, const char* value) {
    const char* current = NodeValuePtr();
    const char* type = evtCharacterDataModified;
    switch (change) {
        case attrModification: return mutation(type, this, current, value, GetTextPtr(), change);
        case attrAddition: return mutation(type, this, "", value, GetTextPtr(), change);
        case attrRemoval: return mutation(type, this, current, "", GetTextPtr(), change);
        default: return nullptr;
    }
}

TPtr<CAtom> CNode::initSubTreeModifiedEvent() {
    return mutation(evtSubTreeModified, this, "", "", "", attrModification);
}

// The present value goes in as the new one, with an empty previous value; the removal events below
// swap the two.
TPtr<CAtom> CNode::initNodeInsertedEvent() {
    return mutation(evtNodeInserted, this, "", NodeValuePtr(), GetTextPtr(), attrAddition);
}

TPtr<CAtom> CNode::initNodeRemovedEvent() {
    return mutation(evtNodeRemoved, this, NodeValuePtr(), "", GetTextPtr(), attrRemoval);
}

TPtr<CAtom> CNode::initNodeInsertIntoDocEvent() {
    return mutation(evtNodeInsertedIntoDocument, this, "", NodeValuePtr(), GetTextPtr(),
                    attrAddition);
}

TPtr<CAtom> CNode::initNodeRemovedFromDocEvent() {
    return mutation(evtNodeRemovedFromDocument, this, NodeValuePtr(), "", GetTextPtr(),
                    attrRemoval);
}
