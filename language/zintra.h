// zintra: the Zintra language library. Its public interface, in the order of the pipeline:
// the instruction set, the compiler's emitter and module writers, the compiled module file and
// its dumper, and the runtime's value cells, frames and tables.
#pragma once

#include "language/compiler/bitset.h"
#include "language/compiler/compiler.h"
#include "language/compiler/dezintra.h"
#include "language/compiler/modfile.h"
#include "language/compiler/opcodes.h"
#include "language/runtime/cells.h"
#include "language/runtime/frame.h"
#include "language/runtime/globals.h"
#include "language/runtime/moddesc.h"
#include "language/runtime/typecodes.h"
