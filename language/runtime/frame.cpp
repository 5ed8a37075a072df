#include "language/runtime/frame.h"

#include "base/core/assert.h"
#include "language/runtime/moddesc.h"

aFrame::aFrame(CModDesc* module, aFrame* caller, int16_t level, int16_t proc, aVar* cells) {
    TL_ASSERT_AS(module && proc >= 0 && size_t(proc) < module->procs.size(), "false");
    link(module, caller, level, proc);
    if (cells) {
        cells_.reset(cells);
        cellRoom_ = dtaSz;
    } else if (dtaSz) {
        cells_.reset(new aVar[dtaSz]);
        cellRoom_ = dtaSz;
    }
    fp = cells_.get();
    // Cell 0, the evaluation stack, and a spare cell: a native binding pushes its result before
    // the interpreter checks the stack's height.
    stackRoom_ = size_t(module->procs[size_t(proc)].stkSz) + 2;
    stack_.reset(new aVar[stackRoom_]);
    fr = sp = stack_.get();
}

aFrame::~aFrame() = default;

void aFrame::grow() {
    if (cellRoom_ < dtaSz) {
        cells_.reset(new aVar[dtaSz]);
        cellRoom_ = dtaSz;
    }
    const size_t stack = size_t(stkSz) + 2;
    if (stackRoom_ < stack) {
        stack_.reset(new aVar[stack]);
        stackRoom_ = stack;
    }
}
