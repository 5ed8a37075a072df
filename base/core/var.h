// CVar: a named variable whose value is any object (texts and numbers are held as byte blocks),
// with a stack of saved values of its own. CVars: a table of variables keyed by name, in which
// storing a variable replaces any variable of the same name.
#pragma once
#include <string>
#include <utility>

#include "base/core/hshlist.h"

// What Pop throws (as a const char*) on a variable that was never pushed; callers catch it.
inline constexpr const char* kPopWithoutPush = "Popping without a previous Push";

class CVar : public CItem {
    TL_TYPE(Var, CItem)
public:
    // No name.
    CVar();
    // A null name is the empty name.
    explicit CVar(const char* name);
    // The value a byte block holding a copy of the text (no value for a null text).
    CVar(const char* name, const char* text);
    // The value the object, shared.
    CVar(const char* name, TPtr<CAtom> value);
    // Same name, type and (shared) value; the saved values are not copied.
    explicit CVar(TPtr<CVar> other);
    ~CVar() override;

    // Null for a variable without a name.
    const char* GetName() const { return named_ ? name_.c_str() : nullptr; }
    // The type code of the value when it was last set; 0 when there is none.
    int16_t Type() const { return type_; }

    // The key is a name: equal to this variable's name, case included.
    bool match(void* key) override;

    void Clear();
    TPtr<CAtom> Value() const { return value_; }
    // No value object: a new variable, or one after Clear().
    bool IsEmpty() const { return !value_; }
    // A byte block holding the number's decimal text.
    void Value(int32_t number);
    // A byte block holding a copy of the text; a null text does nothing.
    void Value(const char* text);
    // Shared; an empty handle empties the value and leaves the type.
    void Value(TPtr<CAtom> value);
    // The value's text form; the empty text without a value.
    std::string ToString() override;
    // Whether the value is of that class; false without a value.
    bool Itsa(int16_t code);
    // An object that the value lives in (a node's document), held for as long as the value is:
    // setting a value drops it, and Push and Pop keep it with its value.
    void Anchor(TPtr<CAtom> anchor) { anchor_ = std::move(anchor); }
    TPtr<CAtom> Anchor() const { return anchor_; }

    // Saves the current value (which stays); an empty value is saved as such.
    virtual void Push();
    // Restores the value saved last: false when none is left; throws kPopWithoutPush when the
    // variable was never pushed.
    virtual bool Pop();

private:
    void setValue(TPtr<CAtom> value);

    std::string name_;
    bool named_ = false;
    int16_t type_ = 0;
    TPtr<CAtom> value_;
    TPtr<CAtom> anchor_;
    // Made by the first Push.
    TPtr<CList> stack_;
};

class CVars : public CHshList {
    TL_TYPE(Vars, CHshList)
public:
    CVars();
    // Copies of every variable of the other table (same names and shared values), bucket by
    // bucket in their order.
    explicit CVars(TPtr<CVars> other);

    // The key is a name.
    int16_t hash(void* key) override;
    // A variable answers to its own name only, so buckets find it by the name's hash.
    bool keyed() const override { return true; }
    uint32_t keyHash(void* key) override { return TextHash(static_cast<const char*>(key)); }
    void* itemKey(CItem* item) override;

    // Stores the variable at the head of its bucket after removing every variable of its name.
    TPtr<CVar> Variable(TPtr<CVar> var);
    // The variable of that name; empty when there is none.
    TPtr<CVar> Variable(const char* name);
    // Sets the named variable's value (making the variable when there is none) and stores it.
    TPtr<CVar> Variable(const char* name, int32_t number);
    TPtr<CVar> Variable(const char* name, const char* text);
    TPtr<CVar> Variable(const char* name, TPtr<CAtom> value);

private:
    TPtr<CVar> named(const char* name);
};
