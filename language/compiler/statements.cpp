// The statement parsers: assignments and calls, the blocks begin, if, loop, repeat and while, the
// jumps exit, exitif, continue and continueif, and return. Jumps forward are emitted with a target
// not yet known and patched when the target is reached. Every statement body is a scope of its
// own: the symbols declared in it leave the table where it ends (their cells stay given out).
#include <cstring>

#include "language/compiler/compiler.h"
#include "language/runtime/zintrel.h"

// Only operand a of the word at index at is replaced; the opcode and the other operand survive the
// decode and encode. The target is narrowed to 16 bits. Callers emit a jump with target 0, keep
// its index, and call this once codeCount has reached the place to land on.
void aCompiler::patch(int at, int target) {
    anIR ir = anIR::Decode(procBlk[size_t(at)]);
    ir.a = int16_t(target);
    procBlk[size_t(at)] = ir.Encode();
}

// scopeBase marks where this body's symbols begin, so setting iIdent back to it drops exactly
// those declared inside. The outer scopeBase is restored last, because iIdent is reset from the
// inner one. Bodies can therefore nest to any level the parser allows.
void aCompiler::body(CBitset fsys) {
    const int16_t saved = scopeBase;
    scopeBase = iIdent;
    statementList(fsys);
    iIdent = scopeBase;
    scopeBase = saved;
}

void aCompiler::statementList(CBitset fsys) {
    statement(fsys);
    while (stmtSyms.In(uint16_t(sym))) {
        // Any other member of stmtSyms here means that a second statement follows the first
        // without a separator.
        if (sym != symSemicolon) error("Semicolon expected");
        while (sym == symSemicolon) getSym();
        // A semicolon may stand before a closing keyword: the statement is then empty. Its symbol,
        // such as END, is in the set passed by the enclosing parser, so statement accepts it and
        // falls to the default case.
        statement(fsys);
    }
}

void aCompiler::statement(CBitset fsys) {
    const aNesting nested(*this);
    if (!fsys.In(uint16_t(sym))) error("Unexpected symbol");
    switch (sym) {
        case symIdent: parseIdent(fsys); break;
        case symBegin: parseBegin(fsys); break;
        case symCon: parseCon(fsys); break;
        case symContinue: parseCont(fsys); break;
        case symContinueIf: parseContIf(fsys); break;
        case symExit: parseExit(fsys); break;
        case symExitIf: parseExitIf(fsys); break;
        case symGlb: parseGlb(fsys); break;
        case symIf: parseIf(fsys); break;
        case symLoop: parseLoop(fsys); break;
        case symProc: parseProc(fsys); break;
        case symRepeat: parseRepeat(fsys); break;
        case symReturn: parseReturn(fsys); break;
        case symVar: parseVar(fsys); break;
        case symWhile: parseWhile(fsys); break;
        default: break;
    }
    // Each statement must leave the evaluation stack as empty as it found it. That is why
    // parseIdent drops the result of a function called as a statement.
    if (depth != 0) error("Stack not empty");
    test(fsys, "Incorrect symbol following statement");
}

void aCompiler::parseIdent(CBitset fsys) {
    if (sym != symIdent) error("Expected an identifier");
    cpIdent info;
    std::string name = id;
    // name is handed to parseTypeParms and then serves as the key for findIdent, as in the symbols
    // of standard procedures like "abs,#". plain keeps the bare identifier, which is what the
    // class table is searched for.
    const std::string plain = name;
    // Taken before getSym, like the name above, since both belong to the symbol about to be left.
    char suffix = char(typeChar);
    getSym();
    if (sym == symLparen) parseTypeParms(fsys, name);
    // The declared type of a symbol assigned to, whatever a suffix makes of its value.
    int16_t declared = 0;
    const int i = findIdent(name.c_str());
    if (i > 0) {
        const anIdent& found = entry(i);
        if (found.knd == objPrc || found.knd == objFnc) parseCall(i);
        static_cast<anIdent&>(info) = found;
        // With loadTyp equal to typ no conversion is pending. A later cast makes the two differ,
        // and identifier reads that difference when it loads the value.
        info.loadTyp = info.typ;
        declared = found.typ;
    } else if (sl->classes->FindClass(plain.c_str())) {
        std::strncpy(info.name, plain.c_str(), kMaxWord);
        // IsModule takes no argument: it asks about the class that FindClass has just found, so no
        // other class lookup may come between the two.
        if (sl->classes->IsModule()) {
            // A call into another module: Module.proc(...).
            moduleName_ = plain;
            // A module has no value of its own. It is only good as the receiver of a following
            // period; if none follows, the end of this method reports it as unrecognized.
            info.knd = objModule;
            info.typ = kModuleType;
        } else if (sym == symIs) {
            // Class:method, a static call.
            getSym();
            anObj kind = objPrc;
            info.typ = parseStaticCall(plain.c_str(), kind, fsys);
            info.knd = kind;
        } else {
            // A constructor call counts as a function because it leaves the new object on the
            // stack. Used as a bare statement, the object is dropped at the end like any other
            // result.
            info.knd = objFnc;
            info.typ = parseCnstrCall(plain.c_str(), name.c_str());
        }
        info.loadTyp = info.typ;
    } else {
        error("Unrecognized identifier <%s>", name.c_str());
    }
    // A type character or a typecast after a component.
    const auto cast = [&] {
        // The type character may have come with the identifier, through typeChar, or may stand as
        // a symbol of its own, for instance after a closing parenthesis. Only in the second case
        // must it be consumed here.
        if (!suffix) {
            suffix = TypeCharOf(sym);
            if (suffix) getSym();
        }
        if (suffix) {
            int16_t want = ScalarType(suffix);
            if (info.knd == objFnc) {
                // The value is on the stack already.
                convert(want, info.typ);
                info.loadTyp = info.typ;
            } else {
                // A variable is not loaded yet, so only the wanted type is noted and loadTyp keeps
                // the stored one. identifier emits the conversion after the load.
                info.typ = want;
            }
            // The lambda shares suffix with the loop over components, so a used character must not
            // be applied a second time.
            suffix = 0;
        } else if (sym == symIs) {
            getSym();
            if (sym != symIdent || !sl->classes->FindClass(id)) error("Typecast expected");
            // As with a suffix on a variable, nothing is emitted here: loadTyp remembers the type
            // held before the cast and typ takes the class, which identifier later turns into
            // opTyp and opChk.
            info.loadTyp = info.typ;
            info.typ = int16_t(sl->types->getTypeIndex(id, hdName));
            if (info.typ == 0) error("Typecast not recognized");
            if (info.typ > typStr) info.imp = importOf(id);
            getSym();
        }
    };
    cast();
    bool chain = false;
    while (sym == symPeriod) {
        chain = true;
        // The receiver is loaded before the member's arguments are parsed, so it lies below them
        // on the stack. For a call result this emits nothing, since the value is there already.
        identifier(info);
        getSym();
        if (sym != symIdent) error("Expected an identifier");
        const std::string member = id;
        suffix = char(typeChar);
        std::string longName = member;
        getSym();
        // The code position after the receiver's load and before the arguments. It must be taken
        // before parseTypeParms runs, and parseTypeCall receives it.
        const int16_t args = codeCount;
        if (sym == symLparen) parseTypeParms(fsys, longName);
        anObj kind = objPrc;
        const int16_t receiver = info.knd == objModule ? kModuleType : info.typ;
        const int16_t result =
            parseTypeCall(receiver, kind, member.c_str(), longName.c_str(), args);
        // The result of this call becomes the receiver of the next period. Starting from a fresh
        // cpIdent keeps the previous component's import and level from leaking into it.
        info = cpIdent();
        std::strncpy(info.name, member.c_str(), kMaxWord);
        info.knd = kind;
        info.typ = result;
        info.loadTyp = result;
        cast();
    }
    if (sym == symBecomes) {
        if (info.knd == objPrc) error("Pproc := exp invalid");
        getSym();
        int16_t have = 0;
        expression(have, fsys);
        // The cell keeps its declared type even if a suffix follows the name: for an integer x
        // written as x$, info.typ is string, yet the value is converted to integer before the
        // store.
        int16_t want = chain ? info.typ : declared;
        convert(want, have);
        checkType(have, want, "Incompatible expression type");
        storeTo(info);
        return;
    }
    // One value, the function's result, is on the stack and nobody takes it. Dropping it brings
    // depth back to the 0 that statement checks.
    if (info.knd == objFnc) {
        if (depth != 1) error("Stack inconsistency");
        emit(opDrop, 0, 0);
    } else if (info.knd == objModule) {
        error("Unrecognized identifier <%s>", moduleName_.c_str());
    }
}

// Variables carry the number of levels between use and declaration: 0 in the same procedure, 1 for
// the one around it. Parameters count down from 255 instead, so the same distances give 255 and
// 254. identifier must use the same encoding, or loads and stores would address different cells.
void aCompiler::storeTo(const anIdent& target) {
    switch (target.knd) {
        case objVar: emit(opSto, int16_t(level - target.lvl), target.Low()); break;
        case objPrm: emit(opSto, int16_t(255 - (level - target.lvl)), target.Low()); break;
        case objGlb:
            // The instruction's operands are both 0; the name of the global travels in strWk,
            // which has to be filled just before the emit.
            std::strncpy(strWk, target.name, sizeString - 1);
            emit(opStg, 0, 0);
            break;
        case objPrc:
        case objFnc: error("Can't handle proc := exp yet");
        case objCon: error("constant not expected");
        default: error("Unrecognized identifier <%s>", target.name);
    }
}

// Loads the value of info onto the stack and then carries out a cast that parseIdent left pending.
// Calls are skipped because their result is already there, and a module because it has no value.
void aCompiler::identifier(cpIdent& info) {
    switch (info.knd) {
        case objCon: error("constant not expected");
        case objVar: emit(opLod, int16_t(level - info.lvl), info.Low()); break;
        case objGlb:
            std::strncpy(strWk, info.name, sizeString - 1);
            emit(opLdg, 0, 0);
            break;
        case objPrm: emit(opLod, int16_t(info.lvl - level + 255), info.Low()); break;
        case objPrc:
        case objFnc:
        case objModule: return;
        default: error("Compiler programming error");
    }
    if (info.loadTyp == info.typ) return;
    if (info.typ > typStr && info.typ != typDynamic) {
        emit(opTyp, info.imp, 1);
    } else {
        int16_t want = info.typ;
        // The value on the stack still has the loaded type, so typ is set back to it before
        // convert is asked to bring it to the wanted one.
        info.typ = info.loadTyp;
        convert(want, info.typ);
    }
    if (info.imp >= 0) emit(opChk, info.imp, 0);
    info.loadTyp = info.typ;
}

// The returned index is what patch needs later. With codeCount at 10 a lone jump lands in word 10
// and 10 is returned; if a lin goes first, the jump is in word 11 and 11 is returned.
int aCompiler::emitJump(uint8_t op, int16_t target) {
    // With debug names a lin may go first: the jump is the word emitted last.
    emit(op, 0, target);
    return codeCount - 1;
}

// Entries start at 1, so slot 0 stays unused and the last usable one is kMaxExits - 1. exitCount
// belongs to the innermost BEGIN or LOOP only, as both save and clear it on entry.
void aCompiler::addExit(uint8_t op) {
    if (exitCount + 1 >= kMaxExits) error("Too many exitIfs and exits");
    ++exitCount;
    loopTable[size_t(loopDepth)].exits[exitCount] = int16_t(emitJump(op, 0));
}

// Lets every recorded exit land on the next word to be emitted. It must run while loopDepth and
// exitCount still describe the block being closed. An entry of -1 comes from a RETURN, which has
// no jump to patch.
void aCompiler::patchExits() {
    const aLoop& loop = loopTable[size_t(loopDepth)];
    for (int k = 1; k <= exitCount; ++k) {
        const int16_t at = loop.exits[k];
        if (at == -1) continue;
        if (at < 0 || at >= kMaxCodeWords) error("System error in exits list");
        patch(at, codeCount);
    }
}

// A BEGIN block takes a place in loopTable just as a LOOP does: EXIT inside it leaves the block,
// and CONTINUE goes back to its start. Without a CONTINUE it runs once.
void aCompiler::parseBegin(CBitset fsys) {
    if (loopDepth + 1 >= kMaxLoops) error("Begin nest too deep");
    ++loopDepth;
    const int16_t saved = exitCount;
    exitCount = 0;
    loopTable[size_t(loopDepth)].mark = codeCount;
    getSym();
    if (sym != symEnd) {
        body(CBitset(symMarker) + CBitset(symEnd) + fsys);
        test(CBitset(symEnd), "END expected");
    }
    if (exitCount > 0) {
        // Emitted before the exits are patched, so they land on the word after it.
        emit(opNix, 0, 0);
        patchExits();
    }
    getSym();
    // The outer block's count comes back so that its next exit is appended behind those it already
    // has.
    exitCount = saved;
    --loopDepth;
    skipToSemicolon();
}

// pending is the jump taken when the latest condition fails, and table collects the jumps that end
// each finished branch. In IF a THEN s ELIF b THEN t ENDIF, the jump of a goes to the test of b,
// the one after s to the end, and the jump of b also to the end.
void aCompiler::parseIf(CBitset fsys) {
    int table[kMaxBranches] = {};
    int exits = 0;
    getSym();
    int16_t type = 0;
    expression(type, CBitset(symDo) + CBitset(symThen) + fsys);
    checkType(type, typBool, "Boolean expression expected");
    test(CBitset(symThen), "THEN expected");
    int pending = emitJump(opJpz, 0);
    getSym();
    if (sym == symEndIf) {
        // An empty THEN part still evaluates its condition; the jump then merely leads to the next
        // word.
        patch(pending, codeCount);
        skipToSemicolon();
        return;
    }
    const CBitset ends = CBitset(symEndIf) + CBitset(symElse) + CBitset(symElif);
    body(CBitset(symMarker) + ends + fsys);
    if (!ends.In(uint16_t(sym))) error("ELIF, ELSE or ENDIF expected");
    while (sym == symElif) parseElIf(fsys, pending, exits, table);
    if (sym != symElse && sym != symEndIf) error("ELSE or ENDIF expected");
    if (sym == symElse) parseElse(fsys, pending, exits, table);
    test(CBitset(symEndIf), "ENDIF expected");
    // After an ELSE pending is -1, because the last failed condition already leads into that part.
    if (pending >= 0) patch(pending, codeCount);
    for (int k = 1; k <= exits; ++k) patch(table[k], codeCount);
    skipToSemicolon();
}

void aCompiler::parseElIf(CBitset fsys, int& pending, int& exits, int* table) {
    if (exits + 1 >= kMaxBranches) error("Too many ELIF parts");
    // The jump over the remaining branches must go before the patch. If it lands in word 8,
    // pending is patched to 9, where the new condition starts; patched earlier, a failed condition
    // would run into the jump and skip this part too.
    table[++exits] = emitJump(opJmp, 0);
    patch(pending, codeCount);
    getSym();
    int16_t type = 0;
    expression(type, CBitset(symDo) + CBitset(symThen) + fsys);
    checkType(type, typBool, "Boolean expression expected");
    test(CBitset(symThen), "THEN expected");
    pending = emitJump(opJpz, 0);
    getSym();
    const CBitset ends = CBitset(symEndIf) + CBitset(symElse) + CBitset(symElif);
    body(CBitset(symMarker) + ends + fsys);
    if (!ends.In(uint16_t(sym))) error("ELIF, ELSE or ENDIF expected");
}

void aCompiler::parseElse(CBitset fsys, int& pending, int& exits, int* table) {
    if (exits + 1 >= kMaxBranches) error("Too many ELIF parts");
    table[++exits] = emitJump(opJmp, 0);
    patch(pending, codeCount);
    // Tells parseIf that no condition is left whose failure needs a target.
    pending = -1;
    getSym();
    body(CBitset(symMarker) + CBitset(symEndIf) + fsys);
}

// Exits are patched only after the jump back is emitted, so they land behind it. An EXIT inside a
// nested BEGIN belongs to that BEGIN and does not count as a way out of this loop.
void aCompiler::parseLoop(CBitset fsys) {
    if (loopDepth + 1 >= kMaxLoops) error("Loop nest too deep");
    ++loopDepth;
    const int16_t saved = exitCount;
    exitCount = 0;
    const int16_t mark = codeCount;
    loopTable[size_t(loopDepth)].mark = mark;
    getSym();
    if (sym == symEndLoop) error("EXITIF or EXIT expected");
    body(CBitset(symMarker) + CBitset(symEndLoop) + CBitset(symEnd) + fsys);
    test(CBitset(symEndLoop), "ENDLOOP expected");
    // A RETURN directly in the loop counts as well, since parseReturn adds an entry of -1.
    if (exitCount == 0) error("EXITIF or EXIT expected");
    emit(opJmp, 0, mark);
    patchExits();
    getSym();
    exitCount = saved;
    --loopDepth;
    skipToSemicolon();
}

void aCompiler::parseExit(CBitset) {
    getSym();
    if (loopDepth == 0) error("No loop to exit");
    addExit(opJmp);
}

void aCompiler::parseExitIf(CBitset fsys) {
    getSym();
    int16_t type = 0;
    expression(type, fsys);
    checkType(type, typBool, "Boolean expression expected");
    if (loopDepth == 0) error("No loop to exit");
    // opJpn leaves on a true condition, the opposite of the opJpz that parseIf uses to skip a
    // branch.
    addExit(opJpn);
}

void aCompiler::parseCont(CBitset) {
    getSym();
    if (loopDepth == 0) error("No loop to continue");
    // The target lies behind and is known already, so nothing is recorded for patching. The mark
    // is that of the innermost BEGIN or LOOP.
    emit(opJmp, 0, loopTable[size_t(loopDepth)].mark);
}

void aCompiler::parseContIf(CBitset fsys) {
    getSym();
    int16_t type = 0;
    expression(type, fsys);
    checkType(type, typBool, "Boolean expression expected");
    if (loopDepth == 0) error("No loop to continue");
    emit(opJpn, 0, loopTable[size_t(loopDepth)].mark);
}

// REPEAT and WHILE take no place in loopTable: an EXIT or CONTINUE in their body acts on the BEGIN
// or LOOP around them. The jump back is taken while the condition is false.
void aCompiler::parseRepeat(CBitset fsys) {
    const int16_t start = codeCount;
    getSym();
    if (sym != symUntil) {
        body(CBitset(symMarker) + CBitset(symUntil) + fsys);
        test(CBitset(symUntil), "UNTIL expected");
    }
    getSym();
    int16_t type = 0;
    expression(type, fsys);
    checkType(type, typBool, "Boolean expression expected");
    emit(opJpz, 0, start);
}

// The condition is evaluated anew on each round. With start at 20, a condition of two words, opJpz
// in 22 and a body in 23 to 25, the jump back stands in 26 and word 22 is patched to 27.
void aCompiler::parseWhile(CBitset fsys) {
    const int16_t start = codeCount;
    getSym();
    int16_t type = 0;
    expression(type, CBitset(symDo) + CBitset(symThen) + fsys);
    checkType(type, typBool, "Boolean expression expected");
    test(CBitset(symDo), "DO expected");
    const int jump = emitJump(opJpz, 0);
    getSym();
    if (sym != symEndWhile) {
        body(CBitset(symMarker) + CBitset(symEndWhile) + CBitset(symEnd) + fsys);
        test(CBitset(symEndWhile), "ENDWHILE expected");
    }
    emit(opJmp, 0, start);
    patch(jump, codeCount);
    skipToSemicolon();
}

void aCompiler::parseReturn(CBitset fsys) {
    getSym();
    // A closing keyword on the same line ends a return without a value.
    const bool value = factorSyms.In(uint16_t(sym)) || sym == symPlus || sym == symMinus;
    if (value) {
        if (scopeBase == 0 && unitKind == 0) error("Cannot RETURN a value from a module");
        int16_t type = 0;
        expression(type, fsys);
        // The symbol at the start of the current level's scope is the procedure itself, and its
        // type is the result type that the value is converted to.
        const anIdent& proc = entry(scopeStart[level]);
        if (proc.knd != objFnc) error("Proc cannot return a value");
        int16_t want = proc.typ;
        convert(want, type);
        checkType(type, want, "Return type incompatible with caller");
        // The result is put away before opOpi, which ends the procedure with or without a value.
        emit(opStf, 0, 0);
    }
    emit(opOpi, 0, 0);
    if (loopDepth > 0) {
        if (exitCount + 1 >= kMaxExits) error("Too many EXITIFs and/or EXITs");
        ++exitCount;
        // No jump needs patching, but the entry makes parseLoop accept a loop that is left by
        // RETURN alone; patchExits passes over it.
        loopTable[size_t(loopDepth)].exits[exitCount] = -1;
    }
}
