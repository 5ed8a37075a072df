// Checks shared by the shims of several modules (internal to the bindings). Script values are
// outside input: where a member would stop the process on one, the shim answers the member's
// failure value instead and leaves the objects as they were.
#pragma once
#include "base/core/list.h"

namespace binding {

// Whether the object is an open file, which the file forms read and write (a closed one
// would stop the process at the file's assertion).
bool IsOpenFile(const TPtr<CAtom>& object);

// Whether the list is a plain list, which holds items of any class; every other list holds
// items of its own kind, and a pointer item is of none.
bool TakesAnyItem(const CList& list);

// Whether the list keeps its items by rules of its own: a document node's children are its
// DOM children, which the generic list and tree procedures neither add to nor take from (a
// document would keep pointers to nodes they freed), and whose nodes join no other list.
bool KeepsItsItems(const CList& list);

// Whether the item may join a list of any class: it answers as an item, is no list's item yet
// (a tree node is a root) and no document node.
bool MayJoin(const CItem* item);
// The same for one list, which the item is not.
inline bool MayJoin(const CList& list, const CItem* item) { return item != &list && MayJoin(item); }

// Whether the item may join the list: it may join one, and the list takes it. A tree takes only
// a node other than its own tree's root (which would close a cycle), and of its own class; a
// plain string list takes only string items; other lists, which keep items of their own
// classes, take none this way.
bool Admits(CList& list, CItem* item);

// Whether the place names a list position, as a removal needs: head, before, after or tail.
inline bool IsPlace(AtWhere where) { return where >= atHead && where <= atTail; }

// The file and block forms of any bound class: false for what is no open file, or no object.
template <typename T>
bool ReadFileOf(T& self, TPtr<CAtom> file, bool counted) {
    return IsOpenFile(file) && self.ReadFile(file, counted);
}
template <typename T>
bool WriteFileOf(T& self, TPtr<CAtom> file, bool counted) {
    return IsOpenFile(file) && self.WriteFile(file, counted);
}
template <typename T>
bool ReadRemoteOf(T& self, TPtr<CAtom> file) {
    return IsOpenFile(file) && self.ReadRemote(file);
}
template <typename T>
bool WriteRemoteOf(T& self, TPtr<CAtom> file) {
    return IsOpenFile(file) && self.WriteRemote(file);
}
template <typename T>
bool BlockToOf(T& self, TPtr<CAtom> source) {
    return source && self.BlockTo(source);
}
template <typename T>
bool ToBlockOf(T& self, TPtr<CAtom> target) {
    return target && self.ToBlock(target);
}

}  // namespace binding
