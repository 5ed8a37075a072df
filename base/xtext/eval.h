// CEval: evaluates short expressions over texts. Every value is a text: numbers are signed
// 32-bit decimal integers written as text, truth values are "TRUE" and "FALSE".
//
// An expression comes in one of two forms. The infix form, which people write, begins with
// "?" (not part of the expression) and is translated into the postfix form: tokens separated
// by blanks, each operator after its operands, evaluated on a stack of texts. Before either
// form is read, every variable reference ("$", a name, "^") is replaced by the variable's
// text from the evaluator's table.
//
// Evaluate answers nothing when an operator or function cannot apply (errEvalOperand, or
// errEvalArithmetic for a division that has no value) or when variable substitution ran away
// (errEvalResolveBound). Syntax codes (29 to 40, base/core/errors.h) come back as the result
// text, in decimal, and codes met inside an expression are written to the standard output as
// the parser goes on.
//
// One thread at a time: the tokenizer lives in the object and the shared table is not locked.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/core/atom.h"
#include "base/core/ptr.h"

class CMap;
class CVars;

enum EXPFORM : int32_t {
    efInfix = 0,
    efPostfix = 1,  // any value but 0
};

class CEval : public CAtom {
    TL_TYPE(Eval, CAtom)
public:
    static constexpr int32_t kDeepestNesting = 200;
    static constexpr int32_t kDeepestResolve = 32;
    static constexpr size_t kLongestResolved = 65536;
    static constexpr int32_t kMostSubstitutions = 4096;

    // Token kinds; tkNone also at the end of the text.
    enum TokenKind : int32_t {
        tkNone = 0,
        tkName,
        tkNumber,
        tkQuoted,
        tkCall,
        tkConditional,
        tkSeparator,
        tkAnd,
        tkOr,
        tkNot,
        tkEqual,
        tkNotEqual,
        tkLess,
        tkLessEqual,
        tkGreater,
        tkGreaterEqual,
        tkPlus,
        tkJoin,
        tkMinus,
        tkTimes,
        tkDivide,
        tkRemainder,
        tkOpen,
        tkClose,
        tkComma,
    };

    // A table of its own.
    CEval();
    // Shares the table; an empty handle gives an evaluator without variables.
    explicit CEval(TPtr<CVars> vars);
    ~CEval() override;

    // The value of the expression; none when an operator or function could not apply. An
    // infix text without its leading "?" is its own value; an empty or null text gives the
    // empty text. Clears Error() first.
    std::optional<std::string> Evaluate(const char* text, EXPFORM form);
    // Every variable reference replaced, again and again while values hold references. A
    // reference to a missing variable stops the work: it and all after it stay as written.
    std::string Resolve(const char* text);
    // The postfix form of an infix expression (without its "?"); none when a code left the
    // parser, with the code in Error().
    std::optional<std::string> Parse(const char* infix);

    // Reads tokens of a copy of the text.
    void OpenTokenizer(const char* text);
    // False when a code was raised, with the code in Error().
    bool GetToken();
    std::string Token() const { return token_; }
    TokenKind Kind() const { return kind_; }
    bool AtEnd() const { return atEnd_; }
    bool EndOfText() const { return AtEnd(); }

    // The value of a bare name met in infix text; false raises errEvalNoValue. A bare name
    // has the empty text as its value here: a derived evaluator may supply values.
    virtual bool GetValue(const char* name, std::string& value);

private:
    using Stack = std::vector<std::string>;
    using Operation = bool (CEval::*)(Stack&);
    struct Operator {
        const char* symbol;
        Operation apply;
    };
    struct Function {
        const char* prefix;
        Operation apply;
    };
    static const Operator kOperators[];
    static const Function kFunctions[];

    void initFunNames();
    [[noreturn]] void error(uint32_t code);

    // Tokenizer and parser (evalparse.cpp).
    std::string parse(const std::string& infix);
    bool getCh();
    void skipSpaces();
    void getToken();
    void getString();
    void getQuotedString(char quote);
    void getOp();
    int16_t arity(const std::string& name);
    bool parms(int16_t arity);
    void outputPostfix(const std::string& symbol);
    void parse1();
    void parse2();
    void parse3();
    void parse4();
    void parse5();
    void parse6();
    void parse7();
    void parse8();

    // Postfix evaluation (evalops.cpp).
    std::optional<std::string> evaluatePostfix(std::string postfix, const char* given);
    bool apply(const std::string& token, Stack& stack);
    bool equal(Stack& stack);
    bool notEqual(Stack& stack);
    bool greaterThan(Stack& stack);
    bool greaterOrEqual(Stack& stack);
    bool lessThan(Stack& stack);
    bool lessOrEqual(Stack& stack);
    bool conditional(Stack& stack);
    bool postFixAnd(Stack& stack);
    bool postFixOr(Stack& stack);
    bool postFixNot(Stack& stack);
    bool add(Stack& stack);
    bool cat(Stack& stack);
    bool subtract(Stack& stack);
    bool negate(Stack& stack);
    bool multiply(Stack& stack);
    bool divide(Stack& stack);
    bool modulus(Stack& stack);
    bool after(Stack& stack);
    bool before(Stack& stack);
    bool cap(Stack& stack);
    bool copy(Stack& stack);
    bool date1(Stack& stack);
    bool date2(Stack& stack);
    bool date(Stack& stack);
    bool del(Stack& stack);
    bool empty(Stack& stack);
    bool extract(Stack& stack);
    bool insert(Stack& stack);
    bool in(Stack& stack);
    bool length(Stack& stack);
    bool month(Stack& stack);
    bool pad(Stack& stack);
    bool position(Stack& stack);
    bool time(Stack& stack);
    bool trim(Stack& stack);
    bool uuid(Stack& stack);
    bool unsupported(Stack& stack);
    bool constant(Stack& stack, const std::string& token);
    bool compare(Stack& stack, bool (*holds)(int32_t, int32_t));
    bool arithmetic(Stack& stack, bool (CEval::*op)(int32_t, int32_t, int32_t&));
    bool sum(int32_t left, int32_t right, int32_t& result);
    bool difference(int32_t left, int32_t right, int32_t& result);
    bool product(int32_t left, int32_t right, int32_t& result);
    bool quotient(int32_t left, int32_t right, int32_t& result);
    bool remainder(int32_t left, int32_t right, int32_t& result);
    int32_t clampedCount(const std::string& value) const;

    TPtr<CVars> vars_;
    TPtr<CMap> funNames_;
    bool atEnd_ = false;
    TokenKind kind_ = tkNone;
    std::string infix_;
    size_t next_ = 0;
    std::string postfix_;
    std::string token_;
    int32_t szExp_ = 0;
    char ch_ = ' ';
    int32_t depth_ = 0;
};
