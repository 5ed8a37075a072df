// CComm: the network endpoint. For now only what the process globals hold of it.
#pragma once
#include "base/core/atom.h"

class CComm : public CAtom {
    TL_TYPE(Comm, CAtom)
public:
    CComm() { SetTypeCode(kType); }
};
