// CFactory: the process-wide maker of empty objects for stored type codes, through which stored
// lists and received objects are rebuilt. It is created at start-up and read without a lock.
#pragma once
#include "base/core/atom.h"

class CFactory : public CAtom {
public:
    // False when the factory exists already.
    static bool CreateInstance();
    // Null before CreateInstance and after DeleteInstance.
    static CFactory* GetInstance();
    static void DeleteInstance();

    // A new empty object for the code: 3 manifest, 6 and 54 block, 27 hashed list and 33 map
    // of 32 buckets, 28 INI list, 31 list, 38 record, 42 chunk file, 49 string list, 52 tree
    // node. An empty handle for any other code.
    virtual TPtr<CAtom> MakeAtom(int16_t code);
};
