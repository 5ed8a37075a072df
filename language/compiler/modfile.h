// The compiled module file (".kob"): a chunk file (CRifList) of form "MOD " (a "PROC" file is
// written but never loaded) holding, by chunk id:
//   NAME  the record |name|cells|base| and a zero byte
//   MPRT  count line, then one imported module name per line (at most kMaxImports)
//   XPRC  count line, then one record |name,paramtype,...|result type|procedure number| each
//   XVAR  count line, then one record |name|type|cell offset| each
//   PRCS  kProcEntrySize-byte procedure entries, entry 0 the module body
//   PCnn  the code of procedure nn (two lower-case hex digits): its instruction words
//   DBUG  kDebugRecordSize-byte debug-name records, record 0 unused
// Text chunks are lines joined by LF and zero-padded; numbers are decimal. Every binary field
// is little-endian and read and written field by field.
//
// aModImage reads such a file back. The file is outside input: every count, name, size, cell
// and import index, jump target and inline length is checked, and a damaged file is refused
// with an error code (errModName, errModTable, errModCode in base/core/errors.h) and a message;
// nothing it holds can make a reader assert or read wild.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/errors.h"
#include "base/core/riff.h"

class CBitset;
class CModDesc;
class aVar;
struct aStep;
struct aCallSite;

constexpr uint32_t kFormModule = RiffID("MOD ");
constexpr uint32_t kFormProc = RiffID("PROC");
constexpr uint32_t kChunkName = RiffID("NAME");
constexpr uint32_t kChunkImports = RiffID("MPRT");
constexpr uint32_t kChunkExports = RiffID("XPRC");
constexpr uint32_t kChunkExportVars = RiffID("XVAR");
constexpr uint32_t kChunkProcs = RiffID("PRCS");
constexpr uint32_t kChunkDebug = RiffID("DBUG");
// "PC" and the procedure number as two lower-case hexadecimal digits.
uint32_t CodeChunkID(int procNr);

constexpr int kMaxImports = 31;
constexpr int kMaxProcs = 256;
// Names and type names of the tables; the loaded entries hold this many characters.
constexpr int kMaxModName = 128;
constexpr uint32_t kProcEntrySize = 20;
constexpr uint32_t kDebugRecordSize = 143;
constexpr int kDebugNameSize = 129;

// Native bindings of a built-in module (stored by the bindings at load time).
using aNative = int32_t (*)(aVar*& sp);
// What a binding answers: 0, kNoReceiver when the cell under its arguments held no object, or
// kWrongClass when it held an object of a class the binding does not serve.
constexpr int32_t kNoReceiver = 1;
constexpr int32_t kWrongClass = 2;
using aTypeCheck = bool (*)(aVar* cell);

// The NAME entry: cells is negative for a built-in module bound to native functions.
struct modName {
    std::string name;
    int16_t size = 0;
    std::string base;
};

struct modImport {
    std::string name;
    CModDesc* modDesc = nullptr;  // the loaded module; the dictionary holds it
};

// name: the procedure's name and its parameter types ("max,#,#"); type: its result type, empty
// for a procedure without a result.
struct modExport {
    std::string name;
    std::string type;
    int32_t procNr = 0;
    aNative native = nullptr;  // a built-in module's binding
};

struct modExportVar {
    int16_t offset = 0;
    std::string name;
    std::string type;
};

// A PRCS entry. The file's 4-byte code and watch-set fields are written 0; in memory their
// pointers stand beside the entry, and so do the interpreter's steps once the module is loaded.
struct modProc {
    int16_t myNam = 0;  // debug names entered before the procedure
    int16_t begLn = 0;
    int16_t endLn = 0;
    int16_t prcSz = 0;  // code words
    int16_t dtaSz = 0;  // variable cells of its frame
    int16_t stkSz = 0;  // deepest evaluation stack
    const uint32_t* code = nullptr;
    CBitset* watch = nullptr;  // the debugger's watched cells, or null
    const aStep* steps = nullptr;
    const uint16_t* stepAt = nullptr;  // the step of each code word
    aCallSite* sites = nullptr;        // the method calls' last look-ups, by code word

    void Encode(uint8_t* out) const;  // kProcEntrySize bytes
    static modProc Decode(const uint8_t* in);
};

// Debug-name kinds. The compiler's expression parsers also name a module by kind 7.
enum anObj : int32_t {
    objCon = 1,
    objVar = 2,
    objGlb = 3,
    objPrm = 4,
    objPrc = 5,
    objFnc = 6,
    objModule = 7,
};

// A DBUG record. val is the 4 bytes at offset 137: a constant's value, or a cell offset (low
// half) and count (high half), or a procedure's own number (low half).
struct dbIdent {
    char name[kDebugNameSize] = {};
    int16_t prc = 0;
    int16_t tipe = 0;
    int32_t kind = 0;
    int32_t val = 0;
    int16_t size = 0;

    int16_t Offset() const { return int16_t(uint16_t(uint32_t(val) & 0xFFFF)); }
    int16_t Count() const { return int16_t(uint16_t(uint32_t(val) >> 16)); }
    void SetOffsetCount(int16_t offset, int16_t count) {
        val = int32_t(uint32_t(uint16_t(offset)) | uint32_t(uint16_t(count)) << 16);
    }
    void Encode(uint8_t* out) const;  // kDebugRecordSize bytes
    static dbIdent Decode(const uint8_t* in);
};

// Writes the interface module of a built-in module to path: its NAME (negative size, the base
// module), its imports and its exported procedures in slot order, and no code. False when the
// file is not written or a name does not fit a record.
bool WriteInterfaceModule(const char* path, const modName& name,
                          const std::vector<std::string>& imports,
                          const std::vector<modExport>& exports);

// A compiled module read back and checked. Chunks that are absent leave their table empty and
// their flag false; a present chunk that is damaged refuses the whole file.
class aModImage {
public:
    aModImage() = default;
    aModImage(const aModImage&) = delete;
    aModImage& operator=(const aModImage&) = delete;
    aModImage(aModImage&&) = default;
    aModImage& operator=(aModImage&&) = default;

    // Decodes the chunks of a file already loaded as form "MOD ". False with Error() and
    // Message() on a damaged file; the tables are then empty.
    bool Read(CRifList& rif);
    // A copy with the same tables, each procedure's code in the copy's own words: an image
    // read and checked once loads again without its file.
    aModImage Copy() const;
    uint32_t Error() const { return error_; }
    const std::string& Message() const { return message_; }

    bool IsBuiltIn() const { return name.size < 0; }
    // Procedure n has a code chunk (a missing chunk leaves its entry's code null).
    bool HasCode(int n) const { return n >= 0 && n < int(procs.size()) && procs[n].code; }

    modName name;
    bool hasImports = false;
    bool hasExports = false;
    bool hasExportVars = false;
    bool hasProcs = false;
    bool hasDebug = false;
    std::vector<modImport> imports;
    std::vector<modExport> exports;
    std::vector<modExportVar> exportVars;
    std::vector<modProc> procs;
    // The decoded words of each procedure; procs[n].code points into code[n].
    std::vector<std::vector<uint32_t>> code;
    // Records 0 to n as stored.
    std::vector<dbIdent> debugNames;

private:
    bool refuse(uint32_t code, std::string message);
    bool readName(CRifList& rif);
    bool readImports(CRifList& rif);
    bool readExports(CRifList& rif);
    bool readExportVars(CRifList& rif);
    bool readProcs(CRifList& rif);
    bool readCode(CRifList& rif);
    bool readDebug(CRifList& rif);
    bool checkCode(int n);
    bool checkInstruction(int n, int pos, const std::vector<bool>& starts);

    uint32_t error_ = 0;
    std::string message_;
    // The most variable cells of any procedure: bounds cells of enclosing procedures.
    int16_t widest_ = 0;
};
