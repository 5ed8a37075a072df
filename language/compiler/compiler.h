// aCompiler: the Zintra compiler object. Its two ends are here: the lexer (lexer.cpp), which
// reads the source lines of a unit and hands the parsers one symbol at a time, and the code
// emitter, which appends instruction words (opcodes.h) to the procedure being compiled and
// keeps its stack depth, with the writers of the compiled module's chunks (modfile.h). The
// unit, statement and expression parsers work between them.
//
// A compile error leaves through error(), which throws anExcept: the compilation ends there.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/core/riff.h"
#include "base/core/strlist.h"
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

// What the export writer needs of a name of the export list, as the symbol table knows it.
struct anExportInfo {
    anObj kind = objCon;
    int16_t number = 0;                   // a procedure's number, a variable's cell offset
    std::string typeName;                 // empty for a procedure without a result
    std::vector<std::string> paramTypes;  // type names; an empty one is an error
};

// Include directives nest this deep; a file that includes itself stops there too.
constexpr int kMaxIncludes = 32;

class aCompiler {
public:
    // The runtime holds the tables the lexer reads; the emitter and the writers need none.
    explicit aCompiler(CZintrel* runtime = nullptr);
    aCompiler(const aCompiler&) = delete;
    aCompiler& operator=(const aCompiler&) = delete;
    virtual ~aCompiler();

    // Appends one instruction to procBlk: op, lvl, a, and for lit the literal value. The texts
    // of glb, gob, lrel, lstr, ldg, stg and cobj come from strWk; for cobj, a is the argument
    // count. With debug on, the first instruction of a new source line gets a lin first.
    void emit(uint8_t op, int16_t lvl, int16_t a, int32_t value = 0);
    // Starts the code of a procedure: a cleared code block, no words, depth 0.
    void beginCode();

    // Reports a compile error (logged under 'D') and throws anExcept with code 1.
    [[noreturn]] void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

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
    // Debug-name records 0 to nameCount (record 0 unused).
    std::vector<dbIdent> debugNames;
    int16_t nameCount = 0;

protected:
    // The symbol table's answer for an exported name; false when it knows no such name.
    virtual bool exportInfo(const char* name, anExportInfo& info);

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

    void trace(uint8_t op, int16_t lvl, int16_t a, int32_t value);
    void track(uint8_t op, int16_t lvl, int16_t a);
    void store(uint32_t word);
    void shipList(uint32_t id, CStrList& lines);
    void sideFile(const char* name, CStrList& lines);
};
