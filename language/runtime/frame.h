// aFrame: the activation record of one running procedure. The module's body runs in a frame
// too (the module frame, kept by its descriptor), whose variable cells are the module's
// variables. A frame owns its variable cells and its evaluation stack, also variable cells
// handed to it by its creator.
#pragma once
#include <cstdint>
#include <memory>

#include "base/core/assert.h"
#include "language/runtime/cells.h"
#include "language/runtime/moddesc.h"

class aFrame {
public:
    // All links and arrays null.
    aFrame() = default;
    // A frame of procedure proc of module pm, called from caller at static level level. Its
    // static link is the nearest frame of level - 1 on the caller's static chain (none for
    // level 0 or below). It takes over cells when given; otherwise it makes the procedure's
    // dtaSz variable cells. The evaluation stack has stkSz + 1 cells, cell 0 the result.
    // proc must be one of the module's procedures.
    aFrame(CModDesc* pm, aFrame* caller, int16_t level, int16_t proc, aVar* cells = nullptr);
    aFrame(const aFrame&) = delete;
    aFrame& operator=(const aFrame&) = delete;
    virtual ~aFrame();

    // Releases what the variable cells and the result cell hold, so that the frame can serve
    // another call: Reuse makes it anew, keeping its arrays where they are large enough. A call
    // ends with its stack empty (the return checks it), and every pop clears the cell it pops,
    // so the stack holds nothing else. Both run on every call, so they are inline and allocate
    // only when a larger procedure comes.
    [[gnu::always_inline]] void Clear() {
        if (!pm) return;
        // Only the cells of the procedure the frame ran can hold anything: the rest were
        // cleared when the frame last served a larger one.
        clearCells(cells_.get(), procDtaSz);
        clearCells(stack_.get(), 1);
    }
    [[gnu::always_inline]] void Reuse(CModDesc* module, aFrame* caller, int16_t level,
                                      int16_t proc) {
        link(module, caller, level, proc);
        if (cellRoom_ < dtaSz || stackRoom_ < size_t(stkSz) + 2) grow();
        fp = dtaSz ? cells_.get() : nullptr;
        fr = sp = stack_.get();
    }

    aFrame* dnLnk = nullptr;  // the calling frame
    aFrame* stLnk = nullptr;  // the frame of the enclosing static level
    CModDesc* pm = nullptr;
    int16_t ip = 0;  // procedure number
    uint8_t lvl = 0;
    const uint32_t* bod = nullptr;  // first instruction word
    const uint32_t* end = nullptr;  // bod + prcSz
    const uint32_t* pc = nullptr;
    const aStep* steps = nullptr;      // the procedure's steps
    const uint16_t* stepAt = nullptr;  // the step of each word from bod
    const aStep* back = nullptr;       // the step the code goes on at when the frame's call returns
    aCallSite* sites = nullptr;        // the procedure's method call sites, by code word
    aVar* sp = nullptr;                // top of the evaluation stack
    aVar* fp = nullptr;                // variable cells (while calling a module, that module's)
    aVar* fr = nullptr;                // base of the evaluation stack
    uint16_t dtaSz = 0;
    // The procedure's own cell and stack counts, kept here for the call path.
    uint16_t procDtaSz = 0;
    uint16_t stkSz = 0;
    uint16_t savedLvl = 0;
    aVar* savedFp = nullptr;

private:
    [[gnu::always_inline]] void link(CModDesc* module, aFrame* caller, int16_t level,
                                     int16_t proc) {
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
        const modProc& entry = module->procs[size_t(proc)];
        bod = pc = entry.code;
        end = bod ? bod + entry.prcSz : nullptr;
        steps = entry.steps;
        stepAt = entry.stepAt;
        sites = entry.sites;
        dtaSz = procDtaSz = uint16_t(entry.dtaSz);
        stkSz = uint16_t(entry.stkSz);
    }
    // Larger arrays for the procedure just linked.
    void grow();
    // Booleans and integers own nothing: only their words are cleared.
    [[gnu::always_inline]] static void clearCells(aVar* cells, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (cells[i].typ >= tReal) cells[i].Release();
            cells[i].typ = tUnknown;
            cells[i].val = 0;
        }
    }

    std::unique_ptr<aVar[]> cells_;
    std::unique_ptr<aVar[]> stack_;
    size_t cellRoom_ = 0;
    size_t stackRoom_ = 0;
};
