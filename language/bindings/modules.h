// The tables of the bound classes (internal to the bindings and the registry).
#pragma once
#include "language/runtime/registry.h"

extern const aTable kAtomTable;
