// The chunk writers of the compiled module file. Code chunks go after the cursor as each
// procedure is finished; the NAME chunk then goes to the head, the tables after it in the order
// MPRT, XPRC, XVAR, PRCS, and DBUG to the tail.
#include <cstdio>

#include "base/core/block.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "language/compiler/compiler.h"

namespace {

void putWord(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The text of the record |field1|field2|field3|.
std::string record(const std::string& first, const std::string& second, const std::string& third) {
    TPtr<CRecord> fields = new CRecord("|||");
    const bool made = fields->PutField(1, first.c_str()) && fields->PutField(2, second.c_str()) &&
                      fields->PutField(3, third.c_str());
    // Compiled names are identifiers and type names: a record always holds them.
    TL_ASSERT_AS(made, "record");
    return fields->GetDelimStr();
}

std::string number(const anExportInfo& info) { return std::to_string(info.number); }

}  // namespace

void aCompiler::shipCode(int procNr) {
    TL_ASSERT_AS(procNr >= 0 && procNr < 0x0100, "procNr < 0x0100");
    std::vector<uint8_t> bytes(size_t(codeCount) * 4);
    for (int w = 0; w < codeCount; ++w) putWord(bytes.data() + 4 * w, procBlk[size_t(w)]);
    rif->InsertChunk(CodeChunkID(procNr), uint32_t(bytes.size()),
                     reinterpret_cast<const char*>(bytes.data()), atAfter);
}

void aCompiler::shipName() {
    const std::string name = record(header.name, std::to_string(header.size), header.base);
    rif->InsertChunk(kChunkName, uint32_t(name.size() + 1), name.c_str(), atHead);
}

void aCompiler::sideFile(const char* name, CStrList& lines) {
    // The lists copy source names into the current directory: only when compiling is traced.
    if (SysLog::Wanted('K')) lines.Save(name);
}

void aCompiler::shipList(uint32_t id, CStrList& lines) {
    TPtr<CBlock> block = new CBlock;
    const bool made = lines.ToBlock(block);
    TL_ASSERT_AS(made, "block");
    rif->InsertChunk(id, block->GetSize(), block->Lock(), atAfter);
    block->Unlock();
}

void aCompiler::shipImports() {
    sideFile("imports.lst", *impList);
    if (impList->IsEmpty()) return;
    if (impList->Number() > kMaxImports) error("Too many imported modules");
    TPtr<CStrList> lines = new CStrList(impList);
    lines->StrInsert(std::to_string(lines->Number()).c_str(), atHead);
    shipList(kChunkImports, *lines);
}

void aCompiler::shipExports() {
    sideFile("exports.lst", *expList);
    if (expList->IsEmpty()) return;
    TPtr<CStrList> procs = new CStrList;
    TPtr<CStrList> vars = new CStrList;
    for (int32_t i = 1; i <= expList->Number(); ++i) {
        const std::string name = expList->StrItem(i);
        anExportInfo info;
        if (!exportInfo(i, name.c_str(), info)) continue;
        if (info.kind == objPrc || info.kind == objFnc) {
            std::string signature = Trimmed(name.c_str());
            for (const std::string& type : info.paramTypes) {
                if (type.empty()) error("Unrecognized type in public proc parameter");
                signature += "," + type;
            }
            TL_ASSERT_AS(signature.size() < sizeString, "name");
            // A procedure without a result has no type name: the field stays empty.
            const std::string line = record(signature, info.typeName, number(info));
            procs->StrInsert(line.c_str(), atTail);
        } else if (info.kind == objVar) {
            const std::string line = record(Trimmed(name.c_str()), info.typeName, number(info));
            vars->StrInsert(line.c_str(), atTail);
        }
    }
    for (const auto& [id, lines] : {std::pair{kChunkExports, procs}, {kChunkExportVars, vars}}) {
        if (lines->IsEmpty()) continue;
        lines->StrInsert(std::to_string(lines->Number()).c_str(), atHead);
        shipList(id, *lines);
    }
}

void aCompiler::shipProcs() {
    // An empty unit has no procedures: nothing is written.
    if (lastProc < 0) return;
    const size_t count = size_t(lastProc + 1);
    std::vector<uint8_t> bytes(count * kProcEntrySize);
    for (size_t n = 0; n < count; ++n) procTable[n].Encode(bytes.data() + n * kProcEntrySize);
    rif->InsertChunk(kChunkProcs, uint32_t(bytes.size()),
                     reinterpret_cast<const char*>(bytes.data()), atAfter);
}

void aCompiler::shipNames() {
    if (!debug) return;
    const size_t count = size_t(nameCount) + 1;
    std::vector<uint8_t> bytes(count * kDebugRecordSize);
    for (size_t n = 0; n < count && n < debugNames.size(); ++n) {
        debugNames[n].Encode(bytes.data() + n * kDebugRecordSize);
    }
    rif->InsertChunk(kChunkDebug, uint32_t(bytes.size()),
                     reinterpret_cast<const char*>(bytes.data()), atTail);
}
