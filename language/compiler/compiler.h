// aCompiler: the Zintra compiler object. Compile() turns the source lines of one unit (a module or
// a single procedure) into the chunks of a compiled module. Its two ends are the lexer
// (lexer.cpp), which reads the source lines and hands the parsers one symbol at a time, and the
// code emitter (emit.cpp), which appends instruction words (opcodes.h) to the procedure being
// compiled and keeps its stack depth, with the writers of the compiled module's chunks
// (ship.cpp). Between them work the parsers of units and declarations (units.cpp), statements
// (statements.cpp) and expressions (expressions.cpp), over the symbol table that the runtime
// keeps (compiler.cpp).
//
// A compile error leaves through error(), which throws anExcept: the compilation ends there, and
// Compile() answers false with the message in errorText. There is no recovery.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/core/riff.h"
#include "base/core/strlist.h"
#include "language/compiler/bitset.h"
#include "language/compiler/ident.h"
#include "language/compiler/modfile.h"
#include "language/compiler/opcodes.h"
#include "language/compiler/symbols.h"
#include "language/runtime/globals.h"

class CZintrel;

// The exception of the compiler and the interpreter; the compiler's code is 1.
struct anExcept {
    virtual ~anExcept() = default;
    int32_t code = 0;
    std::string message;
};

// The working copy of one component of an identifier chain: imp is the import number of the
// class of a typecast, -1 when none.
struct cpIdent : anIdent {
    int16_t imp = -1;
};

// The type of a chain component that names a module (kind objModule); the module's name is
// kept apart.
constexpr int16_t kModuleType = -1;

// What the export writer needs of a name of the export list, as the symbol table knows it.
struct anExportInfo {
    anObj kind = objCon;
    int16_t number = 0;                   // a procedure's number, a variable's cell offset
    std::string typeName;                 // empty for a procedure without a result
    std::vector<std::string> paramTypes;  // type names; an empty one is an error
};

// Include directives nest this deep; a file that includes itself stops there too.
constexpr int kMaxIncludes = 32;
// Procedures nest this deep; loop and begin blocks are open at most kMaxLoops - 1 at once, each
// with at most kMaxExits - 1 exits; one if statement has at most kMaxBranches - 1 branches.
constexpr int kMaxLevels = 32;
constexpr int kMaxLoops = 8;
constexpr int kMaxExits = 32;
constexpr int kMaxBranches = 128;
// Statements and expressions nest this deep: deeper source would exhaust the parsers' stack.
constexpr int kMaxNesting = 256;

class aCompiler {
public:
    // The runtime holds the tables the lexer reads; the emitter and the writers need none.
    explicit aCompiler(CZintrel* runtime = nullptr);
    aCompiler(const aCompiler&) = delete;
    aCompiler& operator=(const aCompiler&) = delete;
    virtual ~aCompiler();

    // Compiles one unit into the chunk list: true on success; false after a compile error, with
    // the message and its caption in errorText and errorCaption. Chunks of procedures finished
    // before the error may be in the list: the caller drops it.
    bool Compile(TPtr<CStrList> src, CRifList* target, bool withDebug);
    std::string errorText;
    std::string errorCaption;

    // Appends one instruction to procBlk: op, lvl, a, and for lit the literal value. The texts
    // of glb, gob, lrel, lstr, ldg, stg and cobj come from strWk; for cobj, a is the argument
    // count. With debug on, the first instruction of a new source line gets a lin first.
    void emit(uint8_t op, int16_t lvl, int16_t a, int32_t value = 0);
    // Starts the code of a procedure: a cleared code block, no words, depth 0.
    void beginCode();

    // Reports a compile error: a message box captioned "Compiling" and the module's name, a log
    // line under 'D', and anExcept with code 1 thrown. The text ends with the line number and the
    // trimmed source line.
    [[noreturn]] void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- symbol table and types (compiler.cpp) ----
    void initSymbols();
    // Reports the message unless sym is in the set.
    void test(CBitset set, const char* message);
    // Reports the message unless have is want or has want among its bases.
    void checkType(int have, int want, const char* message);
    // Converts the value on top of the stack, of type fromType, toward toType.
    void convert(int16_t& toType, int16_t& fromType);
    // The newest entry of that name (case ignored), 0 when there is none.
    int findIdent(const char* name);
    // Enters id as a new symbol of the kind; a constant takes conType when id carries no type
    // character.
    void enter(anObj kind);
    int makeTableEntry(anObj kind, int index);
    void makeNameEntry(int index);
    void getAttr(int16_t& type);
    void enterStr();
    bool isUserProc(int index);
    void dumpTable();
    anIdent& entry(int index);
    // The name of a type index (empty when it has none).
    std::string typeName(int type);
    // The import number of a module or class name (added to the import list when missing).
    int16_t importOf(const char* name);

    // ---- units, procedures and declarations (units.cpp) ----
    void parseModule(CBitset fsys);
    void parseProc0(CBitset fsys);
    void parseProc(CBitset fsys);
    // One declaration, then one more after each comma.
    template <class Declare>
    void commaList(Declare declare) {
        declare();
        while (sym == symComma) {
            getSym();
            declare();
        }
    }
    // From the first statement to ENDPROC and the optional name after it, which must be the
    // procedure's.
    void procBody(CBitset fsys, int16_t line, const std::string& name);
    void parseProcParms(CBitset fsys, std::string& longName);
    void prmDeclaration(std::string& longName);
    void parseCon(CBitset fsys);
    void conDeclaration();
    void parseVar(CBitset fsys);
    // A module's own top-level name is exported unless "~" (passed over here) makes it private
    // or the declaration stands where fsys holds the marker.
    bool exportMark(CBitset fsys);
    void varDeclaration(CBitset fsys);
    void parseGlb(CBitset fsys);
    void glbDeclaration(CBitset fsys);

    // ---- statements (statements.cpp) ----
    void statementList(CBitset fsys);
    void statement(CBitset fsys);
    void parseIdent(CBitset fsys);
    void identifier(cpIdent& info);
    void parseBegin(CBitset fsys);
    void parseIf(CBitset fsys);
    void parseElIf(CBitset fsys, int& pending, int& exits, int* table);
    void parseElse(CBitset fsys, int& pending, int& exits, int* table);
    void parseLoop(CBitset fsys);
    void parseRepeat(CBitset fsys);
    void parseWhile(CBitset fsys);
    void parseExit(CBitset fsys);
    void parseExitIf(CBitset fsys);
    void parseCont(CBitset fsys);
    void parseContIf(CBitset fsys);
    void parseReturn(CBitset fsys);

    // ---- expressions and calls (expressions.cpp) ----
    void expression(int16_t& type, CBitset fsys);
    // An operator's instruction codes per operand type (-1: the type is not taken, and the
    // operator is refused with message).
    struct anOperator {
        int16_t intCode, realCode, strCode, boolCode;
        const char* message;
    };
    void emitOperator(int16_t type, const anOperator& op);
    // The operator at sym and the operand after it, parsed by parse and converted to match the
    // left operand's type (convert may change either); answers the operator.
    symbol rightOperand(int16_t& type, void (aCompiler::*parse)(int16_t&, CBitset), CBitset fsys,
                        const char* mismatch);
    void simpleExp(int16_t& type, CBitset fsys);
    void term(int16_t& type, CBitset fsys);
    void factor(int16_t& type, CBitset fsys);
    anObj parseIdent(int16_t& type, CBitset fsys);
    // One name of a chain: the first (member false) or a member of the value of type.
    void identifier(int16_t& type, anObj& kind, CBitset fsys, bool member);
    int16_t parseCall(int index);
    // A method of the class of type called on the receiver and the arguments on the stack; the
    // arguments' code starts at word args.
    int16_t parseTypeCall(int16_t type, anObj& kind, const char* name, const char* longName,
                          int16_t args);
    int16_t parseStaticCall(const char* className, anObj& kind, CBitset fsys);
    // A native class's method called on the receiver and arguments on the stack (an automation
    // call through CObject answers a dynamic value); objFnc or objPrc.
    anObj emitNativeCall(int16_t imp, int32_t s, bool function, bool automation,
                         const std::string& result, bool isStatic = false);
    int16_t parseCnstrCall(const char* className, const char* longName);
    void parseTypeParms(CBitset fsys, std::string& name);

    // The chunk writers, in the order a compile runs them. shipCode follows each finished
    // procedure; shipName follows the unit body.
    void shipCode(int procNr);
    void shipName();
    void shipImports();
    void shipExports();
    void shipProcs();
    void shipNames();

    // ---- the lexer ----
    // Source lines are prepared one at a time: the comment after "--" cut, then a ";" added
    // unless the line ends in an operator, "(", ".", "," or ";" (the statement goes on) or a
    // backslash (which becomes a blank), then a blank. A line "--#I name" includes the file
    // (found as "text/kivs"): its lines are read in the directive's place.

    // Starts reading the lines: the first line prepared and the first symbol read.
    void beginSource(TPtr<CStrList> lines);
    // The next line of the source, following includes, becomes the current one.
    void getALine();
    // The next character becomes ch; at the end of the source "Unexpected end of program".
    void getCh();
    // Reads the next symbol into sym, and by its kind id and typeChar, strWk, intValue.
    void getSym();
    // Gives back the characters of the last symbol (within the current line).
    void pushBack();
    // With "--" at position 0 of a "--#I" line, the included file becomes the source.
    bool pushInclude(int position);
    // At the end of an included file the including one becomes the source again.
    bool popInclude();

    CZintrel* sl = nullptr;
    TPtr<CStrList> source;  // its cursor is on the current line
    std::string srcLine;    // the rest of the prepared line
    int16_t includeDepth = 0;
    int16_t typeChar = 0;  // "?", "#", "%" or "$" after the last identifier, else 0
    char quote = 0;
    char ch = ' ';
    std::string ls;  // the characters consumed since the symbol began
    symbol sym = symNul;
    char id[kMaxWord + 1] = {};  // the last identifier without its suffix
    int32_t intValue = 0;
    int32_t column = 0;  // characters of the prepared line consumed
    int32_t lineLen = 0;

    // Emitter state of the procedure being compiled.
    std::unique_ptr<uint32_t[]> procBlk;
    int16_t codeCount = 0;
    int16_t depth = 0;
    int16_t maxDepth = 0;
    int16_t unit = 1;
    bool debug = false;
    bool newLine = false;  // a source line has begun and has no lin yet
    int16_t lineNo = 0;    // in the file being read
    std::string theLine;   // the current source line as read
    char strWk[sizeString] = {};

    // The unit and its tables.
    CRifList* rif = nullptr;
    modName header;  // size: the variable cells of the unit body
    TPtr<CImpList> impList;
    TPtr<CStrList> expList;
    std::array<modProc, kMaxProcs> procTable{};
    int16_t lastProc = -1;
    int32_t unitKind = 0;  // 0 module, 1 procedure unit

    // Parser state.
    int16_t scopeBase = 0;  // the first symbol of the innermost open block or procedure
    int16_t iIdent = 0;     // the newest symbol
    int16_t scopeStart[kMaxLevels] = {};
    int16_t level = 0;
    int16_t curProc = 0;
    CBitset stmtSyms;
    CBitset factorSyms;
    int16_t loopDepth = 0;
    int16_t exitCount = 0;
    int16_t varSlots = 0;
    int16_t procIdent = 0;  // the procedure whose parameters are being entered
    int16_t conType = 0;    // the type of a constant being entered without a type character
    // The parameter types of the unit's own procedures, by procedure number; the runtime's table
    // holds the standard procedures' rows.
    int16_t procParams[kMaxProcs][kParamColumns] = {};
    // Debug-name records 0 to nameCount (record 0 unused).
    std::vector<dbIdent> debugNames;
    int16_t nameCount = 0;

protected:
    // The symbol table's answer for name n of the export list (1-based); false when it knows no
    // such name.
    virtual bool exportInfo(int32_t n, const char* name, anExportInfo& info);

private:
    struct anInclude {
        int16_t lineNo = 0;
        TPtr<CStrList> source;
    };

    void scanIdent();
    void scanHex();
    void scanNumber();
    void scanFraction();
    void scanExponent(std::string& text);
    void scanString();
    void skipComment();
    // Consumes ch when it is c.
    bool follows(char c);
    void setText(const std::string& text);

    std::array<anInclude, kMaxIncludes> includeStack;

    // Counts one level of statement or expression nesting while it lives.
    class aNesting {
    public:
        explicit aNesting(aCompiler& compiler) : compiler_(compiler) {
            if (++compiler_.nesting_ > kMaxNesting) compiler_.error("Program nested too deep");
        }
        ~aNesting() { --compiler_.nesting_; }
        aNesting(const aNesting&) = delete;
        aNesting& operator=(const aNesting&) = delete;

    private:
        aCompiler& compiler_;
    };
    int32_t nesting_ = 0;

    struct aLoop {
        int16_t mark = 0;
        int16_t exits[kMaxExits] = {};  // 1 to kMaxExits - 1; -1 needs no patch
    };
    std::array<aLoop, kMaxLoops> loopTable{};
    // The symbol of each name of the export list, in its order.
    std::vector<int16_t> exported_;
    int16_t exportedProcs_ = 0;
    // The module named by the last chain component of kind 7.
    std::string moduleName_;

    void runWriters();
    void beginProc(int16_t line);
    void finishProc(int16_t nr);
    void skipToSemicolon();
    void body(CBitset fsys);
    // Emits a jump and answers its index.
    int emitJump(uint8_t op, int16_t target);
    void addExit(uint8_t op);
    void patchExits();
    void patch(int at, int target);
    void typeNative(const std::string& result);
    int16_t resolvedType(const std::string& result);
    void storeTo(const anIdent& target);

    // A drop in front of the words from at on, the code of a call's arguments (which holds no
    // jump): they move up a word, and the value under them goes before they are computed.
    void dropBefore(int16_t at);
    void trace(int16_t at, uint8_t op, int16_t lvl, int16_t a, int32_t value);
    void track(uint8_t op, int16_t lvl, int16_t a);
    void store(uint32_t word);
    void shipList(uint32_t id, CStrList& lines);
    void sideFile(const char* name, CStrList& lines);
};
