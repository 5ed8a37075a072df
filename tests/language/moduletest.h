// The language tests' fixture: a compiler whose symbol table is a map, and a hand-assembled
// module "Shapes" that uses every instruction, written through the compiler's own emitter and
// chunk writers.
#pragma once
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "language/compiler/compiler.h"

namespace zintratest {

// Hand-assembles the module Shapes for tests, with no source text going through a parser.
// BuildShapes fills the import, export and debug tables, then emits each procedure between begin
// and finish, which leaves its sizes in procTable and ships its code. The table writers run last,
// when each entry is complete. The emitter's counters and buffers are shared, so one procedure
// must be finished before the next begins.
class testCompiler : public aCompiler {
public:
    std::map<std::string, anExportInfo> symbols;

    // Starts procedure nr at a source line.
    void begin(int16_t nr, int16_t line) {
        beginCode();
        // The body, number 0, is begun last, so the maximum keeps lastProc at 3 instead of letting
        // it fall back to 0.
        lastProc = std::max(lastProc, nr);
        procTable[size_t(nr)].begLn = line;
        procTable[size_t(nr)].myNam = nameCount;
    }
    // Finishes procedure nr with its cells and ships its code.
    void finish(int16_t nr, int16_t cells, int16_t line) {
        modProc& entry = procTable[size_t(nr)];
        entry.endLn = line;
        entry.prcSz = codeCount;
        entry.dtaSz = cells;
        entry.stkSz = maxDepth;
        shipCode(nr);
    }
    // A new source line: with debug on its first instruction gets a lin.
    void line(int16_t n) {
        lineNo = n;
        newLine = true;
    }
    // Points the jump at word at to the word target.
    void patch(int16_t at, int16_t target) {
        // Only the operand changes; the opcode and level of the emitted jump survive the decoding
        // and encoding.
        anIR ir = anIR::Decode(procBlk[size_t(at)]);
        ir.a = target;
        procBlk[size_t(at)] = ir.Encode();
    }
    void text(uint8_t op, int16_t lvl, const char* text, int16_t a = 0) {
        // The text reaches emit through strWk, so it must be copied first and must fit there with
        // its terminator.
        std::strcpy(strWk, text);
        emit(op, lvl, a);
    }
    void debugName(const char* name, int16_t prc, int16_t tipe, anObj kind, int32_t val) {
        dbIdent record;
        std::strncpy(record.name, name, sizeof record.name - 1);
        record.prc = prc;
        record.tipe = tipe;
        record.kind = kind;
        record.val = val;
        // Entry 0 is a filler, so in an empty table the first name gets number 1 and nameCount is
        // the number of the last name.
        if (debugNames.empty()) debugNames.resize(1);
        debugNames.push_back(record);
        nameCount = int16_t(debugNames.size() - 1);
    }

protected:
    // The lookup goes by name alone, ignoring the number, and leaves info untouched when the name
    // is unknown.
    bool exportInfo(int32_t, const char* name, anExportInfo& info) override {
        auto found = symbols.find(name);
        if (found == symbols.end()) return false;
        info = found->second;
        return true;
    }
};

// Source lines of the module, for the listing's line instructions.
inline const char* const kShapesSource[] = {
    "module Shapes is Figure",              // 1
    "  import Geometry, Text",              // 2
    "  export area, show, count, Pi",       // 3
    "  con Pi = 3",                         // 4
    "  var count#, ready?",                 // 5
    "  glb Counter#, Screen: Text",         // 6
    "  proc area(w#, h#)#",                 // 7
    "    return w * h",                     // 8
    "  endproc",                            // 9
    "  proc show(s$)",                      // 10
    "    Screen.Print(s)",                  // 11
    "  endproc",                            // 12
    "  proc big#",                          // 13
    "    var r%, t$, g: Geometry",          // 14
    "    r := 3.25; t := \"hello world\"",  // 15
    "    if valid(g) then show(t) endif",   // 16
    "    return area(100000, -5)",          // 17
    "  endproc",                            // 18
    "  count := 0",                         // 19
    "endmodule",                            // 20
};

// The debug record's cell offset and count as one value.
inline int32_t CellVal(int16_t offset, int16_t count) {
    dbIdent record;
    record.SetOffsetCount(offset, count);
    return record.val;
}

// Builds Shapes into the chunk file: procedures 1 to 3, then the body 0, then the tables.
inline void BuildShapes(testCompiler& c, CRifList& rif) {
    c.rif = &rif;
    rif.SetID(kFormModule);
    c.debug = true;
    // The order counts: Geometry becomes import 0 and Text import 1, the numbers that obj, typ and
    // chk carry below.
    c.impList->ImpInsert("Geometry");
    c.impList->ImpInsert("Text");
    for (const char* name : {"area", "show", "count", "Pi"}) c.expList->StrInsert(name, atTail);
    // The second field depends on the kind: the procedure number for area and show, the cell for
    // count, the value for Pi.
    c.symbols["area"] = anExportInfo{objFnc, 1, "#", {"#", "#"}};
    c.symbols["show"] = anExportInfo{objPrc, 2, "", {"$"}};
    c.symbols["count"] = anExportInfo{objVar, 2, "#", {}};
    c.symbols["Pi"] = anExportInfo{objCon, 3, "#", {}};
    c.debugName("Pi", 0, 2, objCon, 3);
    c.debugName("count", 0, 2, objVar, CellVal(2, 1));
    c.debugName("Counter", 0, 2, objGlb, 0);
    c.debugName("area", 1, 2, objFnc, 1);
    c.debugName("w", 1, 2, objPrm, CellVal(-1, 1));

    c.begin(1, 7);  // area(w#, h#)#
    c.line(8);
    // Parameters count back from the last one, so w is cell -1 and h is cell 0.
    c.emit(opLod, 0xFF, -1);
    c.emit(opLod, 0xFF, 0);
    c.emit(opOpi, 0, 4);
    c.emit(opStf, 0, 0);
    c.emit(opOpi, 0, 0);
    c.finish(1, 0, 9);

    c.begin(2, 10);  // show(s$)
    c.line(11);
    c.text(opLdg, 0, "Screen");
    c.emit(opTyp, 1, 1);
    c.emit(opChk, 1, 0);
    c.emit(opLod, 0xFF, 0);
    c.text(opCobj, 1, "Print,$", 1);
    // Print's result is unused and must go, because a return expects an empty evaluation stack.
    c.emit(opDrop, 0, 0);
    c.emit(opOpi, 0, 0);
    c.finish(2, 0, 12);

    c.begin(3, 13);  // big#
    c.line(14);
    c.emit(opVar, 3, 0);
    c.emit(opVar, 4, 1);
    c.emit(opObj, 0, 2);
    c.line(15);
    c.text(opLrel, 0, "3.25");
    c.emit(opSto, 0, 0);
    c.text(opLstr, 0, "hello world");
    c.emit(opSto, 0, 1);
    c.line(16);
    c.emit(opLod, 0, 2);
    c.emit(opVld, 0, 0);
    // The jump's target is not known yet, so its position is kept and patched to just after the
    // pop, which skips show(t) when g is not valid.
    const int16_t skipShow = c.codeCount;
    c.emit(opJpz, 0, 0);
    c.emit(opLod, 0, 1);
    c.emit(opCal, 1, 2);
    c.emit(opPop, 0, 1);
    c.patch(skipShow, c.codeCount);
    c.line(17);
    // 100000 exceeds the int16_t operand, so literals travel in the wider fourth argument.
    c.emit(opLit, 2, 0, 100000);
    c.emit(opLit, 2, 0, -5);
    c.emit(opCal, 1, 1);
    c.emit(opPop, 0, 2);
    c.emit(opLdf, 0, 0);
    c.emit(opFnl, 3, 0);
    c.emit(opFnl, 2, 0);
    c.emit(opStf, 0, 0);
    // This jump goes straight to the final return. The instructions between are never reached and
    // are there only so that the module contains them.
    const int16_t toEnd = c.codeCount;
    c.emit(opJmp, 0, 0);
    c.emit(opLnil, 0, 0);
    c.emit(opLbj, 0, 0);
    c.emit(opNtr, 2, 0);
    c.emit(opCsys, 1, 0x25);
    c.emit(opDrop, 0, 0);
    c.emit(opNix, 0, 0);
    c.patch(toEnd, c.codeCount);
    c.emit(opOpi, 0, 0);
    c.finish(3, 3, 18);

    c.begin(0, 1);  // the module body
    c.line(5);
    // The module's variables sit in cells 2 and 3, hence count's cell 2 in the tables and the 4
    // cells given to finish and the header.
    c.emit(opVar, 2, 2);
    c.emit(opVar, 1, 3);
    c.line(6);
    c.text(opGlb, 2, "Counter");
    c.text(opGob, 1, "Screen");
    c.line(19);
    c.emit(opLit, 2, 0, 0);
    c.emit(opSto, 0, 2);
    c.emit(opLod, 0, 2);
    c.emit(opOps, 0, 0);
    c.text(opStg, 0, "Counter");
    c.emit(opCmod, 0, 0);
    c.emit(opPop, 0, 0);
    c.emit(opOpr, 0, 1);
    c.emit(opOpi, 0, 0);
    c.finish(0, 4, 20);

    c.header = modName{"Shapes", 4, "Figure"};
    c.shipName();
    c.shipImports();
    c.shipExports();
    c.shipProcs();
    c.shipNames();
}

}  // namespace zintratest
