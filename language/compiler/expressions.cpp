// The expression parsers, one per operator level (relations, adding, multiplying, factors), and
// the calls: procedures of the unit and standard procedures, methods of modules, script classes,
// native classes and the scalar types, static methods and constructors. Each parser takes the type
// its caller expects (0 for any) and leaves there the type of the value its code pushes.
#include <cstring>

#include "base/core/strings.h"
#include "language/compiler/compiler.h"
#include "language/runtime/zintrel.h"

namespace {

// A called name with its argument types, a method text, a constructor's call text.
constexpr size_t kMaxCallName = 128;
constexpr size_t kMaxMethodText = 512;

// The parsers pass such sets down as the symbols that may follow, each level adding its own
// operators.
CBitset setOf(std::initializer_list<symbol> symbols) {
    CBitset set;
    for (symbol s : symbols) set.Set(uint16_t(s), true);
    return set;
}

// Calls whose stack effect the emitter cannot know.
void adjustDepth(int16_t& depth, int16_t& maxDepth, int change) {
    depth = int16_t(depth + change);
    if (maxDepth < depth) maxDepth = depth;
}

}  // namespace

// Picks the instruction by operand type; a code of -1 means the operator does not exist for that
// type. For symOr, integers give opOpi 9 and booleans opOpi 18, while a real matches no line and
// ends in the operator's own message.
void aCompiler::emitOperator(int16_t type, const anOperator& op) {
    if (type == typInt && op.intCode >= 0) return emit(opOpi, 0, op.intCode);
    if (type == typBool && op.boolCode >= 0) return emit(opOpi, 0, op.boolCode);
    if (type == typReal && op.realCode >= 0) return emit(opOpr, 0, op.realCode);
    if (type == typStr && op.strCode >= 0) return emit(opOps, 0, op.strCode);
    error("%s", op.message);
}

// Parses what stands right of an operator. The operand is parsed with no expected type and then
// converted towards the type on the left, which is already on the stack and decides the operation.
// The operator is saved first because getSym replaces sym, and it is returned so that the caller
// can choose the code after both operands are pushed.
symbol aCompiler::rightOperand(int16_t& type, void (aCompiler::*parse)(int16_t&, CBitset),
                               CBitset fsys, const char* mismatch) {
    const symbol op = sym;
    int16_t right = 0;
    getSym();
    (this->*parse)(right, fsys);
    convert(type, right);
    checkType(right, type, mismatch);
    return op;
}

// Handles at most one relation: the right side is parsed without the relations in its follow set,
// so a second one is left to the follow test. A type passed in applies to the left operand, not to
// the boolean result, and the calls in this file pass 0.
void aCompiler::expression(int16_t& type, CBitset fsys) {
    const aNesting nested(*this);
    const CBitset relations = setOf({symEql, symNeq, symLss, symLeq, symGtr, symGeq});
    simpleExp(type, fsys + relations);
    if (!relations.In(uint16_t(sym))) return;
    const int16_t left = type;
    // Relies on the six relation symbols being consecutive, beginning with symEql. They then give
    // the codes 10 to 15, which binary in emit.cpp counts as taking two operands and leaving one.
    const int16_t code = int16_t(10 + (sym - symEql));
    type = 0;
    getSym();
    simpleExp(type, fsys);
    // Unlike rightOperand, a relation converts neither side: both types must be equal already.
    if (type != left) error("Incompatible expression types");
    if (type == typStr) {
        emit(opOps, 0, code);
    } else if (type == typReal) {
        emit(opOpr, 0, code);
    } else {
        emit(opOpi, 0, code);
    }
    type = typBool;
}

void aCompiler::simpleExp(int16_t& type, CBitset fsys) {
    const CBitset adding = setOf({symPlus, symMinus, symOr});
    bool negate = false;
    if (sym == symPlus || sym == symMinus) {
        if (type != 0 && type != typInt && type != typReal) error("Integer or real expected");
        negate = sym == symMinus;
        getSym();
    }
    term(type, fsys + adding);
    // The sign covers the whole first term and nothing after it: -a * b + c multiplies, negates
    // the product, then adds c. A leading plus emits no code.
    if (negate) emitOperator(type, {1, 1, -1, -1, "Integer or real expected"});
    while (adding.In(uint16_t(sym))) {
        const symbol op = rightOperand(type, &aCompiler::term, fsys + adding,
                                       "Incompatible simple expression types");
        const int16_t code = op == symPlus ? 2 : 3;
        if (op == symOr) {
            emitOperator(type, {9, -1, -1, 18, "Boolean or integer expected"});
        } else {
            emitOperator(type, {code, code, code, -1, "Integer, real, or string expected"});
        }
    }
}

// Multiplying operators bind tighter because simpleExp gets its operands from here. For 1 + 2 * 3
// the three literals are pushed in order, then opOpi 4 multiplies the upper two and opOpi 2 adds.
// Operators of one level are applied left to right as the loop meets them.
void aCompiler::term(int16_t& type, CBitset fsys) {
    const CBitset multiplying = setOf({symTimes, symSlash, symMod, symAnd});
    factor(type, fsys + multiplying);
    while (multiplying.In(uint16_t(sym))) {
        const symbol op =
            rightOperand(type, &aCompiler::factor, fsys + multiplying, "Incompatible term types");
        switch (op) {
            case symTimes: emitOperator(type, {4, 4, -1, -1, "Integer or real expected"}); break;
            case symSlash: emitOperator(type, {5, 5, -1, -1, "Integer expected"}); break;
            case symMod: emitOperator(type, {6, -1, -1, -1, "Integer expected"}); break;
            default: emitOperator(type, {8, -1, -1, 17, "Boolean or integer expected"});
        }
    }
}

// One factor: a second factor right after it is left to the follow test (so that "x := 1 y := 2"
// is a missing semicolon, not two values).
void aCompiler::factor(int16_t& type, CBitset fsys) {
    test(factorSyms, "Expression cannot begin with this symbol");
    switch (sym) {
        case symNot: {
            const aNesting nested(*this);
            if (type != 0 && type != typBool && type != typInt)
                error("Boolean or integer expected");
            getSym();
            factor(type, fsys);
            emitOperator(type, {7, -1, -1, 16, "Boolean or integer expected"});
            // Returns past the follow test at the end, which the inner factor has already made.
            return;
        }
        case symIdent: parseIdent(type, fsys); break;
        case symInteger:
            // With no expected type the literal sets it; otherwise it must agree with what the
            // caller asked for.
            if (type == 0) type = typInt;
            checkType(type, typInt, "Integer not expected");
            emit(opLit, typInt, 0, intValue);
            getSym();
            break;
        case symReal:
            if (type == 0) type = typReal;
            checkType(type, typReal, "Real number not expected");
            // The constant's text is taken from strWk, so the instruction has to be emitted before
            // getSym reads on. The string case below depends on the same order.
            emit(opLrel, 0, 0);
            getSym();
            break;
        case symString:
            if (type == 0) type = typStr;
            checkType(type, typStr, "String not expected");
            emit(opLstr, 0, 0);
            getSym();
            break;
        case symLparen: {
            getSym();
            // The parenthesised part is parsed with a type of its own, since a relation inside may
            // compare operands of another type than its result. The result is then converted to
            // the expected type, if there is one.
            int16_t inner = 0;
            expression(inner, fsys + CBitset(symRparen));
            if (type == 0) type = inner;
            convert(type, inner);
            checkType(inner, type, "Incompatible expression type");
            test(CBitset(symRparen), "Right parenthesis expected");
            getSym();
            break;
        }
        case symValid: {
            getSym();
            if (sym != symLparen) error("Left parenthesis expected");
            getSym();
            int16_t inner = 0;
            expression(inner, fsys + CBitset(symRparen));
            emit(opVld, 0, 0);
            // The result is boolean whatever the operand's type was, and it replaces the type the
            // caller passed in. The depth stays the same, as the emitter counts no change for
            // opVld.
            type = typBool;
            test(CBitset(symRparen), "Right parenthesis expected");
            getSym();
            break;
        }
        default: error("Symbol not recognized");
    }
    test(fsys, "Factor cannot be followed by this symbol");
}

// Parses a name and the members chained to it by periods. The type and kind of one link are the
// receiver for the next: in a.b.c, b is looked up in the type of a, and c in the type that b
// gives. The caller's expected type is overwritten, not checked. The kind is returned because a
// chain may end in a procedure, which leaves no value.
anObj aCompiler::parseIdent(int16_t& type, CBitset fsys) {
    int16_t chain = 0;
    anObj kind = objCon;
    identifier(chain, kind, fsys + CBitset(symPeriod), false);
    if (kind == objPrc) error("Procedure not expected");
    while (sym == symPeriod) {
        getSym();
        identifier(chain, kind, fsys + CBitset(symPeriod), true);
        if (kind == objPrc && sym == symPeriod) error("Procedure not expected");
    }
    // A module's name emits no code, so it has to be followed by one of its members.
    if (kind == objModule) error("Unrecognized identifier <%s>", moduleName_.c_str());
    type = chain;
    return kind;
}

void aCompiler::identifier(int16_t& type, anObj& kind, CBitset fsys, bool member) {
    if (sym != symIdent) error("Identifier expected");
    // The name is copied and the type character saved because getSym moves the scanner on. plain
    // keeps the bare name for class lookups, while name grows by the argument types.
    const std::string plain = id;
    std::string name = plain;
    const char suffix = char(typeChar);
    getSym();
    // Marks where the argument code begins. A receiver is already pushed at this point, so a
    // static method can later have it dropped right here, before the arguments.
    const int16_t args = codeCount;
    if (sym == symLparen) parseTypeParms(fsys, name);
    if (member) {
        const int16_t receiver = kind == objModule ? kModuleType : type;
        // The unit's own identifiers come before classes and are searched with the argument types
        // in the name, so procedures that share a name but differ in arguments are separate
        // entries.
        type = parseTypeCall(receiver, kind, plain.c_str(), name.c_str(), args);
    } else if (const int i = findIdent(name.c_str()); i > 0) {
        const anIdent found = entry(i);
        type = found.typ;
        kind = found.knd;
        const bool object = type > typStr && type != typDynamic;
        const auto known = [&] {
            const std::string className = typeName(type);
            if (className.empty()) error("Lost the type");
            if (!sl->classes->FindClass(className.c_str())) error("Couldn't find the class");
        };
        switch (kind) {
            case objCon:
                if (type == typBool || type == typInt) {
                    emit(opLit, type, 0, found.val);
                } else if (type == typReal || type == typStr) {
                    // A negative value is the negated index of a stored string; otherwise the
                    // value is the single character itself. So -3 fetches item 3 of
                    // stringConstants, and 65 gives the text "A".
                    if (found.val < 0) {
                        sl->stringConstants->StrItem(-found.val, strWk, sizeString);
                    } else {
                        strWk[0] = char(found.val);
                        strWk[1] = 0;
                    }
                    emit(type == typReal ? opLrel : opLstr, 0, 0);
                } else {
                    error("Constant not expected");
                }
                break;
            case objVar:
                if (object) known();
                // Variables are addressed by how many levels out they lie, 0 being the current
                // one.
                emit(opLod, int16_t(level - found.lvl), found.Low());
                break;
            case objGlb:
                if (object) known();
                std::strncpy(strWk, found.name, sizeString - 1);
                emit(opLdg, 0, 0);
                break;
            // Parameters count down from 255 where variables count up from 0: one of the current
            // level gives 255, one a level further out 254. The level byte thus tells the two
            // apart.
            case objPrm: emit(opLod, int16_t(found.lvl - level + 255), found.Low()); break;
            case objPrc: error("Proc not expected");
            case objFnc: type = parseCall(i); break;
            default: error("Compiler programming error");
        }
    } else if (sl->classes->FindClass(plain.c_str())) {
        // IsModule answers for the class that FindClass has just made current, so no other lookup
        // may come between them.
        if (sl->classes->IsModule()) {
            moduleName_ = plain;
            kind = objModule;
            type = kModuleType;
            return;
        }
        if (sym == symIs) {
            getSym();
            type = parseStaticCall(plain.c_str(), kind, fsys);
        } else {
            type = parseCnstrCall(plain.c_str(), name.c_str());
            kind = objFnc;
        }
    } else {
        error("Unrecognized identifier <%s>", name.c_str());
    }
    char convertTo = suffix;
    // A type character that belongs to the identifier itself comes first; without one, the next
    // symbol may supply it. A conversion of either kind excludes a typecast on the same link, as
    // the two are alternatives.
    if (!convertTo) {
        convertTo = TypeCharOf(sym);
        if (convertTo) getSym();
    }
    if (convertTo) {
        int16_t want = ScalarType(convertTo);
        convert(want, type);
    } else if (sym == symIs) {
        getSym();
        if (sym != symIdent || !sl->classes->FindClass(id)) error("Typecast expected");
        const int16_t cast = int16_t(sl->types->getTypeIndex(id, hdName));
        if (cast == 0) error("Typecast not recognized");
        // The import is looked up while id still holds the class name, before getSym moves on.
        // Neither opTyp nor opChk changes the tracked depth: the cast works on the value already
        // pushed.
        const int16_t imp = importOf(id);
        emit(opTyp, imp, 1);
        emit(opChk, imp, 0);
        type = cast;
        getSym();
    }
}

// Pushes the arguments from left to right and appends a comma and the type of each to the name,
// with @ standing for nil: f(nil, nil) becomes "f,@,@" and f() stays "f". This extended name is
// what selects among methods with the same plain name. A semicolon also ends the loop, so an
// unclosed list is reported instead of being read past the statement.
void aCompiler::parseTypeParms(CBitset fsys, std::string& name) {
    getSym();
    while (sym != symRparen && sym != symSemicolon) {
        if (sym == symNil) {
            name += ",@";
            emit(opLnil, 0, 0);
            getSym();
        } else {
            int16_t type = 0;
            expression(type, fsys + setOf({symComma, symRparen, symSemicolon}));
            name += "," + typeName(type);
        }
        if (name.size() >= kMaxCallName) {
            error("Call with too many arguments <%s>", name.substr(0, kMaxCallName).c_str());
        }
        if (sym != symComma && sym != symRparen) error("Right parenthesis or comma expected");
        if (sym == symComma) getSym();
    }
    if (sym != symRparen) error("Right parenthesis expected");
    getSym();
}

// Emits the call of a procedure whose arguments are already on the stack. One of the unit needs
// explicit instructions to pop its arguments and load its result. A standard one removes its
// operands itself, which the emitter counts from the level operand; the result is added here
// because the instruction does not show whether there is one. With two operands and a result the
// depth thus goes down by 2 and up by 1.
int16_t aCompiler::parseCall(int index) {
    const anIdent& proc = entry(index);
    if (isUserProc(index)) {
        emit(opCal, int16_t(proc.lvl + 1), proc.Low());
        if (proc.High() < 0) error("Compiler programming error");
        emit(opPop, 0, proc.High());
        if (proc.knd == objFnc) emit(opLdf, 0, 0);
    } else {
        emit(opCsys, proc.High(), int16_t(proc.sid & 0xFF));
        if (proc.knd == objFnc) adjustDepth(depth, maxDepth, 1);
    }
    return proc.typ;
}

// Marks the type of a native result. The last operand of opTyp tells how to read the one before
// it: 0 for a scalar type's index, 1 for an import number.
void aCompiler::typeNative(const std::string& result) {
    const int16_t index = int16_t(sl->types->getTypeIndex(result.c_str(), hdName));
    if (index <= typStr) {
        emit(opTyp, index, 0);
        return;
    }
    char name[kMaxCallName] = {};
    if (sl->types->getRefType(index, name, sizeof name) == 0) {
        error("Couldn't resolve type %s", result.c_str());
    }
    emit(opTyp, importOf(name), 1);
}

// Follows a type name to the type it refers to. An unknown name and one that leads nowhere both
// end as 0 and share one message.
int16_t aCompiler::resolvedType(const std::string& result) {
    const int32_t index = sl->types->getTypeIndex(result.c_str(), hdName);
    char name[kMaxCallName] = {};
    const int32_t resolved = index > 0 ? sl->types->getRefType(index, name, sizeof name) : 0;
    if (resolved == 0) error("Could not resolve type %s", result.c_str());
    return int16_t(resolved);
}

int16_t aCompiler::parseTypeCall(int16_t type, anObj& kind, const char* name, const char* longName,
                                 int16_t args) {
    CClasses& classes = *sl->classes;
    std::string className = type == kModuleType ? moduleName_ : typeName(type);
    if (className.empty() || !classes.FindClass(className.c_str())) {
        error("Unrecognized identifier <%s>", name);
    }
    const bool automation = className == "CObject";
    if (!automation) {
        // The class list holds a current class, and FindMethod searches that one, so each step up
        // must select the base before trying again. When the loop ends, className is the class in
        // which the method was found, and the import below is made for it. CObject skips the
        // search: its calls go out under the name as written.
        while (!classes.FindMethod(longName, sl->types)) {
            const std::string base = classes.GetBaseName();
            if (base.empty()) error("Unrecognized identifier <%s>", longName);
            if (!classes.FindClass(base.c_str()))
                error("Compiler programming error <%s>", base.c_str());
            className = base;
        }
    }
    const bool function = classes.IsFunction();
    const std::string result = classes.GetReturnType();
    const char language = classes.GetClassLang();
    if (classes.IsModule()) {
        const int16_t number = int16_t(classes.GetMethodNr());
        const int32_t s = classes.GetStackAdj("");
        // Method numbers start at 1 and the instruction's at 0, so method 1 is emitted as 0.
        emit(opCmod, importOf(className.c_str()), int16_t(number - 1));
        if (language == 'K') {
            emit(opPop, 0, int16_t(s - 1));
            kind = objPrc;
            if (function) {
                kind = objFnc;
                emit(opLdf, 0, 0);
            }
        } else if (function) {
            typeNative(result);
            adjustDepth(depth, maxDepth, -(s - 1));
            kind = objFnc;
        } else {
            adjustDepth(depth, maxDepth, -s);
            kind = objPrc;
        }
    } else if (type > typStr) {
        const std::string text = automation ? longName : classes.GetMethodName();
        if (text.size() >= kMaxMethodText) error("Method text too long <%s>", name);
        std::strncpy(strWk, text.c_str(), sizeString - 1);
        const int32_t s = classes.GetStackAdj(text.c_str());
        const int16_t imp = importOf(className.c_str());
        if (language == 'K') {
            // The instruction carries the arguments without the receiver, and the pop takes both:
            // with s at 3, opCobj gets 2 and opPop removes 3.
            emit(opCobj, imp, int16_t(s - 1));
            emit(opPop, 0, int16_t(s));
            kind = objPrc;
            if (function) {
                kind = objFnc;
                emit(opLdf, 0, 0);
            }
        } else if (!automation && classes.IsStatic()) {
            // A static method takes no receiver: the one computed goes before the arguments,
            // and the call is the one through the class.
            dropBefore(args);
            // One less is passed because the receiver is gone by now. With s at 3 the call counts
            // 2, and a function leaves the depth 1 - 2 = -1 from where the drop put it.
            kind = emitNativeCall(imp, s - 1, function, false, result, true);
        } else {
            kind = emitNativeCall(imp, s, function, automation, result);
        }
    } else {
        // The scalar types' methods are the standard procedures with the receiver as their first
        // operand: counted as the direct call counts them.
        const int32_t s = classes.GetStackAdj("");
        emit(opCsys, int16_t(s), int16_t(classes.GetMethodNr() & 0xFF));
        adjustDepth(depth, maxDepth, 1);
        kind = objFnc;
    }
    // A procedure has no type, and a CObject call has one known only at run time, so neither is
    // resolved.
    if (kind != objFnc) return 0;
    if (automation) return typDynamic;
    return resolvedType(result);
}

// Handles a method called through its class name. The method has to be found in the named class
// itself; the base classes are not searched as they are in parseTypeCall.
int16_t aCompiler::parseStaticCall(const char* className, anObj& kind, CBitset fsys) {
    CClasses& classes = *sl->classes;
    if (sym != symIdent) error("Method expected for <%s>", className);
    std::string name = id;
    getSym();
    if (sym == symLparen) parseTypeParms(fsys, name);
    // The class is selected again because parsing the arguments may have made another one current.
    // strWk is filled further down for the same reason: string arguments pass through it.
    if (!classes.FindClass(className)) error("Type expected for <%s> (parseStaticCall)", className);
    if (!classes.FindMethod(name.c_str(), sl->types))
        error("Method expected for <%s>", name.c_str());
    if (!classes.IsStatic()) error("<%s> must be static", name.c_str());
    // Static methods of modules, script classes and the scalar types have no call form.
    if (classes.IsModule() || classes.GetClassNr() <= typStr || classes.GetClassLang() == 'K') {
        error("Static call of <%s> not supported", name.c_str());
    }
    const bool automation = std::strcmp(className, "CObject") == 0;
    const bool function = classes.IsFunction();
    const std::string result = classes.GetReturnType();
    const int32_t s = classes.GetStackAdj("");
    std::strncpy(strWk, classes.GetMethodName().c_str(), sizeString - 1);
    kind = emitNativeCall(importOf(className), s, function, automation, result, !automation);
    if (!function) return 0;
    return automation ? int16_t(typDynamic) : resolvedType(result);
}

// Emits a native method call whose text is already in strWk, and corrects the depth, which the
// emitter does not derive from opCobj. The s operands go away and a function leaves one value:
// with s at 3 a procedure lowers the depth by 3, a function by 2. A function's result is followed
// by opTyp; kMethodOwnClass takes the place of the parameter count where the import gives the
// class.
anObj aCompiler::emitNativeCall(int16_t imp, int32_t s, bool function, bool automation,
                                const std::string& result, bool isStatic) {
    if (!function) {
        // A static procedure has no receiver to name its class: the import does.
        emit(opCobj, imp, isStatic ? int16_t(kMethodOwnClass) : int16_t(s - 1));
        adjustDepth(depth, maxDepth, -s);
        return objPrc;
    }
    if (automation) {
        emit(opCobj, imp, int16_t(s - 1));
        emit(opTyp, importOf("CObject"), 1);
    } else {
        emit(opCobj, imp, kMethodOwnClass);
        typeNative(result);
    }
    adjustDepth(depth, maxDepth, 1 - s);
    return objFnc;
}

int16_t aCompiler::parseCnstrCall(const char* className, const char* longName) {
    CClasses& classes = *sl->classes;
    if (!classes.FindClass(className)) error("Type expected for <%s> (parseCnstrCall)", className);
    const char language = classes.GetClassLang();
    // The constructor is searched under the class name, a period, and the call name with its
    // argument types: CFoo(nil) is looked up as "CFoo.CFoo,@".
    const std::string text = std::string(className) + "." + longName;
    if (text.size() >= sizeString)
        error("Type <%s> does not have specified constructor", className);
    if (!classes.FindLongName(text.c_str(), sl->types)) {
        error("Type <%s> does not have specified constructor", className);
    }
    std::strncpy(strWk, classes.GetMethodName().c_str(), sizeString - 1);
    const int32_t s = classes.GetStackAdj("");
    const std::string result = classes.GetReturnType();
    const int16_t imp = importOf(className);
    emit(opCobj, imp, kMethodOwnClass);
    emit(opTyp, imp, 1);
    if (language == 'K') {
        emit(opPop, 0, int16_t(s - 1));
        emit(opLdf, 0, 0);
    } else {
        // There is no receiver, so the arguments number s - 1 and the new object adds one. Without
        // arguments s is 1 and the depth rises by 1. The branch above reaches the same balance
        // through opPop and opLdf.
        adjustDepth(depth, maxDepth, 2 - s);
    }
    const int32_t type = sl->types->getTypeIndex(result.c_str(), hdName);
    // The constructor's declared result decides the type; when that name is not known, the class
    // itself does.
    return int16_t(type > 0 ? type : sl->types->getTypeIndex(className, hdName));
}
