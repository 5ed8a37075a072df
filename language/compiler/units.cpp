// The parsers of units, procedures and declarations: module and procedure units, procedure
// declarations with their parameters, and the con, var and glb statements. Each procedure's code
// is compiled into a block of its own and shipped when its endproc is reached, so inner
// procedures are written before the procedures around them and the unit body last.
#include <cstring>

#include "base/core/record.h"
#include "base/core/strings.h"
#include "language/compiler/compiler.h"
#include "language/runtime/zintrel.h"

namespace {

// Names with their parameter types fit the class list's and the loader's 128-character fields.
constexpr size_t kMaxLongName = 128;

}  // namespace

void aCompiler::skipToSemicolon() {
    while (sym != symSemicolon) getSym();
}

// Starts a new code block and a blank table entry for curProc, which must therefore be set
// beforehand. The callers then overwrite myNam with the name count they took on entry, before the
// header was parsed.
void aCompiler::beginProc(int16_t line) {
    beginCode();
    modProc& entry = procTable[size_t(curProc)];
    entry = modProc();
    entry.myNam = nameCount;
    entry.begLn = line;
}

// The sizes come from the live counters codeCount, varSlots and maxDepth, so this has to run
// before an enclosing procedure's values are put back. The block is released once its code has
// been shipped.
void aCompiler::finishProc(int16_t nr) {
    modProc& entry = procTable[size_t(nr)];
    entry.endLn = lineNo;
    entry.prcSz = codeCount;
    entry.dtaSz = varSlots;
    entry.stkSz = maxDepth;
    shipCode(nr);
    procBlk.reset();
}

void aCompiler::parseModule(CBitset fsys) {
    const int16_t names = nameCount;
    const int16_t line = lineNo;
    getSym();
    if (sym != symIdent) error("Module name expected");
    header = modName{id, 0, ""};
    getSym();
    if (sym == symIs) {
        getSym();
        if (sym != symIdent || !sl->classes->FindClass(id)) error("Module type expected");
        header.base = id;
        getSym();
    }
    // An empty module ends here: the header has its name and base, but no class is entered and no
    // code is shipped.
    if (sym == symEndModule) return;
    const char* name = header.name.c_str();
    if (!header.base.empty()) {
        TPtr<CRecord> type = new CRecord("|TYP||||");
        type->PutField(2, name);
        type->PutField(3, header.base.c_str());
        sl->types->TypInsert(type);
        sl->classes->AddClass(name, header.base.c_str(), 0);
    } else {
        sl->classes->AddModule(name, 0);
    }
    // The exported procedures are entered again as they are compiled.
    if (sl->classes->FindClass(name)) sl->classes->FlushMethods();
    while (sym == symSemicolon) getSym();

    iIdent = sl->symbolCount;
    scopeBase = 0;
    level = 0;
    // The module's slot count begins at 2, where a procedure's begins at 0, and header.size is
    // read from this counter at the end.
    varSlots = 2;
    scopeStart[0] = 0;
    // The body takes its number before its statements are parsed, so procedures declared inside
    // get higher numbers although their code is shipped first. The fixed index 0 used below needs
    // lastProc to be -1 on entry.
    ++lastProc;
    curProc = lastProc;
    beginProc(line);
    procTable[0].myNam = names;
    emit(opLin, 0, line);
    statementList(CBitset(symEndModule) + fsys);
    test(CBitset(symEndModule), "ENDMODULE expected");
    emit(opOpi, 0, 0);
    finishProc(0);
    if (sl->classes->FindClass(name)) sl->classes->SetClassLang('K');
    header.size = varSlots;
    shipName();
}

void aCompiler::parseProc0(CBitset fsys) {
    const int16_t names = nameCount;
    const int16_t line = lineNo;
    ++lastProc;
    curProc = lastProc;
    getSym();
    if (sym != symIdent) error("PROC name expected");
    const std::string name = id;
    header = modName{name, 0, ""};
    iIdent = sl->symbolCount;
    level = 0;
    varSlots = 0;
    enter(objPrc);
    const int16_t self = iIdent;
    if (sym == symIdent) getSym();
    // Ends a unit that has no body: it insists on a semicolon after endproc and sets lastProc back
    // to -1, undoing the increment above, so no procedure is counted and none is shipped.
    const auto empty = [this] {
        getSym();
        if (sym != symSemicolon) error("Semicolon expected");
        lastProc = -1;
    };
    if (sym == symEndProc) return empty();
    if (sym == symLparen) {
        std::string longName = name;
        parseProcParms(fsys, longName);
        // The unit's body is level 0, not a level inside: its parameters are named from there.
        for (int i = self + 1; i <= iIdent; ++i) entry(i).lvl = 0;
    }
    while (sym == symSemicolon) getSym();
    if (sym == symEndProc) return empty();
    // The procedure of a procedure unit is exported.
    expList->StrInsert(name.c_str(), atTail);
    exported_.push_back(self);

    scopeBase = 0;
    level = 0;
    varSlots = 0;
    // A return names the unit's procedure: it may give a value when it has a result type.
    scopeStart[0] = self;
    beginProc(line);
    procTable[0].myNam = names;
    procBody(fsys, line, name);
    if (level != 0) error("Procedure nest counter not zero at end");
    finishProc(0);
    header.size = varSlots;
    shipName();
}

// Compiles a procedure in the middle of another one's code. The order is: reserve a number, enter
// the name and parameters, set the enclosing state aside, compile and ship the body, then restore
// that state. Restoring earlier would ship this body with the outer procedure's sizes.
void aCompiler::parseProc(CBitset fsys) {
    const int16_t names = nameCount;
    const int16_t line = lineNo;
    if (lastProc + 1 >= kMaxProcs) error("Too many procedures");
    ++lastProc;
    const int16_t p = lastProc;
    getSym();
    const bool exported = exportMark(fsys);
    if (sym != symIdent) error("PROC name expected");
    const std::string name = id;
    std::string longName = name;
    enter(objPrc);
    const int16_t self = iIdent;
    if (sym == symIdent) getSym();
    const int16_t savedScope = scopeBase;
    // The scope starts at the procedure's own entry, before its parameters. Cutting the table back
    // to this point at the end drops parameters and locals but leaves the procedure itself
    // callable by what follows.
    scopeBase = iIdent;
    if (sym == symLparen) {
        // A procedure "add" with parameters of types T and U gets the long name "add,T,U", which
        // replaces the short one in its entry and is what tells overloads apart.
        parseProcParms(fsys, longName);
        // The longest name that passes has 127 characters, plus its terminator. The check must
        // come before the strcpy below, which has no limit of its own.
        if (longName.size() >= kMaxLongName) {
            error("Procedure name with its parameter types too long <%s>", longName.c_str());
        }
        std::strcpy(entry(self).name, longName.c_str());
    }
    // Overloads differ in their parameter types: the same long name twice at one level clashes.
    for (int i = self - 1; i > sl->symbolCount; --i) {
        const anIdent& other = entry(i);
        // Procedures and functions clash with each other, so a different result type alone does
        // not make an overload. The level test lets an inner procedure repeat a long name used
        // further out.
        if ((other.knd == objPrc || other.knd == objFnc) && other.lvl == entry(self).lvl &&
            EqualNoCase(other.name, longName.c_str())) {
            error("Symbol <%s> is already defined", longName.c_str());
        }
    }
    while (sym == symSemicolon) getSym();
    if (exported) {
        if (!sl->classes->FindClass(header.name.c_str())) {
            error("Could not find the class entry for this module");
        }
        const anIdent& e = entry(self);
        const std::string result = e.knd == objFnc ? typeName(e.typ) : "";
        // The method's number is its place among the exported procedures: a call into this
        // module names export number - 1.
        if (!sl->classes->AddMethod(longName.c_str(), result.c_str(), uint32_t(exportedProcs_ + 1),
                                    false)) {
            error("Too many exported procedures");
        }
        ++exportedProcs_;
        expList->StrInsert(name.c_str(), atTail);
        // This position stays valid after the procedure ends, since the table is cut back to self
        // and not below it.
        exported_.push_back(self);
    }

    // The outer procedure is only half compiled here. Its block is moved out before beginProc
    // starts a new one, and the counters describing that block have to be saved and restored along
    // with it.
    std::unique_ptr<uint32_t[]> savedBlock = std::move(procBlk);
    const int16_t savedProc = curProc;
    const int16_t savedSlots = varSlots;
    const int16_t savedProcIdent = procIdent;
    const int16_t savedCount = codeCount;
    const int16_t savedMax = maxDepth;
    const int16_t savedDepth = depth;
    // An inner procedure's exits belong to its own loops, not to those around its declaration.
    const int16_t savedLoops = loopDepth;
    const int16_t savedExits = exitCount;
    loopDepth = 0;
    exitCount = 0;
    curProc = p;
    varSlots = 0;
    beginProc(line);
    procTable[size_t(p)].myNam = names;
    const int16_t savedLevel = level;
    ++level;
    if (level >= kMaxLevels) error("Procedure nest too deep");
    scopeStart[level] = scopeBase;

    procBody(fsys, line, name);
    skipToSemicolon();
    --level;
    if (level != savedLevel) error("Procedure nest counter not expected value");
    iIdent = scopeBase;
    scopeBase = savedScope;

    finishProc(p);
    procBlk = std::move(savedBlock);
    maxDepth = savedMax;
    depth = savedDepth;
    curProc = savedProc;
    varSlots = savedSlots;
    procIdent = savedProcIdent;
    codeCount = savedCount;
    loopDepth = savedLoops;
    exitCount = savedExits;
}

// Shared by both kinds of procedure declaration. It returns with the symbol after endproc current.
// A name there is optional, but when present it must match exactly, case included, although the
// overload check ignores case.
void aCompiler::procBody(CBitset fsys, int16_t line, const std::string& name) {
    emit(opLin, 0, line);
    statementList(CBitset(symEndProc) + fsys);
    test(CBitset(symEndProc), "ENDPROC expected");
    emit(opOpi, 0, 0);
    getSym();
    if (sym == symIdent && std::strcmp(id, name.c_str()) != 0) {
        error("endProc name doesn't match the proc name");
    }
}

void aCompiler::parseProcParms(CBitset fsys, std::string& longName) {
    getSym();
    do {
        commaList([&] { prmDeclaration(longName); });
    } while (!(CBitset(symRparen) + fsys).In(uint16_t(sym)));
    test(CBitset(symRparen), "Right parenthesis expected");
    // Offsets count back from the caller's last argument: the last parameter is 0.
    int16_t off = 1;
    for (int i = iIdent; i > procIdent; --i) {
        anIdent& parameter = entry(i);
        // With a High of 1 for each of three parameters, the walk from last to first gives 0, -1
        // and -2.
        off = int16_t(off - parameter.High());
        parameter.SetLowHigh(off, parameter.High());
        // Finds the debug record by counting back from the newest: the last parameter is at
        // nameCount, the one before it at nameCount - 1. This relies on each parameter having
        // added one record, in the same order.
        if (debug) debugNames[size_t(nameCount - (iIdent - i))].SetOffsetCount(off, 1);
    }
    getSym();
}

void aCompiler::prmDeclaration(std::string& longName) {
    if (sym != symIdent) error("Parameter(s) expected");
    enter(objPrm);
    longName += "," + typeName(entry(iIdent).typ);
    if (longName.size() >= sizeString) error("Parameter(s) expected");
    getSym();
}

void aCompiler::parseCon(CBitset) {
    getSym();
    do {
        commaList([&] { conDeclaration(); });
    } while (sym == symIdent);
}

// '#' marks an integer, '%' a real and '$' a text. A name without a mark can only copy another
// constant, whose type it then takes; a literal after it is refused.
void aCompiler::conDeclaration() {
    if (sym != symIdent) error("CON must be followed by an identifier");
    const char tc = char(typeChar);
    // id is overwritten as soon as the value is another constant's name, so the new constant's own
    // name is kept for enterAs to put back.
    const std::string myId = id;
    // A text constant is entered before its value is read.
    if (tc == '$') enter(objCon);
    const int16_t text = iIdent;
    getSym();
    if (sym != symEql) error("Identifier must be followed by =");
    getSym();
    // Enters myId as it was read, with the value.
    const auto enterAs = [&](int32_t value, int16_t type) {
        std::strcpy(id, myId.c_str());
        typeChar = tc;
        conType = type;
        intValue = value;
        enter(objCon);
    };
    // A real constant keeps its literal's text, fraction and all, as text constants do.
    const auto enterReal = [&](const std::string& literal) {
        enterAs(0, typReal);
        std::strcpy(strWk, literal.c_str());
        enterStr();
    };
    const bool number = tc == '#' || tc == '%';
    switch (sym) {
        case symString:
            if (tc != '$') error("Value type doesn't match symbol type");
            if (std::strlen(strWk) >= kMaxLongName) error("String constant too long");
            enterStr();
            break;
        case symInteger:
        case symReal:
            if (!number || (tc == '#' && sym == symReal)) {
                error("Value type doesn't match symbol type");
            }
            // A real constant also accepts an integer literal: x% = 3 keeps the text 3. The
            // reverse, a real literal for an integer constant, was refused above.
            if (tc == '%') {
                enterReal(strWk);
            } else {
                enterAs(intValue, typInt);
            }
            break;
        case symMinus:
            if (!number) error("Value type doesn't match symbol type");
            getSym();
            if (sym != symInteger && !(tc == '%' && sym == symReal)) {
                error("minus (-) must be followed by a number");
            }
            if (tc == '%') {
                enterReal(std::string("-") + strWk);
            } else {
                enterAs(-intValue, typInt);
            }
            break;
        case symIdent: {
            const int i = findIdent(id);
            if (i == 0 || entry(i).knd != objCon) error("= must be followed by value or constant");
            const anIdent other = entry(i);
            if (tc && other.typ != ScalarType(tc)) error("Constant type doesn't match symbol type");
            if (tc == '$') {
                // Entered already: it takes the other constant's text.
                entry(text).val = other.val;
                entry(text).size = other.size;
                if (debug) {
                    // The debug record holds the value without its sign: for -7 it gets 7, while
                    // the identifier keeps -7.
                    debugNames[size_t(nameCount)].val = other.val < 0 ? -other.val : other.val;
                    debugNames[size_t(nameCount)].size = other.size;
                }
            } else {
                enterAs(other.val, other.typ);
                entry(iIdent).size = other.size;
            }
            break;
        }
        default: error("= must be followed by value or constant");
    }
    getSym();
}

void aCompiler::parseVar(CBitset fsys) {
    getSym();
    do {
        commaList([&] { varDeclaration(CBitset(symComma) + fsys); });
    } while (sym == symIdent);
}

// Decides whether a declaration is exported, and consumes the tilde that keeps a name private.
// When unitKind is not 0, or inside a procedure, a tilde is left standing, so the caller's
// identifier check refuses it. Without a tilde the name is exported unless fsys holds symMarker.
bool aCompiler::exportMark(CBitset fsys) {
    if (unitKind != 0 || level != 0) return false;
    if (sym != symTilde) return !fsys.In(symMarker);
    getSym();
    return false;
}

void aCompiler::varDeclaration(CBitset fsys) {
    const bool exported = exportMark(fsys);
    if (sym != symIdent) error("VAR must be followed by an identifier");
    const bool typed = typeChar != 0;
    enter(objVar);
    const int16_t v = iIdent;
    const int16_t record = nameCount;
    if (exported) {
        expList->StrInsert(entry(v).name, atTail);
        exported_.push_back(v);
    }
    const int16_t slot = entry(v).Low();
    if (entry(v).typ > typStr) {
        std::strcpy(strWk, id);
        emit(opObj, importOf(id), slot);
        getSym();
    } else if (typed) {
        getSym();
    }
    if (sym == symIs) error("Type of symbol already set: 'is' not allowed");
    int16_t type = entry(v).typ;
    if (sym == symBecomes) {
        getSym();
        int16_t have = 0;
        expression(have, CBitset(symSemicolon) + CBitset(symComma));
        // A conversion is tried before the types are compared. A variable without a type arrives
        // here with 0, and whatever type these two calls leave becomes its own; a type still 0 is
        // an error.
        convert(type, have);
        checkType(have, type, "Incompatible expression type");
        entry(v).typ = type;
        if (debug) debugNames[size_t(record)].tipe = type;
        if (type == 0) error("type expected for <%s> (varDeclaration 1)", entry(v).name);
        if (type <= typStr) emit(opVar, type, slot);
        emit(opSto, 0, slot);
    } else if (type == 0) {
        error("type expected for <%s> (varDeclaration 2)", entry(v).name);
    } else if (type <= typStr) {
        emit(opVar, type, slot);
    }
}

void aCompiler::parseGlb(CBitset fsys) {
    getSym();
    do {
        commaList([&] { glbDeclaration(CBitset(symComma) + fsys); });
    } while (sym == symIdent);
}

// Globals are addressed by name, not by slot: the slot operand is 0, and strWk carries the name
// when the instruction is emitted.
void aCompiler::glbDeclaration(CBitset) {
    if (sym != symIdent) error("GLB must be followed by an identifier");
    const bool typed = typeChar != 0;
    enter(objGlb);
    const int16_t g = iIdent;
    const int16_t record = nameCount;
    const std::string name = entry(g).name;
    if (entry(g).typ > typStr) {
        std::strcpy(strWk, name.c_str());
        const int16_t imp = importOf(id);
        // Filled again because importOf stands between the first copy and the emit, which needs
        // the global's name there whatever importOf did to the buffer.
        std::strcpy(strWk, name.c_str());
        emit(opGob, imp, 0);
        getSym();
    } else if (typed) {
        getSym();
    }
    // A global of a simple type without an initial value emits no instruction; it is only entered
    // with its name and type.
    if (sym != symBecomes) return;
    getSym();
    int16_t type = entry(g).typ;
    int16_t have = 0;
    expression(have, CBitset(symSemicolon) + CBitset(symComma));
    convert(type, have);
    checkType(have, type, "Incompatible expression type");
    entry(g).typ = type;
    if (debug) debugNames[size_t(record)].tipe = type;
    std::strcpy(strWk, name.c_str());
    emit(opStg, 0, 0);
    if (type == 0) error("type expected for <%s> (glbDeclaration)", name.c_str());
    if (type <= typStr) {
        std::strcpy(strWk, name.c_str());
        emit(opGlb, type, 0);
    } else {
        const int16_t imp = importOf(typeName(type).c_str());
        std::strcpy(strWk, name.c_str());
        emit(opGob, imp, 0);
    }
}
