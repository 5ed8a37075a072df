// TPathParser: the tokenizer and the recursive-descent parser of topic paths, one routine per
// production, writing the fields of tpathcode.h. Internal to the path object (tpath.h).
//
// Syntax errors are thrown as uint32_t TPE_ codes; the fields written before the error stay.
// The names and, or, mod and div are operators unless "@", "::", "(", "[", "," or an operator
// symbol stands before them. Names, literals and the whole path have no length limit; bytes of
// 0x80 and above are letters of names and are kept as they are in literals.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "window/topics/tpathcode.h"

class TPathParser {
public:
    // Parses the whole path into fields (appended). Throws on a syntax error, a token left
    // after the expression included.
    void Parse(std::string_view path, TPathFields& fields);

private:
    // ---- tokenizer ----
    // Reads the next byte into ch_; at the end ch_ is 0 and atEnd_ is set.
    void getCh();
    // The first byte after the current one that is not a blank; 0 at the end.
    char chkCh() const;
    void skipSpaces();
    // Reads the next token into token_ and op_; TP_END when the path is exhausted.
    void getParseToken();
    void getSymbol();
    // Whether the name just read is an operator name at this place.
    bool operatorPlace() const;
    void getFind();
    void getVariable();
    void getNumber();
    void getQuotedString();
    void getOp();
    // The current byte, taken into the token when it is c.
    bool pairs(char c);

    // ---- parser ----
    // operand { operator operand }, each operator written after its right operand.
    void leftAssociative(void (TPathParser::*operand)(), std::initializer_list<uint8_t> operators);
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
    void descendantPath();
    // count: the context entries the path has pushed so far.
    void relativeLocationPath(uint32_t count);
    void step();
    void abbreviatedStep();
    void axisName();
    void nodeTest();
    void nameTest();
    void nodeType();
    void predicateExpr();
    // The current token must be the given one, else the error is thrown; reads the next.
    void expect(uint8_t code, uint32_t error);

    void emit(uint8_t code, std::string_view text = {});

    std::string_view path_;
    // The index of the next byte of path_ to read.
    size_t next_ = 0;
    char ch_ = ' ';
    bool atEnd_ = false;
    std::string token_;
    uint8_t op_ = 0;
    // The current token is an operator symbol; prevOpToken_ and prevOp_ describe the one
    // before it.
    bool opToken_ = false;
    bool prevOpToken_ = false;
    uint8_t prevOp_ = 0;
    // Expressions open inside one another.
    uint16_t nesting_ = 0;
    TPathFields* fields_ = nullptr;
};
