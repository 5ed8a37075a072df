// zintra: the Zintra language library. Its public interface, in the order of the pipeline:
// the vocabulary (symbol codes, the symbol table, the type and class tables), the compiler
// (lexer, emitter, module writers) with its conditional-compilation states, the instruction
// set, the compiled module file and its dumper, and the runtime: value cells, frames, tables,
// the runtime object, the interpreter and COM automation objects; and the debugger's window.
#pragma once

#include "language/compiler/bitset.h"
#include "language/compiler/classes.h"
#include "language/compiler/compiler.h"
#include "language/compiler/conditional.h"
#include "language/compiler/dezintra.h"
#include "language/compiler/ident.h"
#include "language/compiler/modfile.h"
#include "language/compiler/opcodes.h"
#include "language/compiler/symbols.h"
#include "language/runtime/cells.h"
#include "language/runtime/comobject.h"
#include "language/runtime/frame.h"
#include "language/runtime/fusion.h"
#include "language/runtime/globals.h"
#include "language/runtime/interpreter.h"
#include "language/runtime/moddesc.h"
#include "language/runtime/typecodes.h"
#include "language/runtime/zintrel.h"
#include "language/debugger/nittle.h"
