// CTPath: the path object that parses topic paths, queries in the manner of XPath over the
// topics of one book, and evaluates them with two stacks of path values (tpathvalue.h).
//
// A parse turns a path into fields (tpathcode.h), which the evaluation runs, and the postfix
// text that scripts read. The error rule: inside the object errors are thrown as uint32_t TPE_
// codes; the parse, the selections and Evaluate catch them and keep the code as the object's
// error code (Error()). Every parse of a non-empty path starts by clearing it.
//
// Nodes are book hits (CFindItem); a node's name is its topic's title without blanks, its
// string value that title (the hit's name for an attribute node, which has location 0), its
// number value 0. The axes follow the book's relation keys "P" (parents) and "C" (children),
// list a node once per way it is reached, stop at a node already on the chain they walk (a
// cycle of keys ends) and leave out every topic the user's keys (CSystem::UserKeys) may not
// read. One evaluation reads each topic's manifest and each relation key once: the facts are
// kept until the evaluation ends, so a path sees the book as it was when the path began. Then
// the book keeps them (CBook::KeepDerived) for the next evaluation, of this path object or a
// new one, for the same domain and user keys. When the book's read generation moved since
// (CBook::ReadGeneration: a write), each topic's facts are checked before their first use in the
// evaluation: those whose manifest or relation lookup the book no longer holds as it was are
// read again (CBook::ManifestHolds, RefsHold), the others stand. The facts also keep the room
// the hits of the evaluations are made in (HitRoom), so that each evaluation makes them in the
// room the last one's gave back.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/book/book.h"
#include "base/book/flatindex.h"
#include "base/book/manifest.h"
#include "base/core/atom.h"
#include "window/system/typecodes.h"
#include "window/topics/tpathcode.h"
#include "window/topics/tpathvalue.h"

// What evaluations learnt of a book's topics in one read generation of the book, for one domain
// and one user's keys: the facts of each topic, found by location, and the root's location.
// One path object uses it at a time; between evaluations the book keeps it.
class CTPathFacts : public CAtom {
    TL_TYPE(TPathFacts, CAtom)
public:
    // What is known of one topic, read once.
    struct Facts {
        uint32_t location = 0;
        // The check they last passed (CTPathFacts::Check).
        uint32_t checked = 0;
        bool read = false;
        // The manifest could be read.
        bool readable = false;
        // The user's keys open it.
        bool mayRead = false;
        // The title, and the topic's "Name", which its relation keys carry: views into the
        // manifest, which is only read (the book's kept one, shared, or one of the facts' own).
        std::string_view title;
        std::string_view keyName;
        TPtr<CManifest> manifest;
        bool parentsRead = false;
        bool childrenRead = false;
        // The topic lies on the chain that an ancestor or descendant walk follows now.
        bool onChain = false;
        // The mark of the last list the topic was counted in (CTPathFacts::NewMark).
        uint32_t listed = 0;
        // The parents and children, as places in the table, readable or not, and the book's
        // marks of their lookups.
        std::vector<uint32_t> parents;
        std::vector<uint32_t> children;
        aReadMark parentsMark;
        aReadMark childrenMark;
    };

    // Facts of the book's read generation given.
    CTPathFacts(std::string domain, std::string userKeys, uint64_t generation)
        : domain_(std::move(domain)), userKeys_(std::move(userKeys)), generation_(generation) {
        SetTypeCode(kType);
    }
    // The place in the table of the location's facts, empty when first asked for. Facts stay
    // where they are as more topics come.
    uint32_t Place(uint32_t location);
    Facts& operator[](uint32_t place) { return facts_[place]; }
    size_t Size() const { return facts_.size(); }
    const std::string& Domain() const { return domain_; }
    const std::string& UserKeys() const { return userKeys_; }
    // Taken up in the generation given: when it moved, every topic's facts are to be checked
    // before they are used again (Checked), and the root is looked up again.
    void Resume(uint64_t generation);
    // The facts have passed the check of this generation (new facts pass it as they are read).
    bool Checked(const Facts& known) const { return known.checked == check_; }
    void Pass(Facts& known) const { known.checked = check_; }
    // A mark that no topic carries yet in its listed field (after four billion, one may).
    uint32_t NewMark() { return ++listMark_; }
    // Where the hits of the evaluations that use these facts are made.
    HitRoom& Room() { return room_; }

    // The root topic's location once looked up; 0 before.
    uint32_t rootLocation = 0;

private:
    std::string domain_;
    std::string userKeys_;
    uint64_t generation_;
    uint32_t check_ = 0;
    uint32_t listMark_ = 0;
    LocationIndex index_;
    std::deque<Facts> facts_;
    HitRoom room_;
};

class CTPath : public CAtom {
    TL_TYPE(TPath, CAtom)
public:
    // The book whose topics are walked; a null book is taken from the first context topic.
    explicit CTPath(TPtr<CBook> book);
    ~CTPath() override;

    // Parses the path and returns its postfix text. An empty or null path gives an empty text
    // and leaves the error code as it was. After a syntax error the text holds the fields
    // written before it and then the error field, and Error() the code.
    std::string Parse(const char* path);
    // The fields of the last parse, which the evaluation runs.
    const TPathFields& Fields() const { return fields_; }

    TPtr<CBook> GetBook() const { return book_; }

    // ---- selections ----
    // The path evaluated from the topic. A null topic gives 2901; a topic of another book than
    // the object's 2919 (a null book is taken from the first topic). An empty path selects the
    // topic itself and leaves the error code as it was. Every failure answers an empty handle
    // with the code in Error().
    // The first node selected; 2914 when there is none.
    TPtr<CFindItem> SelectSingleTopic(TPtr<CTopic> topic, const char* path);
    // Every node selected (possibly none); 2902 when the path's value is no node list.
    TPtr<CFindList> SelectTopics(TPtr<CTopic> topic, const char* path);
    // The value the path leaves, of whatever type.
    TPtr<CTPathItem> Evaluate(TPtr<CTopic> topic, const char* path);

    // The comparisons; > and < are the negations of <= and >=.
    enum class Compare { EQ, NE, GTE, LTE };

    // Reads of topics (manifests) and of relation keys made by evaluations so far.
    uint64_t TopicReads() const { return topicReads_; }
    uint64_t KeyReads() const { return keyReads_; }

private:
    using Facts = CTPathFacts::Facts;
    // A predicate's fields, [first, end) of fields_.
    using Range = std::pair<size_t, size_t>;

    // Parses the path into fields_; false after a syntax error. An empty or null path leaves
    // no fields and the error code as it was.
    bool parse(const char* path);

    // ---- evaluator (tpatheval.cpp) ----
    // Checks the topic and the book, parses and runs the path; false with the error code set.
    bool run(const TPtr<CTopic>& topic, const char* path);
    // Runs fields_[first, end).
    void eval(size_t first, size_t end);
    void evalField(const TPathField& field);
    void evalNmbr(const TPathField& field);
    void evalArithmetic(uint8_t code);
    void evalUnaryMinus();
    void evalLogic(uint8_t code);
    void evalNegate();
    void evalCompare(uint8_t code);
    void evalRoot();
    void evalPath();
    void evalUnwind(const TPathField& field);
    void evalStep(const TPathField& axis);
    void evalLBox();
    void evalUnion();
    void evalFind(const TPathField& field);
    // The predicates that start at the current field; the field after them becomes current.
    std::vector<Range> predicates();
    // The hits of the list for which every predicate holds, in turn.
    TPtr<CFindList> applyPredicates(TPtr<CFindList> hits, const std::vector<Range>& ranges);
    TPtr<CFindList> evalPredicate(TPtr<CFindList> hits, const Range& range);
    // Whether a topic comes twice in the hits.
    bool repeatsTopic(const CFindList& hits);
    // Two values must be on the value stack (one for a unary operator).
    void needValues(int32_t count) const;
    double popNumber();
    bool popBoolean();

    // ---- comparisons (tpathcompare.cpp) ----
    bool compare(Compare op, CTPathItem& a, CTPathItem& b);
    bool compareLists(Compare op, CFindList& a, CFindList& b);
    // A list against a scalar: whether some node satisfies the comparison, the list on its side.
    bool compareList(Compare op, CFindList& list, CTPathItem& scalar, bool listLeft);

    // ---- functions (tpathfunc.cpp) ----
    void evalFunction(const TPathField& field);
    // Pops up to and including the argument-list marker; the arguments in written order.
    std::vector<TPtr<CTPathItem>> popArguments();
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
    void evalTranslate();
    void evalLast();
    void evalPosition();
    void evalCount();
    // The context item converted to a string, for the functions that lack their argument.
    std::string contextString();
    // Whether the value reads as a string (a string, or a node list's first node).
    bool asString(CTPathItem& value, std::string& text);
    // Whether the value reads as a number (a number, or a node list's first node).
    bool asNumber(CTPathItem& value, double& number);

    // ---- values (tpathaxes.cpp), read during an evaluation ----
    // New items; the given one is not changed. A node list converts as the string value of its
    // first node (none: the empty string). An item of no type is a programmer's error; one of
    // another type than 1 to 4 gives an empty handle.
    TPtr<CTPathItem> convertToBoolean(TPtr<CTPathItem> value);
    TPtr<CTPathItem> convertToNumber(TPtr<CTPathItem> value);
    TPtr<CTPathItem> convertToString(TPtr<CTPathItem> value);
    // The title of the node's topic; the name of a hit without location; empty when unreadable.
    std::string stringValue(const CFindItem& node);

    // ---- axes (tpathaxes.cpp) ----
    enum class Axis {
        Ancestor,
        AncestorOrSelf,
        Attribute,
        Child,
        Descendant,
        DescendantOrSelf,
        Parent,
        Self,
        Unknown
    };
    // A step's node test: every topic, none, or those whose title without blanks is the text.
    struct NodeTest {
        enum class Kind { Any, None, Name } kind;
        const std::string& text;
    };
    static Axis axisNamed(const std::string& name);
    static NodeTest nodeTest(const TPathField& test);
    // Appends to the list the nodes along the axis from the node that pass the test (texts
    // without code bytes); an unknown axis is TPE_BADAXIS. Nodes found by location wait in
    // pending_ and become hits together (flushTo), after the hits that came before them; a
    // copy of a hit (the node itself, an attribute) goes in behind the nodes pending before it.
    void travelOnAxis(const TPtr<CFindItem>& node, Axis axis, const NodeTest& test, CFindList& out);
    // Hits for the pending locations, appended to the list.
    void flushTo(CFindList& out);
    // The facts of the topic at the location, read on first use; location 0 names none.
    Facts& facts(uint32_t location);
    // The facts at the place in the table, read on first use, checked against the book on
    // their first use after its generation moved.
    Facts& factsAt(uint32_t place);
    // Keeps what the book still holds of the facts, forgets the rest.
    void recheck(Facts& known);
    // The places of the parents or children of a topic; those the user may not read (mayRead)
    // are skipped by the callers.
    const std::vector<uint32_t>& related(Facts& known, bool parents);
    // Ancestors (up) or descendants, depth first, each before its own; a node already on the
    // walked chain ends that branch.
    void walk(uint32_t start, bool up, const NodeTest& test, std::vector<uint32_t>& out);
    static bool passes(const Facts& known, const NodeTest& test);
    void attribute(uint32_t location, const std::string& field, CFindList& out);

    TPtr<CBook> book_;
    // The top item is the node list that the next step starts from.
    TPtr<CTPathStack> contextStack_;
    // Operands and results.
    TPtr<CTPathStack> valueStack_;
    TPathFields fields_;
    // The field the evaluation reads next.
    size_t at_ = 0;
    size_t end_ = 0;
    // Reads the book for the facts; cleared when an evaluation ends.
    TPtr<CTopic> reader_;
    // No more topics than this are known after an evaluation: more are forgotten.
    static constexpr size_t kMostFacts = 1 << 17;
    // The facts of the evaluation under way, taken from the book or made for it.
    TPtr<CTPathFacts> facts_;
    // Locations found by a step that have no hit yet.
    std::vector<uint32_t> pending_;
    uint64_t topicReads_ = 0;
    uint64_t keyReads_ = 0;
};
