// CTPath: the path object that parses topic paths, queries in the manner of XPath over the
// topics of one book, and evaluates them with two stacks of path values (tpathvalue.h).
//
// A parse turns a path into fields (tpathcode.h), which the evaluation runs, and the postfix
// text that scripts read. The error rule: inside the object errors are thrown as uint32_t TPE_
// codes; the parse and the selections catch them and keep the code as the object's error code
// (Error()). Every parse of a non-empty path starts by clearing it.
#pragma once
#include <cstdint>
#include <string>

#include "base/book/book.h"
#include "base/core/atom.h"
#include "window/system/typecodes.h"
#include "window/topics/tpathcode.h"
#include "window/topics/tpathvalue.h"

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

private:
    // Parses the path into fields_; false after a syntax error. An empty or null path leaves
    // no fields and the error code as it was.
    bool parse(const char* path);

    TPtr<CBook> book_;
    // The top item is the node list that the next step starts from.
    TPtr<CTPathStack> contextStack_;
    // Operands and results.
    TPtr<CTPathStack> valueStack_;
    TPathFields fields_;
};
