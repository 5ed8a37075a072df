// A stack of cells made by hand, for calling bindings directly: cell 0 stands for what lies
// under a call's operands. Used where a script cannot set up what a call needs (a block other
// code locked, a token it issued) or to watch the calling convention itself.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/core/atom.h"
#include "language/runtime/cells.h"
#include "language/runtime/registry.h"

namespace zintratest {

class aCellStack {
public:
    aCellStack() { sp = cells; }
    aCellStack(const aCellStack&) = delete;
    aCellStack& operator=(const aCellStack&) = delete;

    aCellStack& Int(int32_t value) {
        (++sp)->SetInt(value);
        return *this;
    }
    aCellStack& Text(const char* text) {
        (++sp)->SetStr(text);
        return *this;
    }
    // An object cell holding one reference, as a script's cell does; nil without an object.
    aCellStack& Object(CAtom* object) {
        ++sp;
        if (object) object->RegRef();
        sp->typ = tCom;
        sp->val = reinterpret_cast<uintptr_t>(object);
        return *this;
    }

    // What the binding answers: 0, kNoReceiver or kWrongClass (-1 for no binding).
    int32_t Call(const aSlot& slot) { return slot.native ? slot.native(sp) : -1; }
    // The same for slot n (1-based) of a registered module.
    int32_t Call(const char* module, int n) { return Call(row(module, n)); }
    // Calls slot n, expecting it to run; its result, when there is one, is the top cell.
    aCellStack& Run(const char* module, int n) {
        EXPECT_EQ(Call(module, n), 0);
        return *this;
    }

    // The row of a registered module that scripts call by the export, "ReadChar,?".
    static const aSlot* Exported(const char* module, const std::string& exported) {
        const aBuiltIn* found = FindBuiltIn(module);
        if (!found || !found->table) return nullptr;
        for (int16_t k = 0; k < found->table->count; ++k) {
            if (found->table->slots[k].Export() == exported) return &found->table->slots[k];
        }
        return nullptr;
    }

    // The integer on top, taken off.
    int32_t Result() {
        const int32_t value = sp->Int();
        sp->Release();
        --sp;
        return value;
    }
    // The object on top, taken off: the caller holds the reference the cell held.
    template <typename T>
    TPtr<T> Take() {
        EXPECT_TRUE(sp->HoldsAtom());
        TPtr<T> object(dynamic_cast<T*>(reinterpret_cast<CAtom*>(sp->val)));
        sp->Release();
        --sp;
        return object;
    }
    // The object on top, not taken off; null for anything else.
    CAtom* Top() const { return sp->HoldsAtom() ? reinterpret_cast<CAtom*>(sp->val) : nullptr; }
    int Depth() const { return int(sp - cells); }
    // What the call left above the cell under its operands: nothing, or one cell as its type
    // and value.
    std::string Pushed(int under = 0) const {
        if (Depth() == under) return "none";
        if (Depth() != under + 1) return "depth " + std::to_string(Depth() - under);
        const aVar& cell = *sp;
        switch (cell.typ) {
            case tBool: return "bool " + std::to_string(cell.Int());
            case tInt: return "int " + std::to_string(cell.Int());
            case tReal: return "real " + std::to_string(cell.Real());
            case tStr: return cell.val ? "text '" + std::string(cell.Str()) + "'" : "text null";
            case tCom: return cell.val ? "object" : "nil";
            default: return "typ " + std::to_string(cell.typ);
        }
    }

    aVar cells[20];
    aVar* sp;

private:
    static const aSlot& row(const char* module, int n) {
        static const aSlot none{};
        const aBuiltIn* found = FindBuiltIn(module);
        EXPECT_TRUE(found && found->table);
        return found && found->table ? found->table->slots[n - 1] : none;
    }
};

}  // namespace zintratest
