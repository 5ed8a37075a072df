/*
 * Finds or creates globals by hashing an upper-cased name to a bucket, and numbers a module's
 * imports by their place in a list.
 */
#include "language/runtime/globals.h"

#include <cstring>
#include <string>

#include "base/core/strings.h"

// ---- CGlobal ----

CGlobal::CGlobal(const char* key) : CStrItem(key) { SetTypeCode(kType); }

bool CGlobal::match(void* key) {
    return key && std::strcmp(GetStringPtr(), static_cast<const char*>(key)) == 0;
}

void CGlobal::Empty() {
    // The value goes first: its type word may point to the descriptor that module keeps alive.
    value.Release();
    module = nullptr;
}

// ---- CGlobals ----

CGlobals::CGlobals(int16_t size) : CTextHshList(size, CGlobal::kType) { SetTypeCode(kType); }

CGlobal* CGlobals::Entry(const char* name) {
    std::string key = name ? name : "";
    // Only the copy is upper-cased, so "count" and "Count" both hash and compare as "COUNT"; a
    // null name becomes the empty key.
    CapStr(key.data());
    TPtr<CList> bucket = List(key.data());
    if (bucket->FindFirst(key.data())) return tlCast<CGlobal>(bucket->Item()).Ptr();
    TPtr<CGlobal> global = new CGlobal(key.c_str());
    bucket->Insert(global, atTail);
    return global.Ptr();
}

void CGlobals::Untype(uintptr_t typ) {
    for (int16_t i = 0; i < Size(); ++i) {
        TPtr<CList> bucket = GetList(i);
        if (!bucket) continue;
        for (TPtr<CItem> item = bucket->GetHeadItem(); item; item = item->NextSibItem()) {
            aVar& value = tlCast<CGlobal>(item)->value;
            // The item stays linked, so the walk can go on and pointers from Entry stay valid.
            if (value.typ == typ) value.Release();
        }
    }
}

// ---- CImpList ----

CImpList::CImpList() { SetTypeCode(kType); }

int32_t CImpList::ImpInsert(const char* name) {
    TL_ASSERT_AS(name, "name");
    const std::string trimmed = Trimmed(name);
    TL_ASSERT_AS(!trimmed.empty(), "name");
    if (!FindFirstString(trimmed.c_str(), true, mpLine)) StrInsert(trimmed.c_str(), atTail);
    // Where reads the current line, left by the search or the insert: with A and B listed, " b "
    // gives 2.
    return Where();
}
