// CSearch: full-text search of one book. A query such as cats & dogs - (mice | rats) answers a
// find list of the nodes that match. Each word or quoted phrase is a key of kind 'A', made of the
// search's domain, ":A." and the text with its blanks removed, upper-cased ("topics:A.BIGCAT"),
// and is looked up twice: in the book's word index and in the book itself. The word index is a
// local book beside the searched one under its name with the extension "ndx"; when its header
// field "stem" holds "true" (any case) the index is asked for the stemmed word and the book for
// the word as typed. A book without an index file is its own index. A remote book searches
// itself: the query goes to it as it stands.
//
// The query language (operators also spelled as words followed by a blank, in any case):
//   &  *  AND       both            a | b & c     is  a | (b & c)
//   |  +  OR        either          a - b | c     is  (a - b) | c
//   -     BUTNOT    left, not right a - b - c     is  (a - b) - c
//   ( )             grouping        "big cat"     one key, as the word bigcat
// & binds tighter than | and -, which share a rank and group from the left. A word runs to the
// next blank, operator character or the end; a phrase runs from a double or single quote to the
// same quote. Two operands with no operator between them are two expressions of which only the
// first of each pair is kept: "cats dogs" searches cats, and "cats dogs mice" leaves two results
// and answers none.
//
// Errors: Search answers an empty handle, and leaves a code in Error() where there is one, for an
// empty query (no code), a malformed one (errEvalNoClose for a missing ")", errSearchOperand
// where an operand was expected and for an unbalanced quote, an empty phrase or operands and
// operators that do not pair up, errEvalNesting past kMaxNesting parentheses), a word index that
// exists but cannot be opened (that book's code), a key too long for a book (errBookKeyLong) and
// a lookup that fails (the book's code). A query without hits answers an empty list.
//
// One thread at a time uses a search; it may run several searches in turn. The word index stays
// open from one search to the next while its name leads to the same file, and its header is read
// again for each search: what another process writes to it is seen as when it is opened anew.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/book/book.h"
#include "base/book/findlist.h"
#include "base/book/flatindex.h"
#include "base/book/localbook.h"
#include "base/book/stem.h"
#include "base/core/list.h"

// The operand on the evaluation stack shares the code of small internal classes.
enum : int16_t { iSearchItem = iInternal };

// One operand of a query being evaluated: its word or phrase and, once looked up, the locations
// of its nodes. Hits are made for the result only: an operand's nodes are often many, and most
// drop out when operands combine.
class CSearchItem : public CItem {
    TL_TYPE(SearchItem, CItem)
public:
    // The text is not empty.
    explicit CSearchItem(const char* key);

    const std::string key;
    std::vector<uint32_t> hits;
    // Whether the hits are a combination's, still to be ordered by bucket.
    bool combined = false;
};

// The combination of two operands' nodes, each list naming a node once. The result holds the
// left operand's nodes that the operator keeps and, for OR, then the right operand's that the
// left lacks, ordered by bucket: a node's bucket is its location's absolute value (as a signed
// 32-bit number), cut to 16 bits, modulo the bucket count, and the buckets come from the last to
// the first, each in the order its nodes came in. So the order of a result depends on
// locations, not on the operands.
class CSearchHash {
public:
    explicit CSearchHash(int16_t size) : size_(size > 0 ? size : 1) {}

    static int16_t Bucket(uint32_t location, int16_t size);

    std::vector<uint32_t> And(const std::vector<uint32_t>& left,
                              const std::vector<uint32_t>& right) const;
    std::vector<uint32_t> Or(const std::vector<uint32_t>& left,
                             const std::vector<uint32_t>& right) const;
    std::vector<uint32_t> ButNot(const std::vector<uint32_t>& left,
                                 const std::vector<uint32_t>& right) const;

    // The same combinations with the nodes left in the order they came in, and the ordering
    // itself: it keeps the order of the nodes within each bucket, which is all a later
    // combination's order depends on.
    static std::vector<uint32_t> AndKept(const std::vector<uint32_t>& left,
                                         const std::vector<uint32_t>& right);
    static std::vector<uint32_t> OrKept(const std::vector<uint32_t>& left,
                                        const std::vector<uint32_t>& right);
    static std::vector<uint32_t> ButNotKept(const std::vector<uint32_t>& left,
                                            const std::vector<uint32_t>& right);
    std::vector<uint32_t> InBucketOrder(std::vector<uint32_t> nodes) const;

private:
    // The left nodes whose location the right list holds (in left order), as a keep flag each:
    // by merging when each list is a few runs in order, else by indexing the smaller one.
    static std::vector<bool> found(const std::vector<uint32_t>& left,
                                   const std::vector<uint32_t>& right);
    // The left nodes that the right list holds (or, with inRight false, does not), in left order.
    static std::vector<uint32_t> leftKept(const std::vector<uint32_t>& left,
                                          const std::vector<uint32_t>& right, bool inRight);

    int16_t size_;
};

class CSearch : public CAtom {
    TL_TYPE(Search, CAtom)
public:
    // Parentheses nested deeper than this are refused, before the parser's recursion can run
    // out of a session thread's stack.
    static constexpr int32_t kMaxNesting = 64;
    // The bucket count of each combination.
    static constexpr int16_t kHashSize = 32;

    explicit CSearch(TPtr<CBook> book);

    // The hits of the query among the keys of the domain (null: none); an empty handle on
    // failure (see above). The flag goes to a remote book's search and means nothing here. For a
    // local book every hit names the searched book, with no name and position 0, and each node
    // is listed once; the caller owns the list.
    TPtr<CFindList> Search(const char* domain, const char* query, bool flag);
    // The locations of the hits Search would list, in its order, for a caller that needs no
    // more of them; false where Search answers an empty handle.
    bool SearchNodes(const char* domain, const char* query, bool flag,
                     std::vector<uint32_t>& nodes);
    // Overwrites the code that Error() answers.
    void QueryError(int32_t code) { SetError(uint32_t(code)); }

    // Token codes of the query parser.
    enum AToken : int32_t {
        tkEnd = 0,
        tkAnd = 3,
        tkOr = 4,
        tkButNot = 6,
        tkOpen = 19,
        tkClose = 20,
        tkWord = 21,
        tkPhrase = 22,
    };

private:
    using Stack = std::vector<TPtr<CSearchItem>>;
    using Operator = std::vector<uint32_t> (*)(const std::vector<uint32_t>&,
                                               const std::vector<uint32_t>&);

    TPtr<CFindList> remoteSearch(const char* query, bool flag);
    // Clears the code and keeps the domain; false for an empty query, which has no code.
    bool startSearch(const char* domain, const char* query);
    bool malformed();

    // Infix to postfix (searchparse.cpp): the postfix form is a blank-separated list of
    // operands, each quoted, and the operators &, | and -. False, with the code, for a malformed
    // query.
    bool parse(const char* query, std::string& postfix);
    void openTokenizer(const char* query);
    void getToken();
    void skipSpaces();
    bool getNamedOp();
    void getOp();
    void getString();
    void getQuotedString(char quote);
    void getCh();
    void parse1();
    void parse2();
    void parse3();
    void outputPostfix(const std::string& symbol);
    // The postfix form cut into its symbols, blanks inside quotes kept.
    static std::vector<std::string> splitPostfix(std::string postfix);
    // The operand's text without its quotes, taking further symbols while its closing quote is
    // missing (from at on, moving at past them); false when it stays unclosed or is empty.
    static bool getString(const std::vector<std::string>& symbols, size_t& at, std::string& token);

    // The word index: the searched book, or its "ndx" book opened.
    bool openIndex(TPtr<CBook>& index);
    void closeIndex();
    bool evaluate(const std::string& postfix, TPtr<CBook> index, std::vector<uint32_t>& nodes);
    bool query(TPtr<CSearchItem> operand, TPtr<CBook> index);
    bool lookUp(std::vector<uint32_t>& nodes, TPtr<CBook> book, const std::string& text);
    bool queryAnd(Stack& stack) { return combine(stack, &CSearchHash::AndKept); }
    bool queryOr(Stack& stack) { return combine(stack, &CSearchHash::OrKept); }
    bool queryButNot(Stack& stack) { return combine(stack, &CSearchHash::ButNotKept); }
    bool combine(Stack& stack, Operator op);

    // The word index while its file is the one opened: the name it was found under and the
    // identity of the file that name led to.
    TPtr<CLocalBook> index_;
    std::string indexName_;
    uint64_t indexDevice_ = 0;
    uint64_t indexFile_ = 0;
    bool stemming_ = false;
    TPtr<CStem> stemmer_;
    TPtr<CBook> book_;
    std::string domain_;

    // The parser's state, for one parse.
    bool atEnd_ = false;
    int32_t token_ = tkEnd;
    std::string infix_;
    size_t cursor_ = 0;
    std::string postfix_;
    std::string tokenText_;
    char ch_ = ' ';
    int32_t nesting_ = 0;
    bool tooDeep_ = false;
};
