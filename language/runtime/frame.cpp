#include "language/runtime/frame.h"

#include <algorithm>

#include "base/core/assert.h"
#include "language/runtime/moddesc.h"

aFrame::aFrame(CModDesc* module, aFrame* caller, int16_t level, int16_t proc, aVar* cells) {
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

void aFrame::link(CModDesc* module, aFrame* caller, int16_t level, int16_t proc) {
    dnLnk = caller;
    stLnk = nullptr;
    pm = module;
    ip = proc;
    lvl = uint8_t(level);
    savedLvl = 0;
    savedFp = nullptr;
    if (level > 0) {
        for (aFrame* f = caller; f; f = f->stLnk) {
            if (f->lvl + 1 == level) {
                stLnk = f;
                break;
            }
        }
    }
    TL_ASSERT_AS(module && proc >= 0 && proc < int16_t(module->procs.size()), "false");
    const modProc& entry = module->procs[size_t(proc)];
    bod = pc = entry.code;
    end = bod ? bod + entry.prcSz : nullptr;
    dtaSz = procDtaSz = uint16_t(entry.dtaSz);
    stkSz = uint16_t(entry.stkSz);
}

// Only the cells of the procedure the frame ran can hold anything: the rest were cleared when
// the frame last served a larger one.
void aFrame::Clear() {
    const size_t used[2] = {pm ? std::min(cellRoom_, size_t(procDtaSz)) : cellRoom_,
                            pm ? std::min(stackRoom_, size_t(stkSz) + 2) : stackRoom_};
    aVar* const arrays[2] = {cells_.get(), stack_.get()};
    // Booleans and integers own nothing: only their words are cleared.
    for (int n = 0; n < 2; ++n) {
        aVar* cells = arrays[n];
        for (size_t i = 0; i < used[n]; ++i) {
            if (cells[i].typ >= tReal) cells[i].Release();
            cells[i].typ = tUnknown;
            cells[i].val = 0;
        }
    }
}

void aFrame::Reuse(CModDesc* module, aFrame* caller, int16_t level, int16_t proc) {
    link(module, caller, level, proc);
    if (cellRoom_ < dtaSz) {
        cells_.reset(new aVar[dtaSz]);
        cellRoom_ = dtaSz;
    }
    fp = dtaSz ? cells_.get() : nullptr;
    const size_t stack = size_t(module->procs[size_t(proc)].stkSz) + 2;
    if (stackRoom_ < stack) {
        stack_.reset(new aVar[stack]);
        stackRoom_ = stack;
    }
    fr = sp = stack_.get();
}
