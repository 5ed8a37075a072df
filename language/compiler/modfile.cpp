/*
 * Turns the chunks of a module file into a checked in-memory image, and writes the smaller files
 * that carry just a module's name, imports and exported procedures. Reading runs in a fixed order,
 * since later steps test their values against tables filled by earlier ones: code against imports
 * and procedures, exports against the procedure count. The first value that does not fit empties
 * the image and leaves an error code and message in it. Procedure entries point into code words
 * owned by the same image, so copying one means redirecting those pointers.
 */
#include "language/compiler/modfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core/record.h"
#include "language/compiler/ident.h"
#include "language/compiler/opcodes.h"

namespace {

// Puts the low byte first whatever the machine's own byte order or alignment: the bytes 34 12
// (hexadecimal) give 0x1234.
int16_t get16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
int32_t get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}
void put16(uint8_t* p, int16_t v) {
    p[0] = uint8_t(uint16_t(v));
    p[1] = uint8_t(uint16_t(v) >> 8);
}
void put32(uint8_t* p, int32_t v) {
    // Byte i takes bits 8*i and up, which is the order get32 reads back.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// A chunk's bytes while the view lives; empty for an absent or empty chunk.
class chunkBytes {
public:
    // Data() stays null when there is no chunk, and the readers take that as "part absent"; the
    // size is asked for just when there are bytes to read.
    explicit chunkBytes(TPtr<CChunk> chunk) : chunk_(std::move(chunk)) {
        if (chunk_) data_ = reinterpret_cast<const uint8_t*>(chunk_->Lock());
        if (data_) size_ = chunk_->GetSize();
    }
    // Balances the constructor's Lock. A copied view would unlock the same chunk a second time,
    // hence the deleted copy operations.
    ~chunkBytes() {
        if (chunk_) chunk_->Unlock();
    }
    chunkBytes(const chunkBytes&) = delete;
    chunkBytes& operator=(const chunkBytes&) = delete;

    const uint8_t* Data() const { return data_; }
    uint32_t Size() const { return size_; }

private:
    TPtr<CChunk> chunk_;
    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

// The lines of a text chunk as the chunk line reader sees them: ended by LF, CR, CR LF, LF CR,
// a zero byte (which ends the text) or the end of the data.
std::vector<std::string> textLines(const chunkBytes& bytes) {
    std::vector<std::string> lines;
    const uint8_t* p = bytes.Data();
    uint32_t at = 0;
    const uint32_t size = bytes.Size();
    // A break at the very end adds no empty last line, so "2\nA\nB\n" gives three lines. Two equal
    // break characters in a row do give an empty line between them, which the callers' line counts
    // then include.
    while (at < size && p[at] != 0) {
        uint32_t end = at;
        while (end < size && p[end] != 0 && p[end] != '\r' && p[end] != '\n') ++end;
        lines.emplace_back(reinterpret_cast<const char*>(p + at), end - at);
        at = end;
        if (at < size && (p[at] == '\r' || p[at] == '\n')) {
            // The opposite break character directly after the first belongs to the same break, so
            // CR LF counts once while LF LF counts twice.
            const uint8_t other = p[at] == '\r' ? '\n' : '\r';
            if (++at < size && p[at] == other) ++at;
        }
    }
    return lines;
}

// A decimal number with an optional sign and blanks around it, within [low, high].
bool parsedNumber(const std::string& text, int32_t low, int32_t high, int32_t& value) {
    size_t at = 0;
    size_t end = text.size();
    while (at < end && uint8_t(text[at]) <= ' ') ++at;
    while (end > at && uint8_t(text[end - 1]) <= ' ') --end;
    const bool negative = at < end && text[at] == '-';
    if (negative) ++at;
    // Nine digits at most keep the sum far from overflow, and also refuse 1000000000 whatever the
    // range. Blanks alone or a lone minus sign leave no digits and fail here.
    if (at == end || end - at > 9) return false;
    int64_t n = 0;
    for (; at < end; ++at) {
        // A plus sign or a blank between the digits fails too. On failure the caller's value is
        // left as it was.
        if (text[at] < '0' || text[at] > '9') return false;
        n = n * 10 + (text[at] - '0');
    }
    if (negative) n = -n;
    if (n < low || n > high) return false;
    value = int32_t(n);
    return true;
}

// A record line of exactly three |-delimited fields.
bool threeFields(const std::string& line, std::string fields[3]) {
    // The line must open with the delimiter: "|A|5|B" yields A, 5 and B. Fields may be empty here;
    // callers that need a name test for it themselves.
    if (line.empty() || line[0] != '|') return false;
    CRecord record(line.c_str());
    if (record.Number() != 3) return false;
    for (int16_t i = 0; i < 3; ++i) fields[i] = record.GetField(int16_t(i + 1));
    return true;
}

bool nameFits(const std::string& name) { return !name.empty() && name.size() <= kMaxModName; }

}  // namespace

// Reading a module asks for the ID of every procedure number to find stray code: no formatting.
uint32_t CodeChunkID(int procNr) {
    // Procedure 26 is 0x1a and gets "PC1a". The low eight bits alone count, so two numbers 256
    // apart would share an ID.
    static constexpr char kHex[] = "0123456789abcdef";
    const unsigned n = unsigned(procNr) & 0xFF;
    return RiffID({'P', 'C', kHex[n >> 4], kHex[n & 0xF], '\0'});
}

void modProc::Encode(uint8_t* out) const {
    // Bytes 6 to 9 belong to no field; clearing the entry first leaves them zero, and Decode does
    // not look at them.
    std::memset(out, 0, kProcEntrySize);
    put16(out + 0, myNam);
    put16(out + 2, begLn);
    put16(out + 4, endLn);
    put16(out + 10, prcSz);
    put16(out + 12, dtaSz);
    put16(out + 14, stkSz);
}

modProc modProc::Decode(const uint8_t* in) {
    modProc entry;
    entry.myNam = get16(in + 0);
    entry.begLn = get16(in + 2);
    entry.endLn = get16(in + 4);
    entry.prcSz = get16(in + 10);
    entry.dtaSz = get16(in + 12);
    entry.stkSz = get16(in + 14);
    return entry;
}

void dbIdent::Encode(uint8_t* out) const {
    std::memset(out, 0, kDebugRecordSize);
    // Copies one byte less than the name field holds, so the last byte keeps the zero from the
    // clearing and the stored name is terminated.
    std::memcpy(out, name, kDebugNameSize - 1);
    put16(out + 129, prc);
    put16(out + 131, tipe);
    put32(out + 133, kind);
    put32(out + 137, val);
    put16(out + 141, size);
}

dbIdent dbIdent::Decode(const uint8_t* in) {
    dbIdent record;
    std::memcpy(record.name, in, kDebugNameSize);
    // Ends the name even if the bytes had no zero. readDebug looks for the zero before decoding,
    // so a name cut off here does not reach the image.
    record.name[kDebugNameSize - 1] = '\0';
    record.prc = get16(in + 129);
    record.tipe = get16(in + 131);
    record.kind = get32(in + 133);
    record.val = get32(in + 137);
    record.size = get16(in + 141);
    return record;
}

// ---- aModImage ----

bool aModImage::refuse(uint32_t code, std::string message) {
    *this = aModImage();
    // Set after the reset, which would clear them. The message is a copy of the caller's, so it
    // outlives the reset as well, and returning false lets a reader end with "return refuse(...)".
    error_ = code;
    message_ = std::move(message);
    return false;
}

// Copies field by field; a member added to the image must be added here too, or the copy gets its
// default.
aModImage aModImage::Copy() const {
    aModImage copy;
    copy.name = name;
    copy.hasImports = hasImports;
    copy.hasExports = hasExports;
    copy.hasExportVars = hasExportVars;
    copy.hasProcs = hasProcs;
    copy.hasDebug = hasDebug;
    copy.imports = imports;
    copy.exports = exports;
    copy.exportVars = exportVars;
    copy.procs = procs;
    copy.code = code;
    copy.debugNames = debugNames;
    copy.error_ = error_;
    copy.message_ = message_;
    copy.widest_ = widest_;
    // The copied entries still point at the source's words and would dangle once it is gone, so
    // they are turned to the copy's own vectors. A null pointer (no code) stays null, and an empty
    // procedure keeps the shared static word.
    for (size_t n = 0; n < copy.procs.size() && n < copy.code.size(); ++n) {
        if (copy.procs[n].code && !copy.code[n].empty()) copy.procs[n].code = copy.code[n].data();
    }
    return copy;
}

bool aModImage::Read(CRifList& rif) {
    *this = aModImage();
    // The order matters: readProcs compares the NAME size with the first entry, readCode needs the
    // import and procedure counts, and the two export readers take their upper bounds from the
    // procedure table. The first failure stops the chain.
    return readName(rif) && readImports(rif) && readProcs(rif) && readCode(rif) &&
           readExports(rif) && readExportVars(rif) && readDebug(rif);
}

bool aModImage::readName(CRifList& rif) {
    chunkBytes bytes(rif.FindChunk(kChunkName));
    if (!bytes.Data()) return refuse(errModName, "Module NAME part missing");
    // The zero is sought within the chunk's size, so a text without an end is refused instead of
    // being read past the chunk. Bytes after the zero are ignored.
    const void* zero = std::memchr(bytes.Data(), 0, bytes.Size());
    if (!zero) return refuse(errModName, "Module NAME part not terminated");
    const std::string text(reinterpret_cast<const char*>(bytes.Data()),
                           static_cast<const uint8_t*>(zero) - bytes.Data());
    std::string fields[3];
    int32_t size = 0;
    // The first field must be a fitting, non-empty name; the third may be empty and has just its
    // length limited.
    if (!threeFields(text, fields) || !nameFits(fields[0]) ||
        !parsedNumber(fields[1], INT16_MIN, INT16_MAX, size) || fields[2].size() > kMaxModName) {
        return refuse(errModName, "Module NAME part damaged");
    }
    name = modName{fields[0], int16_t(size), fields[2]};
    return true;
}

bool aModImage::readImports(CRifList& rif) {
    chunkBytes bytes(rif.FindChunk(kChunkImports));
    // A missing part is no error. The flag keeps it distinct from a part that is present with a
    // count of 0.
    hasImports = bytes.Data() != nullptr;
    if (!hasImports) return true;
    const std::vector<std::string> lines = textLines(bytes);
    int32_t count = 0;
    // The first line is the count and must agree with the lines that follow: "2", "A", "B" makes
    // three lines for a count of 2.
    if (lines.empty() || !parsedNumber(lines[0], 0, kMaxImports, count) ||
        lines.size() != size_t(count) + 1) {
        return refuse(errModTable, "Import count damaged");
    }
    for (int32_t i = 1; i <= count; ++i) {
        if (!nameFits(lines[i])) return refuse(errModTable, "Import name damaged");
        // File order must be kept, because instructions name an import by its position in this
        // list. The pointer beside the name starts out null.
        imports.push_back(modImport{lines[i], nullptr});
    }
    return true;
}

bool aModImage::readProcs(CRifList& rif) {
    chunkBytes bytes(rif.FindChunk(kChunkProcs));
    hasProcs = bytes.Data() != nullptr;
    if (hasProcs) {
        const uint32_t count = bytes.Size() / kProcEntrySize;
        // The division drops a partial entry, so the remainder is tested as well; the count limit
        // also keeps code IDs within the range that readCode searches.
        if (bytes.Size() % kProcEntrySize != 0 || count > uint32_t(kMaxProcs)) {
            return refuse(errModTable, "Procedure table size damaged");
        }
        for (uint32_t n = 0; n < count; ++n) {
            const modProc entry = modProc::Decode(bytes.Data() + n * kProcEntrySize);
            // Negative sizes are refused here because readCode converts prcSz to an unsigned size
            // and checkInstruction uses dtaSz as an upper bound.
            if (entry.prcSz < 0 || entry.prcSz > kMaxCodeWords || entry.dtaSz < 0 ||
                entry.stkSz < 0 || entry.myNam < 0) {
                return refuse(errModTable, "Procedure table entry damaged");
            }
            procs.push_back(entry);
        }
    }
    if (IsBuiltIn()) return true;
    // A script module runs its body in a frame of procedure 0 sized by that entry, and its
    // variables are released by the NAME size.
    if (procs.empty()) return refuse(errModTable, "Procedure table missing");
    // A NAME size of 5 with 4 cells in entry 0 is refused: the release would reach one cell beyond
    // the frame.
    if (name.size > procs[0].dtaSz) return refuse(errModTable, "Module size exceeds its cells");
    return true;
}

bool aModImage::readCode(CRifList& rif) {
    // The code of an empty procedure: present, with no words.
    static const uint32_t kNoWords[1] = {0};
    // One vector for each entry, sized before the loop; an entry without a code chunk keeps an
    // empty vector and a null code pointer.
    code.resize(procs.size());
    for (size_t n = 0; n < procs.size(); ++n) {
        TPtr<CChunk> chunk = rif.FindChunk(CodeChunkID(int(n)));
        if (!chunk) continue;
        // prcSz counts 32-bit words, so an entry of 3 needs a chunk of exactly 12 bytes. This
        // bounds the copy loop below.
        if (chunk->GetSize() != uint32_t(procs[n].prcSz) * 4) {
            return refuse(errModCode, "Code size differs from its procedure entry");
        }
        chunkBytes bytes(chunk);
        code[n].resize(size_t(procs[n].prcSz));
        for (size_t w = 0; w < code[n].size(); ++w) {
            code[n][w] = uint32_t(get32(bytes.Data() + 4 * w));
        }
        // An empty vector's data() may be null, which would look like a procedure without code;
        // the static word keeps the pointer non-null.
        procs[n].code = code[n].empty() ? kNoWords : code[n].data();
    }
    // Looks for chunks numbered beyond the table, up to the procedure limit.
    for (int n = int(procs.size()); n < kMaxProcs; ++n) {
        if (rif.FindChunk(CodeChunkID(n))) {
            return refuse(errModCode, "Code without a procedure entry");
        }
    }
    // Must be known before the instruction checks, which use the widest frame as the bound for
    // cells of enclosing procedures.
    for (const modProc& proc : procs) widest_ = std::max(widest_, proc.dtaSz);
    for (size_t n = 0; n < procs.size(); ++n) {
        if (procs[n].code && !checkCode(int(n))) return false;
    }
    return true;
}

// Works in two passes. The first walks from instruction to instruction and marks where each one
// starts; the second checks the operands. They cannot be merged, since a forward jump's target is
// not marked until the walk has passed it.
bool aModImage::checkCode(int n) {
    const std::vector<uint32_t>& words = code[size_t(n)];
    const int size = int(words.size());
    std::vector<bool> starts(words.size(), false);
    for (int pos = 0; pos < size;) {
        const anIR ir = anIR::Decode(words[size_t(pos)]);
        // Has to come before the table lookup below, which is indexed by the operation code.
        if (ir.op >= opCount) return refuse(errModCode, "Instruction not recognized");
        const anInline kind = kOpInfo[ir.op].inlined;
        // For a method call the operand holds more than the text length, so the length is masked
        // out; a plain inline text uses the whole operand.
        const int length = kind == inMethod ? ir.a & kMethodLengthMask : ir.a;
        if ((kind == inText || kind == inMethod) && (length < 0 || length > kMaxInlineText)) {
            return refuse(errModCode, "Inline text length out of range");
        }
        // Tested before InlineCount sees the operand, as the walk relies on moving forward.
        if (kind == inSkip && ir.a < 0) return refuse(errModCode, "Skip count negative");
        starts[size_t(pos)] = true;
        // An instruction at 4 with 3 inline words puts the next at 8. Ending exactly at the code's
        // size is accepted; one word more is not.
        const int next = pos + 1 + InlineCount(ir);
        if (next > size) return refuse(errModCode, "Inline words run past the code");
        pos = next;
    }
    for (int pos = 0; pos < size; ++pos) {
        if (starts[size_t(pos)] && !checkInstruction(n, pos, starts)) return false;
    }
    return true;
}

// Operands that would make the interpreter reach outside its tables. Type codes of cells
// must name a scalar or the not-yet-typed object (8): any other small number would later be
// taken for a module descriptor's address. What the interpreter reports itself as a runtime
// error (a variable type, an operator or standard procedure code) is left to it.
bool aModImage::checkInstruction(int n, int pos, const std::vector<bool>& starts) {
    const anIR ir = anIR::Decode(code[size_t(n)][size_t(pos)]);
    const modProc& proc = procs[size_t(n)];
    // For the operations that use it this way, the level operand is an index into the import list.
    const bool import = ir.lvl < imports.size();
    const bool ownCell = ir.a >= 0 && ir.a < proc.dtaSz;
    const bool cellType = ir.lvl <= 4 || ir.lvl == 8;
    bool ok = true;
    switch (ir.op) {
        case opVar: ok = ownCell; break;
        case opObj: ok = import && ownCell; break;
        case opGob:
        case opLbj:
        case opChk: ok = import; break;
        case opCmod: ok = import && ir.a >= 0; break;
        case opNtr: ok = cellType; break;
        // The operand a selects what the level means: with 1 an import index, with 0 a cell type
        // code; another value is refused.
        case opTyp: ok = ir.a == 1 ? import : ir.a == 0 && cellType; break;
        case opFnl: ok = ir.lvl >= 1 && ir.lvl <= 4; break;
        // A literal's payload is the number itself: only a boolean or an integer holds one.
        case opLit: ok = (ir.lvl >> 1) == typBool || (ir.lvl >> 1) == typInt; break;
        case opLod:
        case opSto:
            // The level chooses the bound: 0 is the procedure's own frame, levels below
            // kLevelOuterParam use the widest frame, and from there on the offset must be zero or
            // negative.
            if (ir.lvl == 0) {
                ok = ownCell;
            } else if (ir.lvl < kLevelOuterParam) {
                // The enclosing procedure is not named in the file: any frame's cell count bounds
                // it.
                ok = ir.a >= 0 && ir.a < widest_;
            } else {
                ok = ir.a <= 0;
            }
            break;
        // The bits above kMethodCountShift hold a count, or the mark kMethodOwnClass. With that
        // mark the level must be a valid import index; otherwise it is not tested here.
        case opCobj: ok = (uint16_t(ir.a) >> kMethodCountShift) != kMethodOwnClass || import; break;
        case opCal: ok = ir.a >= 0 && ir.a < int(procs.size()); break;
        case opPop: ok = ir.a >= 0; break;
        case opJmp:
        case opJpz:
        case opJpn:
            // In code of 10 words, target 10 (just past the end) is allowed and 11 is not. A lower
            // target must be the start of an instruction, not one of its inline words. The end is
            // compared first because starts has no element for it.
            ok = ir.a >= 0 && ir.a <= int(code[size_t(n)].size()) &&
                 (ir.a == int(code[size_t(n)].size()) || starts[size_t(ir.a)]);
            break;
        default: break;
    }
    if (ok) return true;
    char message[80];
    std::snprintf(message, sizeof message, "Operand out of range: %s at %d of procedure %d",
                  kOpInfo[ir.op].name, pos, n);
    return refuse(errModCode, message);
}

bool aModImage::readExports(CRifList& rif) {
    chunkBytes bytes(rif.FindChunk(kChunkExports));
    hasExports = bytes.Data() != nullptr;
    if (!hasExports) return true;
    const std::vector<std::string> lines = textLines(bytes);
    int32_t count = 0;
    if (lines.empty() || !parsedNumber(lines[0], 0, INT16_MAX, count) ||
        lines.size() != size_t(count) + 1) {
        return refuse(errModTable, "Export count damaged");
    }
    // With 3 procedures the highest number accepted is 2. A built-in module's numbers are not tied
    // to the table, which it may lack.
    const int32_t lastProc = IsBuiltIn() ? INT16_MAX : int32_t(procs.size()) - 1;
    for (int32_t i = 1; i <= count; ++i) {
        std::string fields[3];
        int32_t procNr = 0;
        if (!threeFields(lines[size_t(i)], fields) || fields[0].empty() ||
            fields[0].size() >= sizeString || fields[1].size() > kMaxModName ||
            !parsedNumber(fields[2], 0, lastProc, procNr)) {
            return refuse(errModTable, "Exported procedure record damaged");
        }
        exports.push_back(modExport{fields[0], fields[1], procNr, nullptr});
    }
    return true;
}

bool aModImage::readExportVars(CRifList& rif) {
    chunkBytes bytes(rif.FindChunk(kChunkExportVars));
    hasExportVars = bytes.Data() != nullptr;
    if (!hasExportVars) return true;
    const std::vector<std::string> lines = textLines(bytes);
    int32_t count = 0;
    if (lines.empty() || !parsedNumber(lines[0], 0, INT16_MAX, count) ||
        lines.size() != size_t(count) + 1) {
        return refuse(errModTable, "Exported variable count damaged");
    }
    // Entry 0 exists here, since readProcs refuses a script module without procedures. If that
    // entry has no cells the bound is -1 and no offset passes.
    const int32_t lastCell = IsBuiltIn() ? INT16_MAX : int32_t(procs[0].dtaSz) - 1;
    for (int32_t i = 1; i <= count; ++i) {
        std::string fields[3];
        int32_t offset = 0;
        if (!threeFields(lines[size_t(i)], fields) || !nameFits(fields[0]) ||
            fields[1].size() > kMaxModName || !parsedNumber(fields[2], 0, lastCell, offset)) {
            return refuse(errModTable, "Exported variable record damaged");
        }
        exportVars.push_back(modExportVar{int16_t(offset), fields[0], fields[1]});
    }
    return true;
}

bool aModImage::readDebug(CRifList& rif) {
    chunkBytes bytes(rif.FindChunk(kChunkDebug));
    hasDebug = bytes.Data() != nullptr;
    if (!hasDebug) return true;
    if (bytes.Size() % kDebugRecordSize != 0) {
        return refuse(errModTable, "Debug names size damaged");
    }
    for (uint32_t at = 0; at < bytes.Size(); at += kDebugRecordSize) {
        const uint8_t* record = bytes.Data() + at;
        // Tested on the raw bytes, because Decode would put a zero there itself and hide the
        // damage.
        if (!std::memchr(record, 0, kDebugNameSize)) {
            return refuse(errModTable, "Debug name not terminated");
        }
        debugNames.push_back(dbIdent::Decode(record));
        // Record 0 holds no symbol.
        const int32_t kind = debugNames.back().kind;
        // The first record is exempt from the kind test but is still stored, so positions in the
        // list match those in the file.
        if (at > 0 && (kind < objCon || kind > objFnc)) {
            return refuse(errModTable, "Debug name kind not recognized");
        }
    }
    return true;
}

// ---- interface modules ----

namespace {

// The record |first|second|third|; false when a field does not fit.
bool interfaceRecord(const std::string& first, const std::string& second,
                     const std::string& third, std::string& line) {
    // Starts from three empty fields, giving the form that threeFields accepts on reading.
    TPtr<CRecord> fields = new CRecord("|||");
    if (!fields->PutField(1, first.c_str()) || !fields->PutField(2, second.c_str()) ||
        !fields->PutField(3, third.c_str())) {
        return false;
    }
    line = fields->GetDelimStr();
    return true;
}

// A text chunk: a count line, then one line each, joined by LF.
void interfaceList(CRifList& rif, uint32_t id, const std::vector<std::string>& lines) {
    // Names A and B become "2\nA\nB". The chunk is 6 bytes long, one more than the text, so that
    // the closing zero at which textLines stops is stored with it.
    std::string text = std::to_string(lines.size());
    for (const std::string& line : lines) (text += '\n') += line;
    rif.InsertChunk(id, uint32_t(text.size() + 1), text.c_str(), atTail);
}

}  // namespace

// Builds and checks the records before creating the file list, so a name or field that does not
// fit returns false with nothing saved. No procedure table is written; Read therefore accepts the
// result just for a module that IsBuiltIn recognizes.
bool WriteInterfaceModule(const char* path, const modName& name,
                          const std::vector<std::string>& imports,
                          const std::vector<modExport>& exports) {
    if (imports.size() > size_t(kMaxImports) || exports.size() > size_t(kMaxProcs)) return false;
    std::string header;
    if (!interfaceRecord(name.name, std::to_string(name.size), name.base, header)) return false;
    std::vector<std::string> records;
    for (const modExport& e : exports) {
        std::string line;
        if (e.name.size() > size_t(kMaxModName) ||
            !interfaceRecord(e.name, e.type, std::to_string(e.procNr), line)) {
            return false;
        }
        records.push_back(line);
    }
    TPtr<CRifList> rif = new CRifList(kFormModule);
    // The extra byte is the closing zero, without which readName refuses the part.
    rif->InsertChunk(kChunkName, uint32_t(header.size() + 1), header.c_str(), atTail);
    // An empty list leaves its chunk out, and reading then reports the part as absent, not as a
    // count of 0.
    if (!imports.empty()) interfaceList(*rif, kChunkImports, imports);
    if (!records.empty()) interfaceList(*rif, kChunkExports, records);
    return rif->Save(path);
}
