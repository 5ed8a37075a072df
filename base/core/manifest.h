// CManifest: a book's topic manifest, an INI list of its own class so that stored lists and
// received messages bring it back as a manifest.
#pragma once
#include "base/core/inilist.h"

class CManifest : public CIniList {
    TL_TYPE(Manifest, CIniList)
public:
    CManifest();
};
