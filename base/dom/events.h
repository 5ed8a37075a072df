// DOM Level 2 events: the event classes and their initialisers, the permit table that fixes
// which event types may bubble or be cancelled, and one listener registration of a node.
// Dispatch itself is CNode's (DispatchEvent).
//
// Text accessors come in pairs: X() gives a copy (nullopt when the field was never set) and
// XPtr() the stored text (null then). Every Init operation copies the texts it is given; a
// null text is stored as the empty text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/dom/node.h"

// Event types that the DOM itself sends. The character-data type is spelt as the libraries
// have always spelt it; no permit row holds it.
constexpr const char* evtAttrModified = "DOMAttrModified";
constexpr const char* evtCharacterDataModified = "DOMCharacterDataModifed";
constexpr const char* evtSubTreeModified = "DOMSubTreeModified";
constexpr const char* evtNodeInserted = "DOMNodeInserted";
constexpr const char* evtNodeRemoved = "DOMNodeRemoved";
constexpr const char* evtNodeInsertedIntoDocument = "DOMNodeInsertedIntoDocument";
constexpr const char* evtNodeRemovedFromDocument = "DOMNodeRemovedFromDocument";

// Event phases.
enum : uint16_t { phaseNone = 0, phaseCapturing = 1, phaseAtTarget = 2, phaseBubbling = 3 };

// Attribute change kinds of a mutation event.
enum : uint16_t { attrModification = 1, attrAddition = 2, attrRemoval = 3 };

// One row of the permit table.
struct anEventPermit {
    const char* type;
    uint8_t bubbles;
    uint8_t cancelable;
};

enum : int16_t { iNodeEventEntry = iInternal };

class CDOMEvent : public CAtom {
    TL_TYPE(DOMEvent, CAtom)
public:
    CDOMEvent();

    // False, with errEventType and the event unchanged, for an empty type. Clears target,
    // current target and phase; the flags that the permit row of the type denies stay off.
    bool InitEvent(const char* type, bool canBubble, bool cancelable);

    std::optional<std::string> Type() const { return type_; }
    const char* TypePtr() const { return type_ ? type_->c_str() : nullptr; }
    TPtr<CNode> Target() const { return target_; }
    TPtr<CNode> CurrentTarget() const { return currentTarget_; }
    uint16_t EventPhase() const { return phase_; }
    bool Bubbles() const { return bubbles_; }
    bool Cancelable() const { return cancelable_; }
    uint32_t TimeStamp() const { return timeStamp_; }
    void StopPropagation() { stopped_ = true; }
    // Only a cancelable event takes it.
    void PreventDefault();
    bool Stopped() const { return stopped_; }
    bool DefaultPrevented() const { return defaultPrevented_; }

    // The permit row of a type, compared without regard to case; null when none.
    static const anEventPermit* GetEventPermit(const char* type);

private:
    friend class CNode;
    std::optional<std::string> type_;
    // Counted, so that an event read after its dispatch never points at a freed node.
    TPtr<CNode> target_;
    TPtr<CNode> currentTarget_;
    uint16_t phase_ = phaseNone;
    bool bubbles_ = false;
    bool cancelable_ = false;
    uint32_t timeStamp_;
    bool stopped_ = false;
    bool defaultPrevented_ = false;
};

class CUIEvent : public CDOMEvent {
    TL_TYPE(UIEvent, CDOMEvent)
public:
    CUIEvent();

    bool InitUIEvent(const char* type, bool canBubble, bool cancelable, int32_t detail);
    int32_t Detail() const { return detail_; }

private:
    int32_t detail_ = 0;
};

class CMouseEvent : public CUIEvent {
    TL_TYPE(MouseEvent, CUIEvent)
public:
    CMouseEvent();

    // Note the order: Alt before Shift.
    bool InitMouseEvent(const char* type, bool canBubble, bool cancelable, int32_t detail,
                        int32_t screenX, int32_t screenY, int32_t clientX, int32_t clientY,
                        bool ctrlKey, bool altKey, bool shiftKey, bool metaKey, uint16_t button,
                        TPtr<CNode> relatedTarget);
    int32_t ScreenX() const { return screenX_; }
    int32_t ScreenY() const { return screenY_; }
    int32_t ClientX() const { return clientX_; }
    int32_t ClientY() const { return clientY_; }
    void SetClientX(int32_t x) { clientX_ = x; }
    void SetClientY(int32_t y) { clientY_ = y; }
    bool CtrlKey() const { return ctrl_; }
    bool ShiftKey() const { return shift_; }
    bool AltKey() const { return alt_; }
    bool MetaKey() const { return meta_; }
    uint16_t Button() const { return button_; }
    TPtr<CNode> RelatedTarget() const { return relatedTarget_; }

private:
    int32_t screenX_ = 0;
    int32_t screenY_ = 0;
    int32_t clientX_ = 0;
    int32_t clientY_ = 0;
    bool ctrl_ = false;
    bool shift_ = false;
    bool alt_ = false;
    bool meta_ = false;
    uint16_t button_ = 0;
    TPtr<CNode> relatedTarget_;
};

class CKeyboardEvent : public CUIEvent {
    TL_TYPE(KeyboardEvent, CUIEvent)
public:
    CKeyboardEvent();

    // The modifier list names modifiers separated by blanks; "Alt", "Ctrl", "Meta" and "Shift"
    // (any case) set their flags, which a later initialisation never clears.
    bool InitKeyboardEvent(const char* type, bool canBubble, bool cancelable,
                           const char* keyIdentifier, uint32_t keyLocation,
                           const char* modifiersList);
    std::optional<std::string> KeyIdentifier() const { return keyIdentifier_; }
    const char* KeyIdentifierPtr() const {
        return keyIdentifier_ ? keyIdentifier_->c_str() : nullptr;
    }
    uint32_t KeyLocation() const { return keyLocation_; }
    bool CtrlKey() const { return ctrl_; }
    bool ShiftKey() const { return shift_; }
    bool AltKey() const { return alt_; }
    bool MetaKey() const { return meta_; }
    bool GetModifierState(const char*) const { return false; }

private:
    void setModifier(const std::string& name);

    bool ctrl_ = false;
    bool shift_ = false;
    bool alt_ = false;
    bool meta_ = false;
    std::optional<std::string> keyIdentifier_;
    uint32_t keyLocation_ = 0;
    std::optional<std::string> modifiersList_;
};

class CTextEvent : public CUIEvent {
    TL_TYPE(TextEvent, CUIEvent)
public:
    CTextEvent();

    bool InitTextEvent(const char* type, bool canBubble, bool cancelable, const char* data);
    std::optional<std::string> Data() const { return data_; }
    const char* DataPtr() const { return data_ ? data_->c_str() : nullptr; }

private:
    std::optional<std::string> data_;
};

class CMutationEvent : public CDOMEvent {
    TL_TYPE(MutationEvent, CDOMEvent)
public:
    CMutationEvent();

    bool InitMutationEvent(const char* type, bool canBubble, bool cancelable,
                           TPtr<CNode> relatedNode, const char* prevValue, const char* newValue,
                           const char* attrName, uint16_t attrChange);
    TPtr<CNode> RelatedNode() const { return relatedNode_; }
    std::optional<std::string> PrevValue() const { return prevValue_; }
    const char* PrevValuePtr() const { return prevValue_ ? prevValue_->c_str() : nullptr; }
    std::optional<std::string> NewValue() const { return newValue_; }
    const char* NewValuePtr() const { return newValue_ ? newValue_->c_str() : nullptr; }
    std::optional<std::string> AttrName() const { return attrName_; }
    const char* AttrNamePtr() const { return attrName_ ? attrName_->c_str() : nullptr; }
    uint16_t AttrChange() const { return attrChange_; }

private:
    TPtr<CNode> relatedNode_;
    std::optional<std::string> prevValue_;
    std::optional<std::string> newValue_;
    std::optional<std::string> attrName_;
    uint16_t attrChange_ = 0;
};

class CMutationNameEvent : public CDOMEvent {
    TL_TYPE(MutationNameEvent, CDOMEvent)
public:
    CMutationNameEvent();

    bool InitMutationNameEvent(const char* type, bool canBubble, bool cancelable,
                               TPtr<CNode> relatedNode, const char* prevNodeName);
    TPtr<CNode> RelatedNode() const { return relatedNode_; }
    std::optional<std::string> PrevNodeName() const { return prevNodeName_; }
    const char* PrevNodeNamePtr() const { return prevNodeName_ ? prevNodeName_->c_str() : nullptr; }

private:
    TPtr<CNode> relatedNode_;
    std::optional<std::string> prevNodeName_;
};

class CCustomEvent : public CDOMEvent {
    TL_TYPE(CustomEvent, CDOMEvent)
public:
    CCustomEvent();

    bool InitCustomEventNS(const char* namespaceURI, const char* type, bool canBubble,
                           bool cancelable, CAtom* detail);
    std::optional<std::string> NamespaceURI() const { return namespaceURI_; }
    // Counted: the detail lives as long as the event.
    CAtom* Detail() const { return detail_.Ptr(); }

private:
    std::optional<std::string> namespaceURI_;
    TPtr<CAtom> detail_;
};

// One listener registration on a node.
class CNodeEventEntry : public CItem {
    TL_TYPE(NodeEventEntry, CItem)
public:
    CNodeEventEntry(const char* type, TPtr<CItem> listener, bool useCapture);

    const char* TypePtr() const { return type_.c_str(); }
    TPtr<CItem> Listener() const { return listener_; }
    bool UseCapture() const { return useCapture_; }
    // The key is another entry: equal types without regard to case, the same listener object
    // and the same capture flag.
    bool match(void* key) override;

private:
    std::string type_;
    TPtr<CItem> listener_;
    bool useCapture_;
};
