// The checks that the book modules share (internal to the bindings): script values and book
// states that would stop the process at the book store's assertions are refused with the
// member's failure value.
#pragma once
#include "base/book/book.h"
#include "base/book/findlist.h"
#include "language/bindings/binding.h"

namespace binding {

// A local book stops the process when its key index holds an error that an earlier call left
// there (scripts reach the index through GetFile). The call is refused and that error becomes
// the book's, so the script reads it from the book and the book works again.
inline bool BookIndexClear(CBook* book) {
    const TPtr<CRefs> index = book->GetFile();
    if (!index) return true;
    const uint32_t left = index->CAtom::Error();
    if (left == 0) return true;
    index->Error();
    book->SetError(left);
    return false;
}

struct BookReady {
    template <typename... A>
    static bool Ready(CBook* book, const A&...) {
        return BookIndexClear(book);
    }
};
// The descriptor goes into the script's record.
struct BookWithRecord {
    static bool Ready(CBook* book, uint32_t, const TPtr<CRecord>& record) {
        return record && BookIndexClear(book);
    }
};
// Hits go into a find list only.
struct BookKeyWithHits {
    static bool Ready(CBook* book, char, const char*, const TPtr<CList>& hits, bool) {
        return asClass<CFindList>(hits.Ptr()) && BookIndexClear(book);
    }
};
struct BookSearchWithHits {
    static bool Ready(CBook* book, const char*, const char*, bool, const TPtr<CList>& hits) {
        return asClass<CFindList>(hits.Ptr()) && BookIndexClear(book);
    }
};
// A header field has a name.
struct BookFieldNamed {
    static bool Ready(CBook*, const char* name, const char*) { return name[0] != '\0'; }
};

}  // namespace binding
