// The compiler as a whole: one compilation from source lines to chunks, the symbol table the
// parsers share (the runtime holds it, behind the standard and library symbols), the conversions
// between value types, and the error routine through which every compile error leaves.
#include "language/compiler/compiler.h"

#include <cstdarg>
#include <cstring>
#include <exception>

#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "language/runtime/zintrel.h"
#include "platform/gui/msgbox.h"

namespace {

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

}  // namespace

aCompiler::aCompiler(CZintrel* runtime)
    : sl(runtime), impList(new CImpList), expList(new CStrList) {}

aCompiler::~aCompiler() = default;

anIdent& aCompiler::entry(int index) { return sl->SymbolEntry(index); }

bool aCompiler::Compile(TPtr<CStrList> src, CRifList* target, bool withDebug) {
    rif = target;
    debug = withDebug;
    errorText.clear();
    errorCaption.clear();
    header = modName();
    exported_.clear();
    exportedProcs_ = 0;
    unitKind = 0;
    level = 0;
    nesting_ = 0;
    iIdent = sl->symbolCount;
    std::memset(procParams, 0, sizeof procParams);
    // Only a compile with debug names writes them.
    debugNames.assign(debug ? kMaxSymbols : 0, dbIdent());
    // The texts of the last unit's constants are no one's any more: only the library's stay.
    CStrList& texts = *sl->stringConstants;
    while (texts.Number() > sl->libStringCount && texts.GotoTail()) texts.Remove(atTail, true);
    bool done = false;
    try {
        initSymbols();
        loopDepth = 0;
        exitCount = 0;
        curProc = 0;
        lastProc = -1;
        nameCount = 0;
        beginSource(src);
        if (sym == symModule) {
            unitKind = 0;
            rif->SetID(kFormModule);
            parseModule(stmtSyms);
        } else if (sym == symProc) {
            unitKind = 1;
            rif->SetID(kFormProc);
            parseProc0(stmtSyms);
        } else {
            error("MODULE or PROC expected");
        }
        // The writers report their own errors (too many imports, a parameter type without a
        // name) through error(): inside here they end the compile like any other.
        runWriters();
        done = true;
    } catch (const anExcept&) {
        sl->WriteString('K', "Program must be debugged before installation");
    } catch (const std::exception& failure) {
        sl->WriteString('K', "Unknown compiler throw caught");
        if (errorText.empty()) errorText = failure.what();
    }
    procBlk.reset();
    dumpTable();
    impList->Flush();
    expList->Flush();
    exported_.clear();
    return done;
}

void aCompiler::runWriters() {
    shipImports();
    shipExports();
    shipProcs();
    shipNames();
}

void aCompiler::initSymbols() {
    stmtSyms.Clear();
    for (symbol s :
         {symSemicolon, symIdent, symWhile, symVar, symReturn, symRepeat, symProc, symLoop, symIf,
          symGlb, symExitIf, symExit, symContinueIf, symContinue, symCon, symBegin}) {
        stmtSyms.Set(uint16_t(s), true);
    }
    factorSyms.Clear();
    for (symbol s : {symValid, symLparen, symNot, symString, symReal, symInteger, symIdent}) {
        factorSyms.Set(uint16_t(s), true);
    }
}

void aCompiler::error(const char* format, ...) {
    std::string text = format ? format : "";
    if (format && *format) {
        va_list args;
        va_start(args, format);
        text = FormatV(format, args);
        va_end(args);
    }
    std::string line = theLine;
    Trim(line.data(), weBoth);
    text += "\nin line " + std::to_string(lineNo) + ": <" + line.c_str() + ">";
    // Message and line share one text buffer.
    if (text.size() >= sizeString) text.resize(sizeString - 1);
    // The loader names the module it compiles; a direct compile is named by its unit heading.
    const std::string name = sl && !sl->compiling.empty() ? sl->compiling : header.name;
    errorCaption = "Compiling " + name;
    errorText = text;
    gui::MessageBox(0, text.c_str(), errorCaption.c_str(), gui::MB_OK);
    SysLog::Log('D', "Compile error %s: %s", errorCaption.c_str(), text.c_str());
    anExcept failure;
    failure.code = 1;
    failure.message = text;
    throw failure;
}

void aCompiler::test(CBitset set, const char* message) {
    if (!set.In(uint16_t(sym))) error("%s", message);
}

void aCompiler::checkType(int have, int want, const char* message) {
    // A chain of bases is as long as the type list at most: a loop in it ends there.
    for (int32_t steps = 0; have != want; ++steps) {
        std::string name;
        have = have > 0 ? sl->types->getTypeName(have, name, hdBase) : 0;
        if (have == 0 || steps > sl->types->Number()) error("%s", message);
    }
}

void aCompiler::convert(int16_t& toType, int16_t& fromType) {
    if (toType == typStr) {
        switch (fromType) {
            case typDynamic: emit(opFnl, typStr, 0); break;
            case typReal: emit(opOpr, 0, 22); break;
            case typInt: emit(opOpi, 0, 22); break;
            case typBool: emit(opOpi, 0, 21); break;
            default: return;
        }
        fromType = typStr;
    } else if (toType == typReal) {
        if (fromType == typDynamic) {
            emit(opFnl, typReal, 0);
        } else if (fromType == typInt) {
            emit(opOpi, 0, 23);
        } else {
            return;
        }
        fromType = typReal;
    } else if (toType == typInt) {
        if (fromType != typDynamic) return;
        emit(opFnl, typInt, 0);
        fromType = typInt;
    } else if (toType == 0) {
        if (fromType == typDynamic) error("Object return type must be specified");
        toType = fromType;
    } else if (toType > typDynamic && fromType == typDynamic) {
        fromType = toType;
    }
}

int aCompiler::findIdent(const char* name) {
    std::strncpy(entry(0).name, name, kMaxWord);
    int i = iIdent;
    while (!EqualNoCase(entry(i).name, name)) --i;
    return i;
}

void aCompiler::enter(anObj kind) {
    const int i = findIdent(id);
    // The unit's own symbols clash at one level; library symbols and outer levels are hidden.
    if (i > sl->symbolCount && kind != objPrm && entry(i).lvl == level) {
        error("Symbol <%s> is already defined", id);
    }
    if (iIdent + 1 >= kMaxSymbols) error("Program has too many symbols");
    ++iIdent;
    const int slots = makeTableEntry(kind, iIdent);
    if (nameCount + 1 >= kMaxSymbols) error("Program has too many symbols");
    ++nameCount;
    makeNameEntry(nameCount);
    varSlots = int16_t(varSlots + slots);
}

int aCompiler::makeTableEntry(anObj kind, int index) {
    anIdent& e = entry(index);
    e = anIdent();
    std::strncpy(e.name, id, kMaxWord);
    e.lvl = level;
    e.sid = lastProc;
    e.knd = kind;
    int16_t type = 0;
    switch (kind) {
        case objCon:
            if (typeChar) {
                getAttr(type);
            } else {
                type = conType;
            }
            e.typ = type;
            e.val = intValue;
            e.size = 1;
            return 0;
        case objVar:
        case objGlb:
            getAttr(type);
            e.typ = type;
            e.SetLowHigh(varSlots, 1);
            return 1;
        case objPrm: {
            getAttr(type);
            e.typ = type;
            e.lvl = int16_t(level + 1);
            e.SetLowHigh(0, 1);
            anIdent& proc = entry(procIdent);
            const int16_t count = proc.High();
            // The row has kParamColumns places: one more would be another procedure's.
            if (count >= kParamColumns) {
                error("Procedure <%s> has more than %d parameters", proc.name, kParamColumns);
            }
            procParams[proc.Low()][count] = type;
            proc.SetLowHigh(proc.Low(), int16_t(count + 1));
            return 0;
        }
        case objPrc:
        case objFnc:
            getAttr(type);
            e.typ = type;
            procIdent = int16_t(index);
            e.SetLowHigh(lastProc, 0);
            return 0;
        default: return 0;
    }
}

void aCompiler::makeNameEntry(int index) {
    if (!debug) return;
    const anIdent& e = entry(iIdent);
    dbIdent& record = debugNames[size_t(index)];
    record = dbIdent();
    std::strncpy(record.name, e.name, kDebugNameSize - 1);
    // The procedure a name belongs to: a parameter's is the one being declared (its sid), any
    // other name's the one being compiled; the last procedure declared may be an inner one.
    record.prc = e.knd == objPrm ? e.sid : curProc;
    record.tipe = e.typ;
    record.kind = e.knd;
    switch (e.knd) {
        case objCon: record.val = e.val; break;
        case objVar:
        case objGlb: record.SetOffsetCount(e.Low(), 1); break;
        case objPrm: record.SetOffsetCount(0, 1); break;
        case objPrc:
        case objFnc: record.SetOffsetCount(e.Low(), 0); break;
        default: break;
    }
}

void aCompiler::getAttr(int16_t& type) {
    anIdent& e = entry(iIdent);
    if (typeChar) {
        type = int16_t(sl->types->getTypeIndex(std::string(1, char(typeChar)).c_str(), hdName));
        if (type == 0) error("Type for <%s> not recognized", e.name);
    } else {
        getSym();
        if (sym == symIs) {
            getSym();
            if (sym != symIdent) error("Type expected for <%s> (getAttr 1)", e.name);
            if (!sl->classes->FindClass(id)) error("Type expected for <%s> (getAttr 2)", e.name);
            type = int16_t(sl->types->getTypeIndex(id, hdName));
            if (type == 0) error("Type for <%s> not recognized", e.name);
        } else if ((e.knd == objVar || e.knd == objGlb) && sym == symBecomes) {
            type = 0;
            return;
        } else if (e.knd == objPrc) {
            // A procedure without a result: it stays a procedure.
            type = typInt;
            return;
        } else {
            error("Type expected for <%s> (getAttr 3)", e.name);
        }
    }
    if (e.knd == objPrc) e.knd = objFnc;
}

void aCompiler::enterStr() {
    // At the tail: the positions of the texts entered before stay what their symbols say.
    sl->stringConstants->StrInsert(strWk, atTail);
    const int32_t at = sl->stringConstants->Number();
    anIdent& e = entry(iIdent);
    e.val = -at;
    e.size = int16_t(std::strlen(strWk) + 1);
    if (debug) {
        debugNames[size_t(nameCount)].val = at;
        debugNames[size_t(nameCount)].size = e.size;
    }
}

bool aCompiler::isUserProc(int index) { return (entry(index).sid & 0x4000) == 0; }

std::string aCompiler::typeName(int type) {
    std::string name;
    if (type > 0) sl->types->getTypeName(type, name, hdName);
    return name;
}

int16_t aCompiler::importOf(const char* name) { return int16_t(impList->ImpInsert(name) - 1); }

void aCompiler::dumpTable() {
    // Like the import and export lists, the table goes to the current directory only when
    // compiling is traced.
    if (!SysLog::Wanted('K')) return;
    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert("", atTail);
    lines->StrInsert("       name                      lvl    sid  typ  knd         val", atTail);
    lines->StrInsert("", atTail);
    for (int i = 1; i <= iIdent; ++i) {
        const anIdent& e = entry(i);
        int32_t value = 0;
        switch (e.knd) {
            case objCon: value = e.val; break;
            case objVar:
            case objGlb:
            case objPrm: value = e.Low(); break;
            case objPrc:
            case objFnc: value = e.High(); break;
            default: continue;
        }
        std::string name = e.name;
        if (name.size() > 24) name = name.substr(0, 23) + "*";
        name.resize(24, ' ');
        lines->StrInsert(formatted("% 5d: %s % 4d % 6d % 4d % 4d % 11d", i, name.c_str(), e.lvl,
                                   e.sid, e.typ, int(e.knd), value)
                             .c_str(),
                         atTail);
    }
    if (!lines->Save("table.log")) sl->WriteString('K', "Unable to dump the symbol table");
}

bool aCompiler::exportInfo(int32_t n, const char*, anExportInfo& info) {
    if (n < 1 || size_t(n) > exported_.size()) return false;
    const anIdent& e = entry(exported_[size_t(n - 1)]);
    info = anExportInfo();
    info.kind = e.knd;
    info.number = e.Low();
    if (e.knd == objVar) {
        info.typeName = typeName(e.typ);
    } else if (e.knd == objPrc || e.knd == objFnc) {
        if (e.knd == objFnc) info.typeName = typeName(e.typ);
        for (int16_t p = 0; p < e.High(); ++p) {
            info.paramTypes.push_back(typeName(procParams[e.Low()][p]));
        }
    }
    return true;
}
