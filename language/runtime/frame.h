// aFrame: the activation record of one running procedure. The module's body runs in a frame
// too (the module frame, kept by its descriptor), whose variable cells are the module's
// variables. A frame owns its variable cells and its evaluation stack, also variable cells
// handed to it by its creator.
#pragma once
#include <cstdint>
#include <memory>

#include "language/runtime/cells.h"

class CModDesc;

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

    // Releases what the variable cells and the stack hold, so that the frame can serve another
    // call: Reuse makes it anew, keeping its arrays where they are large enough.
    void Clear();
    void Reuse(CModDesc* pm, aFrame* caller, int16_t level, int16_t proc);

    aFrame* dnLnk = nullptr;  // the calling frame
    aFrame* stLnk = nullptr;  // the frame of the enclosing static level
    CModDesc* pm = nullptr;
    int16_t ip = 0;  // procedure number
    uint8_t lvl = 0;
    const uint32_t* bod = nullptr;  // first instruction word
    const uint32_t* end = nullptr;  // bod + prcSz
    const uint32_t* pc = nullptr;
    aVar* sp = nullptr;  // top of the evaluation stack
    aVar* fp = nullptr;  // variable cells (while calling a module, that module's)
    aVar* fr = nullptr;  // base of the evaluation stack
    uint16_t dtaSz = 0;
    // The procedure's own cell and stack counts, kept here for the call path.
    uint16_t procDtaSz = 0;
    uint16_t stkSz = 0;
    uint16_t savedLvl = 0;
    aVar* savedFp = nullptr;

private:
    void link(CModDesc* pm, aFrame* caller, int16_t level, int16_t proc);

    std::unique_ptr<aVar[]> cells_;
    std::unique_ptr<aVar[]> stack_;
    size_t cellRoom_ = 0;
    size_t stackRoom_ = 0;
};
