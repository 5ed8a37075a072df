// The topic path language's values and their stack.
#include "window/topics/tpathvalue.h"

#include <utility>

#include "base/core/assert.h"

// ---- CTPathItem ----

CTPathItem::CTPathItem() { SetTypeCode(kType); }

// The constructors delegate to the default one, which sets the type code, and then use Set, so a
// new item has one typed value and defaults in the other fields.
CTPathItem::CTPathItem(bool value) : CTPathItem() { Set(value); }

CTPathItem::CTPathItem(double value) : CTPathItem() { Set(value); }

CTPathItem::CTPathItem(const char* text) : CTPathItem() { Set(text); }

// Set has replaced an empty handle by a new list, so hits_ can be read without a null check; the
// parameter itself has been moved from by then. A list of three hits gives size 3 and position 1.
CTPathItem::CTPathItem(TPtr<CFindList> hits) : CTPathItem() {
    Set(std::move(hits));
    size_ = hits_->Length();
    position_ = size_ > 0 ? 1 : 0;
}

CTPathItem::CTPathItem(TPtr<CFindItem> hit) : CTPathItem() {
    TPtr<CFindList> hits = new CFindList;
    if (hit) hits->FindInsert(new CFindItem(hit));
    Set(std::move(hits));
    size_ = hits_->Length();
    // The list holds one hit or none, so its length, 1 or 0, is also the right position.
    position_ = size_;
}

// Copies the fields left over from earlier types too, not just the one type_ names, so the
// unchecked top-of-stack readers find the same in a duplicate as in its source.
CTPathItem::CTPathItem(TPtr<CTPathItem> other) : CTPathItem() {
    TL_ASSERT(other);
    position_ = other->position_;
    size_ = other->size_;
    type_ = other->type_;
    boolean_ = other->boolean_;
    number_ = other->number_;
    string_ = other->string_;
    if (other->hits_) hits_ = new CFindList(other->hits_);
    hit_ = other->hit_;
    topic_ = other->topic_;
}

CTPathItem::~CTPathItem() = default;

void CTPathItem::Set(bool value) {
    type_ = TP_BOOLEAN;
    boolean_ = value;
}

void CTPathItem::Set(double value) {
    type_ = TP_NUMBER;
    number_ = value;
}

void CTPathItem::Set(const char* text) {
    type_ = TP_STRING;
    string_.assign(text ? text : "");
}

// While the type is TP_FINDLIST hits_ is not null, which lets callers of FindList() use the result
// without a check.
void CTPathItem::Set(TPtr<CFindList> hits) {
    type_ = TP_FINDLIST;
    hits_ = hits ? std::move(hits) : TPtr<CFindList>(new CFindList);
}

void CTPathItem::Set(TPtr<CFindItem> hit) {
    type_ = TP_FINDITEM;
    hit_ = std::move(hit);
}

void CTPathItem::Set(TPtr<CTopic> topic) {
    type_ = TP_TOPIC;
    topic_ = std::move(topic);
}

// Meant to follow Set: type_ decides which value survives. An item that held "abc" and was then
// Set to 2.5 loses the text here and keeps the number.
void CTPathItem::clear() {
    if (type_ != TP_BOOLEAN) boolean_ = false;
    if (type_ != TP_NUMBER) number_ = 0;
    if (type_ != TP_STRING) string_.clear();
    if (type_ != TP_FINDLIST) hits_ = nullptr;
}

bool CTPathItem::Boolean() const {
    TL_ASSERT_AS(type_ == TP_BOOLEAN, "type == TP_BOOLEAN");
    return boolean_;
}

double CTPathItem::Number() const {
    TL_ASSERT_AS(type_ == TP_NUMBER, "type == TP_NUMBER");
    return number_;
}

std::string CTPathItem::String() const {
    TL_ASSERT_AS(type_ == TP_STRING, "type == TP_STRING");
    return string_;
}

TPtr<CFindList> CTPathItem::FindList() const {
    TL_ASSERT_AS(type_ == TP_FINDLIST, "type == TP_FINDLIST");
    return hits_;
}

TPtr<CFindItem> CTPathItem::FindItem() const {
    TL_ASSERT_AS(type_ == TP_FINDITEM, "type == TP_FINDITEM");
    return hit_;
}

TPtr<CTopic> CTPathItem::Topic() const {
    TL_ASSERT_AS(type_ == TP_TOPIC, "type == TP_TOPIC");
    return topic_;
}

void CTPathItem::SetContext(int32_t position, int32_t size) {
    position_ = position;
    size_ = size;
}

// ---- CTPathStack ----

CTPathStack::CTPathStack() { SetTypeCode(kType); }

CTPathStack::~CTPathStack() = default;

void CTPathStack::Init() { items_.clear(); }

// Throws before back() is reached, since back() on an empty vector is undefined. The pointer is
// borrowed; the stack's handle keeps the item alive.
CTPathItem* CTPathStack::tos() const {
    if (items_.empty()) throw TPE_STACKEMPTY;
    return items_.back().Ptr();
}

TPtr<CTPathItem> CTPathStack::Pop() {
    if (items_.empty()) throw TPE_STACKEMPTY;
    // Moving the handle out first keeps the item alive for the caller; pop_back then destroys an
    // emptied handle.
    TPtr<CTPathItem> item = std::move(items_.back());
    items_.pop_back();
    return item;
}

TPtr<CTPathItem> CTPathStack::ItemAtTOS() const { return tos(); }

int16_t CTPathStack::TypeAtTOS() const { return tos()->type_; }

bool CTPathStack::BoolAtTOS() const { return tos()->boolean_; }

double CTPathStack::DblAtTOS() const { return tos()->number_; }

// The pointer goes into the item's own string: it is good until that text is set again or the item
// is freed.
const char* CTPathStack::StrAtTOS() const { return tos()->string_.c_str(); }

// Gives an empty handle when the item has not held a list or clear() dropped it.
TPtr<CFindList> CTPathStack::ItemsAtTOS() const { return tos()->hits_; }

// SetTOS changes the item, not the slot, so another holder of the same item sees the new value as
// well.
void CTPathStack::SetTOS(bool value) { tos()->Set(value); }

void CTPathStack::SetTOS(double value) { tos()->Set(value); }

void CTPathStack::SetTOS(const char* text) { tos()->Set(text); }

void CTPathStack::SetTOS(TPtr<CFindList> hits) { tos()->Set(std::move(hits)); }

// tos() throws on an empty stack before anything is pushed. The copy can be changed with SetTOS
// without touching the item below it.
CTPathItem* CTPathStack::Dup() { return PushX(new CTPathItem(TPtr<CTPathItem>(tos()))); }

CTPathItem* CTPathStack::PushV() { return PushX(new CTPathItem); }

CTPathItem* CTPathStack::PushL() {
    CTPathItem* marker = PushV();
    // Written directly because Set has no overload for a type without a value.
    marker->type_ = TP_ARGMARK;
    return marker;
}

CTPathItem* CTPathStack::PushX(TPtr<CTPathItem> item) {
    TL_ASSERT_AS(item && item->Isa(iItem), "Item");
    items_.push_back(std::move(item));
    // The item stays where it is when the vector grows, since only handles are moved; the returned
    // pointer is good as long as some handle holds the item.
    return items_.back().Ptr();
}

CTPathItem* CTPathStack::PushB(bool value) { return PushX(new CTPathItem(value)); }

CTPathItem* CTPathStack::PushD(double value) { return PushX(new CTPathItem(value)); }

CTPathItem* CTPathStack::PushS(const char* text) { return PushX(new CTPathItem(text)); }

CTPathItem* CTPathStack::PushFL(TPtr<CFindList> hits) {
    return PushX(new CTPathItem(std::move(hits)));
}

CTPathItem* CTPathStack::PushFI(TPtr<CFindItem> hit) {
    return PushX(new CTPathItem(std::move(hit)));
}
