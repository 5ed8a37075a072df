#include "base/core/var.h"

#include <cstdio>
#include <typeinfo>
#include <utility>

#include "base/core/block.h"

namespace {

// One saved value of a variable's stack; the entry holds its own reference on the value, and
// gives it back when it goes, popped or not.
class CSavedValue : public CItem {
    TL_TYPE(Internal, CItem)
public:
    CSavedValue(TPtr<CAtom> saved, TPtr<CAtom> savedAnchor)
        : value(std::move(saved)), anchor(std::move(savedAnchor)) {
        SetTypeCode(kType);
    }

    TPtr<CAtom> value;
    TPtr<CAtom> anchor;
};

// A variable of the base class that the caller's handle alone holds, whose value can therefore
// be taken from it before it goes.
bool soleBaseVar(const CAtom* atom) {
    return atom && atom->TypeCode() == iVar && atom->HeldOnly(1) && typeid(*atom) == typeid(CVar);
}

}  // namespace

// ---- CVar ----

CVar::CVar() { SetTypeCode(kType); }

CVar::CVar(const char* name) : CVar() {
    name_ = name ? name : "";
    named_ = true;
}

CVar::CVar(const char* name, const char* text) : CVar(name) { Value(text); }

CVar::CVar(const char* name, TPtr<CAtom> value) : CVar(name) { Value(value); }

CVar::CVar(TPtr<CVar> other) : CVar() {
    if (!other) return;
    name_ = other->name_;
    named_ = other->named_;
    type_ = other->type_;
    value_ = other->value_;
    anchor_ = other->anchor_;
}

// A variable whose value is a variable that only it holds, and so on down a chain, lets go of
// the chain here one variable at a time: each is emptied before it goes, so that no depth of
// nesting exhausts the stack. Variables of derived classes go whole, since their destructors
// may need their value, and so do anchored ones: a value goes before the object it lives in.
CVar::~CVar() {
    TPtr<CAtom> next = std::move(value_);
    while (soleBaseVar(next.Ptr())) {
        auto* var = static_cast<CVar*>(next.Ptr());
        if (var->anchor_) break;
        TPtr<CAtom> inner = std::move(var->value_);
        next = std::move(inner);
    }
}

bool CVar::match(void* key) { return named_ && key && name_ == static_cast<const char*>(key); }

void CVar::Clear() {
    type_ = 0;
    value_ = nullptr;
    anchor_ = nullptr;
}

void CVar::setValue(TPtr<CAtom> value) {
    value_ = std::move(value);
    anchor_ = nullptr;
    if (value_) type_ = value_->Ima();
}

void CVar::Value(int32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    Value(text);
}

void CVar::Value(const char* text) {
    if (text) setValue(new CBlock(text, 0));
}

void CVar::Value(TPtr<CAtom> value) { setValue(std::move(value)); }

std::string CVar::ToString() { return value_ ? value_->ToString() : std::string(); }

bool CVar::Itsa(int16_t code) {
    if (!value_) return false;
    type_ = value_->Ima();
    return value_->Isa(code);
}

void CVar::Push() {
    if (!stack_) stack_ = new CList;
    stack_->Insert(new CSavedValue(value_, anchor_), atHead);
}

bool CVar::Pop() {
    if (!stack_) throw kPopWithoutPush;
    if (!stack_->GotoHead()) return false;
    auto* saved = static_cast<CSavedValue*>(stack_->Item().Ptr());
    setValue(saved->value);
    anchor_ = saved->anchor;
    if (!value_) type_ = 0;
    stack_->Remove(atHead, true);
    return true;
}

// ---- CVars ----

CVars::CVars() : CHshList(kDefaultSize) { SetTypeCode(kType); }

CVars::CVars(TPtr<CVars> other) : CVars() {
    if (!other) return;
    for (int16_t i = 0; i < Size(); ++i) {
        TPtr<CList> bucket = other->GetList(i);
        if (!bucket) continue;
        addTable(uint16_t(i));
        for (TPtr<CItem> p = bucket->GetHeadItem(); p; p = p->NextSibItem())
            Bucket(uint16_t(i))->Insert(new CVar(tlCast<CVar>(p)), atTail);
    }
}

int16_t CVars::hash(void* key) {
    return int16_t(TextHash(static_cast<const char*>(key)) % uint32_t(Size()));
}

void* CVars::itemKey(CItem* item) {
    if (!item->Isa(iVar)) return nullptr;
    return const_cast<char*>(static_cast<CVar*>(item)->GetName());
}

TPtr<CVar> CVars::Variable(TPtr<CVar> var) {
    TL_ASSERT_AS(var, "_var");
    char* name = const_cast<char*>(var->GetName() ? var->GetName() : "");
    while (GetFirstItem(name)) Remove(atHead, true);
    Insert(name, var, atHead);
    return var;
}

TPtr<CVar> CVars::Variable(const char* name) {
    if (!name) return nullptr;
    return tlCast<CVar>(GetFirstItem(const_cast<char*>(name)));
}

TPtr<CVar> CVars::named(const char* name) {
    TPtr<CVar> var = Variable(name);
    return var ? var : TPtr<CVar>(new CVar(name));
}

TPtr<CVar> CVars::Variable(const char* name, int32_t number) {
    TPtr<CVar> var = named(name);
    var->Value(number);
    return Variable(var);
}

TPtr<CVar> CVars::Variable(const char* name, const char* text) {
    TPtr<CVar> var = named(name);
    var->Value(text);
    return Variable(var);
}

TPtr<CVar> CVars::Variable(const char* name, TPtr<CAtom> value) {
    TPtr<CVar> var = named(name);
    var->Value(value);
    return Variable(var);
}
