// CFactory: the process-wide maker of empty objects for stored type codes, through which stored
// lists and received objects are rebuilt. It is created at start-up and read without a lock.
//
// The core makes its own kinds; a folder above it adds the kinds it owns with AddKind while the
// library loads (the book store adds the manifest: base/book/bookkinds.cpp), so every factory,
// made before or after, makes them from the first call on.
#pragma once
#include "base/core/atom.h"

class CFactory : public CAtom {
public:
    // A new empty object of one kind.
    using Maker = TPtr<CAtom> (*)();

    // False when the factory exists already.
    static bool CreateInstance();
    // Null before CreateInstance and after DeleteInstance.
    static CFactory* GetInstance();
    static void DeleteInstance();

    // Teaches every factory of the process one more code. Only while the library loads, before
    // any thread and any MakeAtom: the added kinds are read without a lock. A code is added
    // once, and never one of the core's own (MakeAtom would go on making the core's).
    static void AddKind(int16_t code, Maker maker);

    // A new empty object for the code: 6 and 54 block, 27 hashed list and 33 map of 32 buckets,
    // 28 INI list, 31 list, 38 record, 42 chunk file, 49 string list, 52 tree node, and the
    // added kinds (3 manifest). An empty handle for any other code.
    virtual TPtr<CAtom> MakeAtom(int16_t code);
};
