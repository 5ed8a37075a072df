// CXPath: the system's XPath 1.0 evaluator over a DOM document, with the match operators ~
// and !~ and the functions lower-case, upper-case and match.
//
// Rules: the context is a document or an element; each call answers its result or an empty
// one and keeps an XPE_ number of base/core/errors.h as the error code (0 after a success).
// An evaluator serves one thread at a time.
//
// The system's own reading of the language, kept on purpose: entity references (&lt; &#65;)
// are decoded everywhere, literals included; node sets keep the order of the walk and its
// duplicates, a union adding the right side's new nodes after the left side; following and
// preceding stay among the context node's siblings and their subtrees; strings compare as
// texts; division by zero is an error; bytes of 0x80 and above are letters. The engine, and
// the finer points of its grammar, are in base/dom/xpathengine.h.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/atom.h"
#include "base/dom/xpathvalue.h"

class CNode;
class CNodeList;
class CVars;
class XPathEngine;

// An XPath literal that stands for the text exactly, whatever it holds: quoted with whichever
// quote it lacks (concat() of pieces when it holds both), every "&" written as "&amp;" since the
// engine decodes entity references inside literals. Names from books, requests and scripts go
// into expressions only this way.
std::string XPathLiteral(std::string_view text);

class CXPath : public CAtom {
    TL_TYPE(XPath, CAtom)
public:
    // Without a variable table a variable reference fails with XPE_NOVARIABLES.
    CXPath();
    // The evaluator holds the table: it stays while the evaluator uses it.
    explicit CXPath(TPtr<CVars> variables);
    ~CXPath() override;
    // Replaces the variable table.
    void SetVars(TPtr<CVars> variables);

    // The three calls share their steps. The context must be a document or an element (else
    // XPE_NOCONTEXT); the expression must leave exactly one value (else XPE_RESULTS). A failure
    // keeps its number as the error code; a success sets it to 0. A null or empty expression
    // answers with the current node (see below) and leaves the error code as it was.
    //
    // The first node of the node set that the expression selects, which becomes the current
    // node; empty on failure (XPE_NOTNODESET, XPE_NONODE for an empty set ...). With create set,
    // a child or attribute step that finds nothing creates the element or attribute it names,
    // under the first context node; a step with predicates of the form [@name='literal'] creates
    // its element with those attributes set. A path with any other step or predicate (a "//",
    // a position, a function) creates nothing at all.
    TPtr<CNode> SelectSingleNode(TPtr<CNode> context, const char* path, bool create = false);
    // The node list of the node set; an empty list on failure, never an empty handle.
    TPtr<CNodeList> SelectNodes(TPtr<CNode> context, const char* path);
    // The value of any type; empty on failure.
    TPtr<CXPathItem> Evaluate(TPtr<CNode> context, const char* path);

    // The postfix code of the expression. After a syntax error the code ends with the XP_ERROR
    // field and Error() gives the number; after a clean parse Error() is 0. A null or empty
    // expression gives the empty code and leaves Error() as it was.
    std::string Parse(const char* path);

private:
    std::unique_ptr<XPathEngine> engine_;
};
