// XPathEngine: the machinery behind CXPath (base/dom/xpath.h), one concern per file:
// xpathparse.cpp (tokenizer and parser to postfix code, xpathcode.h), xpatheval.cpp (the stack
// evaluator), xpathaxes.cpp, xpathcompare.cpp and xpathfunc.cpp. Internal: only CXPath and
// those files include this header. Errors are thrown as uint32_t XPE_ numbers inside the
// engine and caught at its entry points, which keep them as the owner's error code.
//
// An expression is compiled in two stages: a tokenizer and a recursive-descent parser, one
// routine per production, write a postfix code (xpathcode.h); a stack evaluator runs that
// code. The names and, or, mod and div are operators unless "@", "::", "(", "[", "," or an
// operator symbol stands before them; a stray token ends an expression, and the tokens after
// it start the next one. A step lists the nodes of each context node in turn (xpathvalue.h
// gives the conversions).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/var.h"
#include "base/dom/xpath.h"
#include "base/dom/xpathcode.h"
#include "base/dom/xpathvalue.h"

class XPathEngine {
public:
    XPathEngine(CXPath& owner, TPtr<CVars> variables);
    void setVariables(TPtr<CVars> variables) { variables_ = variables; }

    // CXPath::Parse.
    std::string Parse(const char* path);
    // The steps that the three public calls share: the one value the expression leaves, or
    // empty with the error code set.
    TPtr<CXPathItem> select(TPtr<CNode> context, const char* path);
    // Sets createMissing_ and checks the context: a document or an element.
    bool selectOK(TPtr<CNode> context, bool create);

    // The context node of the last call, or the node the last SelectSingleNode found.
    TPtr<CNode> current_;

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
    void leftAssociative(void (XPathEngine::*operand)(), std::initializer_list<uint8_t> operators);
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
    using Nodes = XPathNodes;
    // One field of the postfix code, decoded once when the code is loaded.
    struct Field {
        uint8_t code = XP_END;
        // The text after the code byte; a literal's blanks restored.
        std::string text;
        // XP_LBOX: the index of its XP_RBOX; XP_AXISNAME: the Axis; a node test: its Test;
        // XP_UNWIND: the levels.
        int32_t aux = 0;
        // XP_NMBR: the longest leading number of the text.
        double number = 0;
        // The item of the value that the field computes, used again whenever nothing else holds
        // it: a predicate runs its fields once for every candidate.
        mutable TPtr<CXPathItem> item;
    };
    // Fields [begin, end) of the loaded code: a whole expression, or one predicate.
    struct Range {
        uint32_t begin;
        uint32_t end;
    };

    // Loads the code string (a record of blank-delimited fields) into code_; XPE_BADCODE for a
    // code that the parser cannot have made.
    void initEvalTokenizer(const std::string& code);
    // Makes the next field of the running range the current one; XP_END past its last.
    uint16_t getEvalToken();
    // The current field's text, after its code byte.
    const std::string& fieldText() const { return field_->text; }
    // Runs a code string from its first field to its end.
    void eval(const std::string& code);
    // Runs fields of the loaded code.
    void run(Range range);
    // Keeps, of the nodes from index from on, those for which the predicate holds, in list
    // order; the nodes before stay. Leaves the evaluation position as it found it.
    void evalPredicate(Nodes& nodes, uint32_t from, Range predicate, direction order);
    // Pushes a node set of the evaluator's own on the value stack.
    void pushNodes(Nodes nodes);
    // The field's item, made afresh (see Field::item).
    static CXPathItem* fieldItem(const Field& field);
    // The predicates that start at the current field, in order; the current field becomes the
    // first one after them.
    void collectPredicates(std::vector<Range>& predicates);
    // A location step as its fields give it: axis, node test, predicates.
    struct Step;
    // Reads the step that starts at the current field; the current field becomes the first one
    // after it.
    void readStep(Step& step);
    // Appends the nodes that the step gives from one context node.
    void applyStep(const Step& step, CNode* node, Nodes& result);
    // Keeps, of the nodes from index from on, those that pass the step's predicates.
    void applyPredicates(const Step& step, Nodes& result, uint32_t from);
    // Whether the step just read is descendant-or-self::node() followed by "/" and another
    // step: the two run as one walk.
    bool descendantsThenStep(const Step& step) const;
    // Runs the step after "/" from every node below and at the context nodes.
    void evalDescendantsThenStep(const Field& first, const CXPathItem& context);
    // Appends what the step gives from each node of descendant-or-self::node() from the context
    // nodes: the nodes of each context node's walk in document order, each node once, where
    // the walk of an earlier context node first met it.
    void walkDescendantsThenStep(const Step& step, const CXPathItem& context, Nodes& result);
    // Appends what the step gives from the node and, when it is an element or a document, from
    // every node below it, in document order, but for the nodes that skip names and their
    // subtrees.
    template <class Skip>
    void walkThenStep(const Step& step, CNode* top, Skip skip, Nodes& result);
    // Whether the step just read is a child step without predicates whose nodes the count()
    // right after its path only counts: count(//name) and the like.
    bool onlyCounted(const Step& step) const;
    // The value stack must hold n items (an argument marker counts), else XPE_OPERANDS.
    void needOperands(int32_t n) const;
    // Pushes a step's node set on the value stack or, when a path separator follows, makes it
    // the context of the next step at once (enterPath). distinct: no node can be in it twice.
    void pushStep(CXPathItem* item, bool distinct);
    // Makes the node set the context of the next step, each node once, and reads the next
    // field.
    void enterPath(TPtr<CXPathItem> item, bool distinct);
    // The node set with each node once, where it first comes: the item itself when it has no
    // node twice.
    static TPtr<CXPathItem> distinctNodes(TPtr<CXPathItem> item);
    // Pops the value stack; the item must be a node set, else XPE_NOTNODESET.
    TPtr<CXPathItem> popNodeSet();
    // Pops the right operand, then the left one, converted.
    void popNumbers(double& left, double& right);
    void popBooleans(bool& left, bool& right);
    // The whole field, code byte included, as a string.
    void pushField();
    // The value of the current literal or number field.
    void pushConstant();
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

    // ---- comparison and match operators ----
    // Each pops the right operand, then the left one (XPE_OPERANDS when there are not two),
    // pushes a boolean and reads the next field. XPE_TYPES for an operand without a value type,
    // and for ~ and !~ a right operand that is not a string.
    void evalEQ();
    void evalNE();
    void evalGTE();
    void evalGT();
    void evalLTE();
    void evalLT();
    void evalRX();
    void evalNRX();
    // The shared steps: op is the operator's code (XP_EQ ... XP_LT).
    void evalComparison(uint8_t op);
    void evalMatching(bool negate);
    // Whether the pattern (a pair of enclosing slashes dropped) matches the text; a pattern that
    // does not compile matches nothing. XPE_MATCHLIMIT when the match runs past its bounds.
    static bool patternMatches(const std::string& pattern, const std::string& text);

    // ---- function library ----
    // Calls the function that the field names (XPE_BADFUNCTION for an unknown name), then reads
    // the next field. Each function pops its arguments down to the argument marker and pushes
    // one result.
    void evalFunction();
    void evalBoolean();
    void evalNot();
    void evalTrue();
    void evalFalse();
    void evalNumber();
    void evalSum();
    void evalFloor();
    void evalCeiling();
    void evalRound();
    void evalString();
    void evalConcat();
    void evalStarts_with();
    void evalContains();
    void evalSubstring_before();
    void evalSubstring_after();
    void evalSubstring();
    void evalString_length();
    void evalNormalize_space();
    void evalLower_case();
    void evalUpper_case();
    void evalTranslate();
    void evalMatch();
    void evalLast();
    void evalPosition();
    void evalCount();
    void evalId();
    void evalLocal_Name();
    void evalName();
    void evalNamespace_uri();

    // ---- axes ----
    enum class Axis : int32_t {
        unknown,
        ancestor,
        ancestorOrSelf,
        attribute,
        child,
        descendant,
        descendantOrSelf,
        following,
        followingSibling,
        nameSpace,
        parent,
        preceding,
        precedingSibling,
        self,
    };
    // What a node test passes; none is processing-instruction(), which passes nothing.
    enum class Test : int32_t { none, text, comment, anyName, node, name, prefix };
    struct NodeTest {
        Test kind;
        // The name of a name test, the prefix of a prefix test.
        const char* name;
    };
    struct Step {
        Axis axis;
        NodeTest test;
        std::vector<Range> predicates;
    };
    static Axis axisOf(const std::string& name);
    // Whether the axis gives each node from one context node alone, so that a step on it from
    // distinct nodes lists each node once.
    static bool oneParentEach(Axis axis);
    static Test testOf(uint8_t code, const std::string& text);
    static bool passes(const CNode* node, const NodeTest& test);
    static bool passesAttribute(const CNode* attribute, const NodeTest& test);
    // The same for an attribute's name.
    static bool passesAttributeName(const char* name, const NodeTest& test);
    // Whether a node of the child or attribute axis from the node passes the test and has the
    // literal as its string value: the predicate [step = 'literal'] of one step, read straight
    // from the node's children or attributes.
    static bool stepEquals(CNode* node, Axis axis, const NodeTest& test, std::string_view literal,
                           std::string& buffer);
    // The step field of a predicate of that form, else null.
    const Field* equalityPredicate(Range predicate) const;
    // Calls walk with a function object that answers passes(node, test), of a type of its own
    // for each kind of test: a walk over many nodes decides the kind once.
    template <class Walk>
    static void withPass(const NodeTest& test, Walk walk);
    // Each appends to the list the nodes of the axis from the node that pass the test, in the
    // axis's order. XPE_BADAXIS for an unknown axis.
    void travelOnAxis(CNode* node, Axis axis, const NodeTest& test, Nodes& list);
    static void ancestor(CNode* node, const NodeTest& test, Nodes& list);
    static void ancestorOrSelf(CNode* node, const NodeTest& test, Nodes& list);
    void attribute(CNode* node, const NodeTest& test, Nodes& list);
    void child(CNode* node, const NodeTest& test, Nodes& list);
    static void descendant(CNode* node, const NodeTest& test, Nodes& list);
    static void descendantOrSelf(CNode* node, const NodeTest& test, Nodes& list);
    static void following(CNode* node, const NodeTest& test, Nodes& list);
    static void followingSibling(CNode* node, const NodeTest& test, Nodes& list);
    static void nameSpace(CNode* node, const NodeTest& test, Nodes& list);
    static void parent(CNode* node, const NodeTest& test, Nodes& list);
    static void preceding(CNode* node, const NodeTest& test, Nodes& list);
    static void precedingSibling(CNode* node, const NodeTest& test, Nodes& list);
    static void self(CNode* node, const NodeTest& test, Nodes& list);
    // The passing nodes of the subtree below the node, elements entered and every other node a
    // leaf: in document order, and in reverse document order.
    static void downInDocOrder(Nodes& list, CNode* node, const NodeTest& test);
    static void downInBackOrder(Nodes& list, CNode* node, const NodeTest& test);
    // The number of nodes walkDescendantsThenStep appends for a child step without predicates.
    static uint32_t countDescendantsThenChild(const NodeTest& test, const CXPathItem& context);
    // Whether the loaded code may create nodes: only child and attribute steps, and predicates
    // that compare one attribute with a literal.
    bool creatable() const;
    // The attribute name and the literal of such a predicate; false for any other predicate.
    bool attributeEquality(Range predicate, std::string& name, std::string& value) const;
    // With createMissing_, after a step found nothing: the node it names, made under the node.
    void createAlong(const Step& step, CNode* node, Nodes& result);
    // The element or attribute that a name test names, made and added to the node; null when
    // none can be made.
    CNode* createChild(CNode* node, const NodeTest& test);
    CNode* createAttribute(CNode* node, const NodeTest& test);

    // Text of the current token of the parser; the evaluator's current field is field_.
    std::string token_;
    uint16_t tokenType_ = 0;
    char ch_ = ' ';
    // Errors are kept in the owner's code.
    CXPath& owner_;
    // Counted: a script may drop its own handle on the table while the evaluator keeps it.
    TPtr<CVars> variables_;
    // The code being run, the number of its next field to read from 0, the end of the running
    // range, and its current field.
    std::vector<Field> code_;
    uint32_t evalIndex_ = 0;
    uint32_t evalEnd_ = 0;
    const Field* field_ = nullptr;
    // The current field past the end of the running range: XP_END.
    const Field endField_;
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
    // The top item is the context of the next step; every item is a node set.
    TPtr<CXPathStack> contextStack_;
    // Operands and results.
    TPtr<CXPathStack> valueStack_;
    // A node value that the comparisons must assemble from several texts; kept from one
    // comparison to the next so that its memory is reused.
    std::string text_;
    // Expressions the parser has open, each inside the one before; a depth guard.
    uint16_t nesting_ = 0;
};
