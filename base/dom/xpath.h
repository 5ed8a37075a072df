// CXPath: the system's XPath 1.0 engine, with the match operators ~ and !~ and the functions
// lower-case, upper-case and match. An expression is compiled in two stages: a tokenizer and a
// recursive-descent parser, one routine per production, write a postfix code (xpathcode.h);
// a stack evaluator runs that code against a DOM document.
//
// The system's own reading of the language, kept on purpose: entity references (&lt; &#65;) are
// decoded everywhere in the expression, literals included; the names and, or, mod and div are
// operators unless "@", "::", "(", "[", "," or an operator symbol stands before them; a stray
// token ends an expression, and the tokens after it start the next one.
//
// Bytes of 0x80 and above are letters: they start and continue names and pass through
// literals unchanged.
//
// An evaluator serves one thread at a time. Errors are numbers (xpathcode.h) thrown inside the
// engine and caught by its public operations, which keep them as the object's error code.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/core/atom.h"
#include "base/dom/xpathcode.h"

class CNode;
class CNodeList;
class CRecord;
class CVars;
class CXPathItem;

class CXPath : public CAtom {
    TL_TYPE(XPath, CAtom)
public:
    // Without a variable table a variable reference fails with XPE_NOVARIABLES.
    CXPath();
    // The table is not counted: the caller keeps it alive while the evaluator uses it.
    explicit CXPath(TPtr<CVars> variables);
    ~CXPath() override;

    // The postfix code of the expression. After a syntax error the code ends with the XP_ERROR
    // field and Error() gives the number; after a clean parse Error() is 0. A null or empty
    // expression gives the empty code and leaves Error() as it was.
    std::string Parse(const char* path);

private:
    // ---- tokenizer ----
    void startTokenizer(const char* source);
    // Reads the next character, an entity reference decoded, into ch_; sets atEnd_ at the end.
    void getCh();
    // The first character after the current one that is not a blank; 0 at the end.
    char chkCh() const;
    // The current character, or chkCh() when the current one is a blank.
    char nextNonBlank() const;
    void skipSpaces();
    // Reads the next token into token_ and tokenType_; XP_END when the source is exhausted.
    uint16_t getParseToken();
    void nameToken();
    uint16_t nameKind() const;
    void variableToken();
    void numberToken();
    void literalToken();
    void operatorToken();
    // One character that may pair with the one before it ("<=", "//"): consumed when it is c.
    bool pairs(char c);

    // ---- parser, one routine per production ----
    // operand { operator operand }, each operator written after its right operand.
    void leftAssociative(void (CXPath::*operand)(), std::initializer_list<uint8_t> operators);
    void expr();
    void orExpr();
    void andExpr();
    void equalityExpr();
    void relationalExpr();
    void additiveExpr();
    void multiplicativeExpr();
    void unaryExpr();
    void unionExpr();
    void pathExpr();
    bool filterExpr();
    bool primaryExpr();
    void functionCall();
    void locationPath();
    // levels: the path separators already written for the path.
    void relativeLocationPath(uint16_t levels);
    // A "/" or "//" after a step: writes its fields and counts its levels; true when a step
    // follows.
    bool pathSeparator(uint16_t& levels);
    void step();
    void abbreviatedStep();
    void axisName();
    void nodeTest();
    void nameTest();
    void nodeType();
    void predicateExpr();
    // "//" once its token is read: the step descendant-or-self::node() and, unless nothing
    // follows, the path separator after it. Returns the levels written.
    uint16_t descendantStep();
    // The current token must be the given one (else the error is thrown); reads the next.
    void expect(uint16_t code, uint32_t error);

    // ---- postfix output ----
    void emit(uint8_t code, std::string_view text = {});
    void emitUnwind(uint16_t levels);
    void emitError(uint32_t error);

    // ---- evaluator ----
    void initEvalTokenizer(const char* code);
    uint16_t getEvalToken();
    void eval(const char* code);
    TPtr<CNodeList> evalPredicate(TPtr<CNodeList> nodes, const char* code, direction order);
    void evalNmbr();
    void evalAnd();
    void evalOr();
    void evalNegate();
    void evalStep();
    void evalPath();
    void evalRoot();
    void evalUnwind();
    void evalLBox();
    void evalUnion();
    void evalVariable();
    void evalQuotedString();
    void evalPlus();
    void evalMinus();
    void evalMul();
    void evalDiv();
    void evalMod();
    void evalUnaryMinus();
    void evalFunction();
    void evalEQ();
    void evalNE();
    void evalGTE();
    void evalGT();
    void evalLTE();
    void evalLT();
    void evalRX();
    void evalNRX();

    // ---- axes: each returns a new list of the nodes that pass the test, in the axis's order ----
    TPtr<CNodeList> travelOnAxis(TPtr<CNode> node, const char* axis, const char* test);
    TPtr<CNodeList> ancestor(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> ancestorOrSelf(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> attribute(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> child(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> descendant(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> descendantOrSelf(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> following(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> followingSibling(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> nameSpace(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> parent(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> preceding(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> precedingSibling(TPtr<CNode> node, const char* test);
    TPtr<CNodeList> self(TPtr<CNode> node, const char* test);
    void downInDocOrder(TPtr<CNodeList> list, TPtr<CNode> node, const char* test);
    void downInBackOrder(TPtr<CNodeList> list, TPtr<CNode> node, const char* test);

    // ---- conversions: new items, the argument untouched ----
    std::string stringValue(TPtr<CNode> node);
    double numberValue(TPtr<CNode> node);
    TPtr<CXPathItem> convertToBoolean(TPtr<CXPathItem> item);
    TPtr<CXPathItem> convertToNumber(TPtr<CXPathItem> item);
    TPtr<CXPathItem> convertToString(TPtr<CXPathItem> item);

    // Text of the current token; the evaluator reads each postfix field into it.
    std::string token_;
    uint16_t tokenType_ = 0;
    char ch_ = ' ';
    CVars* variables_ = nullptr;
    // 1-based number of the next postfix field to read.
    uint32_t evalIndex_ = 0;
    TPtr<CRecord> postfix_;
    // The child and attribute axes create the node they do not find.
    bool createMissing_ = false;
    bool atEnd_ = true;
    // The current token is an operator symbol; prevOpFlag_ and prevType_ describe the one
    // before it, which decides whether and, or, mod and div are operators.
    bool opFlag_ = false;
    bool prevOpFlag_ = false;
    int16_t prevType_ = 0;
    std::string source_;
    // The next unread character of source_.
    const char* cursor_ = nullptr;
    std::string output_;
    uint16_t outputFields_ = 0;
    // Expressions the parser has open, each inside the one before; a depth guard.
    uint16_t nesting_ = 0;
};
