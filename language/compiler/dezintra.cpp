/*
 * Prints a compiled module as text. DeZintraer loads the file, decodes it into an aModImage, and
 * passes that image through header, procTable, debugNames and disassemble, which append their
 * lines in this order to one shared listing. The disassembler walks the code words of a procedure
 * and shows inline text and long literals with the instruction they belong to. The listing is
 * saved as the last step, so a module that fails to load or decode leaves no output behind.
 */
#include "language/compiler/dezintra.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/syslog.h"
#include "language/compiler/modfile.h"
#include "language/compiler/opcodes.h"

namespace {

// Collects the lines in memory; nothing reaches the disk before save.
class listing {
public:
    listing() : lines_(new CStrList) {}

    // The format attribute counts the implicit this as argument 1, so the format string is 2 and
    // the first variable argument 3.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        addText(FormatV(format, args));
        va_end(args);
    }
    // A listing's lines are a file's: one longer than a file line is cut, "..." at its end.
    void addText(std::string text) {
        if (text.size() > CStrItem::kLongestFileLine) {
            // Three characters are given up for the dots, so a cut line comes out at exactly
            // kLongestFileLine.
            text.resize(CStrItem::kLongestFileLine - 3);
            text += "...";
        }
        lines_->StrInsert(text.c_str(), atTail);
    }
    bool save(const char* name) { return lines_->Save(name); }

private:
    TPtr<CStrList> lines_;
};

void header(listing& out, const aModImage& image) {
    out.add("%s", "");
    if (image.name.base.empty()) {
        out.add("Name: %s (%d)", image.name.name.c_str(), image.name.size);
    } else {
        out.add("Name: %s (%d), base: %s", image.name.name.c_str(), image.name.size,
                image.name.base.c_str());
    }
    out.add("%s", "");
    // The flag tells whether the section is present, not whether it has entries: a section that is
    // present but empty prints its heading with no rows. The exports and exported variables below
    // work the same way.
    if (!image.hasImports) {
        out.add("No imports");
    } else {
        out.add("Imports:");
        for (size_t i = 0; i < image.imports.size(); ++i) {
            out.add("    % 3d: %s", int(i), image.imports[i].name.c_str());
        }
    }
    out.add("%s", "");
    if (!image.hasExports) {
        out.add("No exported procs");
    } else {
        out.add("Exported procs:");
        for (const modExport& e : image.exports) {
            out.add("   Name: %s type: %s, proc: %d", e.name.c_str(), e.type.c_str(), e.procNr);
        }
    }
    out.add("%s", "");
    if (!image.hasExportVars) {
        out.add("No exported vars");
    } else {
        out.add("Exported vars (truncated to 31 characters if needed):");
        for (const modExportVar& v : image.exportVars) {
            // The 31 and 12 are minimum widths that align the columns: shorter names are padded,
            // and nothing is cut here.
            out.add("   Name: %-31s type: %-12s, proc: % 4d", v.name.c_str(), v.type.c_str(),
                    v.offset);
        }
    }
}

void procTable(listing& out, const aModImage& image) {
    out.add("%s", "");
    if (!image.hasProcs) {
        out.add("No procs");
        return;
    }
    out.add("Procs:");
    for (size_t n = 0; n < image.procs.size(); ++n) {
        const modProc& p = image.procs[n];
        out.add("   % 4d: myNam% 4d, begLn% 4d, endLn% 4d, prcSz% 4d, dtaSz% 3d, stkSz% 3d", int(n),
                p.myNam, p.begLn, p.endLn, p.prcSz, p.dtaSz, p.stkSz);
    }
}

void debugNames(listing& out, const aModImage& image) {
    out.add("%s", "");
    if (!image.hasDebug || image.debugNames.empty()) {
        out.add("No debug names");
        return;
    }
    out.add("Debug names (truncated to 31 characters if needed):");
    // Entry 0 is passed over, so a table that holds nothing else prints the heading alone.
    for (size_t n = 1; n < image.debugNames.size(); ++n) {
        const dbIdent& d = image.debugNames[n];
        switch (d.kind) {
            case objCon:
                out.add("   %-31s(CON) prc: % 3d, tipe: % 4d, val: % 2ld, siz: %d", d.name, d.prc,
                        d.tipe, long(d.val), d.size);
                break;
            case objVar:
                out.add("   %-31s(VAR) prc: % 3d, tipe: % 4d, ofs: % 2ld", d.name, d.prc, d.tipe,
                        long(d.Offset()));
                break;
            case objGlb: out.add("   %-31s(GLB) prc: % 3d", d.name, d.prc); break;
            case objPrm:
                out.add("   %-31s(PRM) prc: % 3d, tipe: % 4d, ofs: % 2ld", d.name, d.prc, d.tipe,
                        long(d.Offset()));
                break;
            // Any kind not named above is listed as a procedure, with Offset() shown in the second
            // prc column.
            default:
                out.add("   %-31s(PRC) prc: % 3d, tipe: % 4d, prc: % 2d", d.name, d.prc, d.tipe,
                        d.Offset());
                break;
        }
    }
}

// A constant's text as a literal writes it: the backslash, the line ends, the tab and the other
// control bytes escaped, so that the listing shows any constant on one line.
std::string escapedText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The cast matters where char is signed: without it bytes from 0x80 up would be
                // negative, pass the test as control bytes and be escaped. With it they are copied
                // unchanged. A byte of 0x1B becomes \x1B, its high half picking '1' and its low
                // half 'B'.
                if (uint8_t(c) < 0x20 || c == 0x7F) {
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    out += "\\x";
                    out += kHex[uint8_t(c) >> 4];
                    out += kHex[uint8_t(c) & 0x0F];
                } else {
                    out += c;
                }
                break;
        }
    }
    return out;
}

// The inline text after the word at pos, up to its first zero byte, escaped.
std::string inlineText(const uint32_t* words, int pos, int length) {
    std::string text(size_t(length), '\0');
    UnpackText(words + pos + 1, length, text.data());
    // Going through c_str() is what ends the text at its first zero byte; passing the string
    // itself would escape the zeros as well.
    return escapedText(text.c_str());
}

void disassemble(listing& out, const uint32_t* words, int size, CStrList* source) {
    // The step covers the instruction word and the inline words after it, computed from the
    // instruction just printed. Were the inline words not skipped, text and long literals would be
    // decoded as instructions.
    for (int pos = 0; pos < size; pos += 1 + InlineCount(anIR::Decode(words[pos]))) {
        const anIR ir = anIR::Decode(words[pos]);
        const char* name = kOpInfo[ir.op].name;
        switch (ir.op) {
            case opLin: {
                // The operand is the source line number. Without a source, or with a number below
                // 1, the text column stays empty.
                const std::string line = source && ir.a > 0 ? source->StrItem(ir.a) : std::string();
                out.add("   % 4d: %s % 5d % 5d   %s", pos, name, ir.lvl, ir.a, line.c_str());
                break;
            }
            case opVar:
            case opObj:
            case opNtr:
            case opTyp: out.add("   % 4d: %s % 5d % 5d ", pos, name, ir.lvl, ir.a); break;
            case opFnl: out.add("   % 4d: cnv  % 5d ", pos, ir.lvl); break;
            case opLnil:
            case opDrop: out.add("   % 4d: %s", pos, name); break;
            case opLit:
                // A long literal has its value in the next word, shown signed and as the raw 32
                // bits: -40000 prints as (-40000|0xffff63c0). A short one has its value in the
                // operand itself.
                if (ir.lvl & kLiteralLong) {
                    const long value = long(int32_t(words[pos + 1]));
                    out.add("   % 4d: %s % 5d % 5d (%ld|0x%0lx)", pos, name, ir.lvl, ir.a, value,
                            long(words[pos + 1]));
                } else {
                    out.add("   % 4d: %s % 5d % 5d", pos, name, ir.lvl, ir.a);
                }
                break;
            case opCobj:
                // One operand holds two numbers, the parameter count in the upper bits and the
                // text length in the lower ones. The cast to unsigned comes before the shift so
                // that a set top bit does not turn the count negative.
                out.add("   % 4d: %s % 5d % 5d % 5d '%s'", pos, name, ir.lvl,
                        uint16_t(ir.a) >> kMethodCountShift, ir.a & kMethodLengthMask,
                        inlineText(words, pos, ir.a & kMethodLengthMask).c_str());
                break;
            default:
                // For the remaining instructions with inline text the whole operand is the length
                // of that text.
                if (kOpInfo[ir.op].inlined == inText) {
                    out.add("   % 4d: %s % 5d % 5d '%s'", pos, name, ir.lvl, ir.a,
                            inlineText(words, pos, ir.a).c_str());
                } else {
                    out.add("   % 4d: %s % 5d % 5d", pos, name, ir.lvl, ir.a);
                }
                break;
        }
    }
}

}  // namespace

bool CDeZintra::DeZintraer(const char* codeFile, const char* listFile, const char* sourceFile) {
    TL_ASSERT_AS(!StrEmpty(codeFile), "!StrEmpty(_codeFile)");
    TPtr<CRifList> rif = new CRifList(kFormModule);
    if (!rif->Load(codeFile)) return false;
    aModImage image;
    if (!image.Read(*rif)) {
        SysLog::Log('D', "Decompile %s: %s", codeFile, image.Message().c_str());
        return false;
    }
    TPtr<CStrList> source;
    if (!StrEmpty(sourceFile)) {
        source = new CStrList;
        // A source that fails to load does not stop the listing; the flush drops whatever was
        // read, so no partial text appears beside the code.
        if (!source->Load(sourceFile)) source->Flush();
    }
    listing out;
    header(out, image);
    procTable(out, image);
    debugNames(out, image);
    out.add("%s", "");
    out.add("Disassembled procs");
    for (int n = 0;; ++n) {
        out.add("%s", "");
        // The walk ends at the first number without code. The check has to come before procs is
        // indexed, since the loop has no bound of its own, and the blank line added ahead of it
        // also separates the last procedure from the closing line.
        if (!image.HasCode(n)) break;
        out.add("Proc %d:", n);
        disassemble(out, image.procs[size_t(n)].code, image.procs[size_t(n)].prcSz, source);
    }
    out.add("End of procs");
    return out.save(StrEmpty(listFile) ? "kivs/zintra.lst" : listFile);
}
