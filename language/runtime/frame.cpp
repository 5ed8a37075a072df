#include "language/runtime/frame.h"

#include "base/core/assert.h"
#include "language/runtime/moddesc.h"

aFrame::aFrame(CModDesc* module, aFrame* caller, int16_t level, int16_t proc, aVar* cells)
    : dnLnk(caller), pm(module), ip(proc), lvl(uint8_t(level)) {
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
    dtaSz = uint16_t(entry.dtaSz);
    if (cells) {
        cells_.reset(cells);
    } else if (dtaSz) {
        cells_.reset(new aVar[dtaSz]);
    }
    fp = cells_.get();
    stack_.reset(new aVar[size_t(entry.stkSz) + 1]);
    fr = sp = stack_.get();
}

aFrame::~aFrame() = default;
