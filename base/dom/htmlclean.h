// HTMLCleaner: turns HTML text into well-formed XML that the document loader accepts.
//
// Tag and attribute names come out in lower case, every attribute has a quoted, escaped
// value (in the page's own quote character; in double quotes where the page had none; an
// attribute written without one gets its own name), empty elements are closed,
// elements that HTML leaves open are closed where HTML closes them, named entities become
// numeric references, script and style bodies are escaped text, and declarations (a
// document type, an XML declaration) are dropped. Text is bytes: valid UTF-8 passes
// unchanged; any other byte of 0x80 and above becomes the reference of its Latin-1 character.
//
// Whatever the input, the result is well-formed and keeps the page's text: tags still open at
// the end are closed, a page that is not one element (or has none) is put inside an html
// element, an instruction never closed ends at its first '>', end tags that match no open
// tag are dropped, and elements nest at most maxDepth deep (start tags below that depth are
// dropped; their text stays).
//
// A cleaner keeps nothing between calls; each call has its own state, so cleaners may run
// on several threads at once.
#pragma once
#include <cstdint>

#include "base/core/atom.h"
#include "base/core/ptr.h"

class CBlock;
class CStrList;

enum : int16_t { iHTMLCleaner = iAtom };

class HTMLCleaner : public CAtom {
    TL_TYPE(HTMLCleaner, CAtom)
public:
    // The deepest nesting of elements in the result, an added html element included: the
    // document loader's limit.
    static constexpr int16_t maxDepth = 62;
    // The debug copy of the last cleaning, written to the current directory only under the
    // command-line switch D; values of password and hidden inputs and of attributes named
    // like a password, token, key or secret are starred out in it.
    static constexpr const char* debugFile = "outb.blk";

    HTMLCleaner();
    ~HTMLCleaner() override;

    // Rewrites the block's text (up to its first NUL or its end) in place. False, the block
    // untouched, when it holds no memory.
    bool Clean(TPtr<CBlock> block);
    // Cleans the lines joined by line feeds; the list then holds the result's lines.
    bool Clean(TPtr<CStrList> list);
};
