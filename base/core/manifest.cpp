/*
 * Stamps new manifests with their own type code.
 */
#include "base/core/manifest.h"

// Base constructors run first, so this code stands.
CManifest::CManifest() { SetTypeCode(kType); }
