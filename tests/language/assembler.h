// Modules assembled by hand for the runtime's tests: the instructions go through the
// compiler's own emitter and chunk writers and the module is saved as NAME.kob into a folder,
// where the loader finds it. Procedure 0 is the module's body.
#pragma once
#include <string>
#include <vector>

#include "base/core/riff.h"
#include "tests/language/moduletest.h"

namespace zintratest {

class aModule {
public:
    // cells: the module's variables (the NAME size); negative for a built-in module.
    explicit aModule(const char* name, int16_t cells = 0, const char* base = "")
        : rif_(new CRifList(kFormModule)) {
        c.rif = rif_.Ptr();
        c.header = modName{name, cells, base};
    }

    void Import(const char* name) { c.impList->ImpInsert(name); }
    // An exported procedure: its name, number, result type ("" none) and parameter types.
    void Export(const char* name, int16_t nr, const char* type = "",
                std::vector<std::string> params = {}) {
        c.expList->StrInsert(name, atTail);
        c.symbols[name] = anExportInfo{*type ? objFnc : objPrc, nr, type, params};
    }

    // The code of procedure nr, cells its variable cells.
    void Begin(int16_t nr) {
        c.begin(nr, 1);
        c.debug = true;
    }
    void Finish(int16_t nr, int16_t cells = 0) {
        c.finish(nr, cells, 1);
        c.debug = false;
    }
    // One instruction; a text for the text instructions.
    void Op(uint8_t op, int16_t lvl = 0, int32_t a = 0) {
        if (op == opLit) {
            c.emit(op, lvl, 0, a);
        } else {
            c.emit(op, lvl, int16_t(a));
        }
    }
    void Text(uint8_t op, int16_t lvl, const char* text, int16_t count = 0) {
        c.text(op, lvl, text, count);
    }
    // A new source line: the next instruction gets a lin.
    void Line(int16_t n) { c.line(n); }
    // Where the next instruction goes, and a jump there.
    int16_t Here() const { return c.codeCount; }
    void Patch(int16_t at, int16_t target) { c.patch(at, target); }
    // Raises the stack size of the procedure finished last (the method calls the emitter does
    // not count).
    void Stack(int16_t nr, int16_t size) { c.procTable[size_t(nr)].stkSz = size; }

    // Writes the tables and saves the file; true when it is written.
    bool Save(const std::string& folder) {
        c.shipName();
        c.shipImports();
        c.shipExports();
        if (c.lastProc >= 0) c.shipProcs();
        std::string key = c.header.name;
        for (char& ch : key) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return rif_->Save((folder + "/" + key + ".kob").c_str());
    }

    testCompiler c;

private:
    TPtr<CRifList> rif_;
};

}  // namespace zintratest
