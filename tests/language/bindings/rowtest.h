// The tables of the row tests: each case calls one row of a registered module on a stack of
// cells made by hand, and says what the call answered and left.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>

#include "language/runtime/registry.h"
#include "tests/language/bindings/cellstack.h"

namespace zintratest {

// A row that must run: what it pushes, and what else it left.
struct aRowCase {
    const char* name;
    const char* module;
    // The row by its export, "ReadChar,?".
    const char* row;
    // Pushed under the arguments: the receiver, or for a static row what lies under its call;
    // null for a constructor.
    CAtom* receiver;
    std::function<void(aCellStack&)> arguments;
    const char* pushed;
    // What else the call left, looked at after it: the popped cells, the receiver.
    std::function<void(aCellStack&)> after = nullptr;
    // Cells a static row leaves under its result: what lay under its arguments.
    int under = 0;
};

// How the cases of a table stand on their stack: alone, or over a text cell that each call must
// leave as it was, its receiver keeping the references it had.
enum class aRowStack { Bare, OverMark };

// The row of a registered module by its export; one without a binding, and a failure, when the
// module has none.
inline const aSlot& ExportedRow(const char* module, const char* exported) {
    static const aSlot none{};
    const aSlot* row = aCellStack::Exported(module, exported);
    EXPECT_NE(row, nullptr) << module << " " << exported;
    return row ? *row : none;
}

inline void RunRows(std::span<const aRowCase> rows, aRowStack stacked = aRowStack::Bare) {
    const bool marked = stacked == aRowStack::OverMark;
    for (const aRowCase& r : rows) {
        SCOPED_TRACE(r.name);
        const aSlot* row = aCellStack::Exported(r.module, r.row);
        ASSERT_NE(row, nullptr) << r.module << " " << r.row;
        const uint32_t references = marked && r.receiver ? r.receiver->RefCount() : 0;
        aCellStack stack;
        if (marked) stack.Text("under");
        if (r.receiver) stack.Object(r.receiver);
        r.arguments(stack);
        EXPECT_EQ(stack.Call(*row), 0);
        EXPECT_EQ(stack.Pushed((marked ? 1 : 0) + r.under), r.pushed);
        if (r.after) r.after(stack);
        if (marked) {
            EXPECT_EQ(stack.cells[1].typ, uintptr_t(tStr));
            EXPECT_STREQ(stack.cells[1].Str(), "under");
            if (r.receiver) {
                EXPECT_EQ(r.receiver->RefCount(), references);
            }
        }
        while (stack.Depth() > 0) (stack.sp--)->Release();
    }
}

// A value or state that would stop the process at a member's assertion, or a class test of the
// classes that share a type code: what the row answers instead, over a text cell it must leave.
struct aFaultRow {
    const char* name;
    const char* module;
    // The row called; null to run the type check below on the top cell instead.
    const char* row;
    CAtom* self;
    std::function<void(aCellStack&)> arguments;
    int32_t answer;
    const char* pushed;
    // What holds afterwards, the pushed cell still there; null when the cell says it all.
    std::function<bool(const aCellStack&)> after;
    aTypeCheck check = nullptr;
};

inline void RunFaultRows(std::span<const aFaultRow> rows) {
    for (const aFaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        aCellStack stack;
        stack.Text("under");
        if (row.self) stack.Object(row.self);
        row.arguments(stack);
        if (!row.row) {
            EXPECT_FALSE(row.check(stack.sp));
            EXPECT_STREQ(row.pushed, "refused");
        } else {
            EXPECT_EQ(stack.Call(ExportedRow(row.module, row.row)), row.answer);
            EXPECT_EQ(stack.Pushed(1), row.pushed);
        }
        EXPECT_STREQ(stack.cells[1].Str(), "under");
        EXPECT_TRUE(!row.after || row.after(stack));
        while (stack.Depth() > 1) (stack.sp--)->Release();
    }
}

}  // namespace zintratest
