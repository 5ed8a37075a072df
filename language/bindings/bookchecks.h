// The shims that the book modules share (internal to the bindings): script values and book
// states that would stop the process at the book store's assertions are refused with the
// member's failure value. They call the book's virtual members, so one shim serves the rows of
// every book class.
#pragma once
#include <utility>

#include "base/book/book.h"
#include "base/book/findlist.h"
#include "language/bindings/binding.h"

namespace binding {

// A local book stops the process when its key index holds an error that an earlier call left
// there (scripts reach the index through GetFile). The call is refused and that error becomes
// the book's, so the script reads it from the book and the book works again.
inline bool BookIndexClear(CBook& book) {
    const TPtr<CRefs> index = book.GetFile();
    if (!index) return true;
    const uint32_t left = index->CAtom::Error();
    if (left == 0) return true;
    index->Error();
    book.SetError(left);
    return false;
}

inline bool BookUpdateInfo(CBook& book) { return BookIndexClear(book) && book.UpdateInfo(); }
inline bool BookCreate(CBook& book, int32_t nrParts, int32_t nrRefs, int32_t nrHash, int32_t szKey,
                       int32_t nrKeys) {
    return BookIndexClear(book) && book.Create(nrParts, nrRefs, nrHash, szKey, nrKeys);
}
inline bool BookOpen(CBook& book) { return BookIndexClear(book) && book.Open(); }
inline bool BookClose(CBook& book) { return BookIndexClear(book) && book.Close(); }
inline bool BookLock(CBook& book, TPtr<CRef> ref, AWaitKind wait) {
    return BookIndexClear(book) && book.Lock(std::move(ref), wait);
}
inline bool BookUnlock(CBook& book, TPtr<CRef> ref) {
    return BookIndexClear(book) && book.Unlock(std::move(ref));
}
// The descriptor goes into the script's record.
inline bool BookGetDesc(CBook& book, uint32_t location, TPtr<CRecord> record) {
    return record && BookIndexClear(book) && book.GetDesc(location, std::move(record));
}

inline bool BookMakeKey(CBook& book, aKindText kind, const char* key, TPtr<CRef> node, bool cut) {
    return BookIndexClear(book) && book.MakeBookKey(kind, key, std::move(node), cut);
}
inline bool BookIfKey(CBook& book, aKindText kind, const char* key, bool cut) {
    return BookIndexClear(book) && book.IfBookKey(kind, key, cut);
}
// Hits go into a find list only.
inline bool BookFindKey(CBook& book, aKindText kind, const char* key, TPtr<CList> hits, bool cut) {
    return asClass<CFindList>(hits.Ptr()) && BookIndexClear(book) &&
           book.FindBookKey(kind, key, std::move(hits), cut);
}
inline bool BookDeleteKey(CBook& book, aKindText kind, const char* key, TPtr<CRef> node, bool cut) {
    return BookIndexClear(book) && book.DeleteBookKey(kind, key, std::move(node), cut);
}
inline bool BookHasTargets(CBook& book, aKindText kind, const char* key, bool cut) {
    return BookIndexClear(book) && book.HasTargets(kind, key, cut);
}
inline bool BookRenameNode(CBook& book, const char* oldName, const char* newName, bool cut) {
    return BookIndexClear(book) && book.RenameNode(oldName, newName, cut);
}
inline bool BookSearch(CBook& book, const char* domain, const char* expression, bool text,
                       TPtr<CList> hits) {
    return asClass<CFindList>(hits.Ptr()) && BookIndexClear(book) &&
           book.Search(domain, expression, text, std::move(hits));
}

inline TPtr<CAtom> BookReadPart(CBook& book, TPtr<CRef> node, int16_t part, const char* fileName) {
    if (!BookIndexClear(book)) return TPtr<CAtom>();
    return book.ReadPart(std::move(node), part, fileName);
}
inline bool BookWritePart(CBook& book, TPtr<CRef> node, int16_t part, TPtr<CAtom> object,
                          const char* fileName) {
    return BookIndexClear(book) &&
           book.WritePart(std::move(node), part, std::move(object), fileName);
}
inline bool BookCreateNode(CBook& book, TPtr<CRef> ref, TPtr<CAtom> manifest, TPtr<CAtom> content,
                           const char* fileName) {
    return BookIndexClear(book) &&
           book.CreateNode(std::move(ref), std::move(manifest), std::move(content), fileName);
}
inline TPtr<CAtom> BookGetManifest(CBook& book, TPtr<CRef> node) {
    if (!BookIndexClear(book)) return TPtr<CAtom>();
    return book.GetManifest(std::move(node));
}
inline TPtr<CAtom> BookGetContent(CBook& book, TPtr<CRef> node) {
    if (!BookIndexClear(book)) return TPtr<CAtom>();
    return book.GetContent(std::move(node));
}

}  // namespace binding
