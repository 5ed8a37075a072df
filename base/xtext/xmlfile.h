// CXMLFile: reads an XML file one top-level piece at a time and hands the piece back as XML text in
// a new block, without building a tree: the caller parses a piece with the DOM when it needs one. A
// piece is one element with everything in it, preceded by the declarations, processing
// instructions, comments and document type that stand before it, and by the blanks between those.
// Blanks in front of a piece are not copied; control characters are read as spaces; nothing else
// changes.
//
// The one rule for callers: the reader cuts pieces, it does not check them. It follows quotes in
// tags and the ends of comments, CDATA sections and instructions, and matches each end tag with its
// start tag; everything else is for the DOM to judge. Nesting costs no stack, and the end of the
// input inside anything that is open is an error, never a wait.
//
// Errors are message texts (const char*): getXML raises them to its caller; GetXML logs them ("XML
// File Read Error: %s", level X), keeps errXMLRead (errReaderNotOpen for a file that is not open)
// and answers null, so a caller tells the end of the file from an error by Error().
#pragma once
#include <string>

#include "base/xtext/txtfile.h"

class CXMLFile : public CAtom {
    TL_TYPE(XMLFile, CAtom)
public:
    // The messages raised.
    static constexpr const char* kEndOfInput = "Unexpected end of input";
    static constexpr const char* kUnexpectedCharacter = "Unexpected character in XML input";
    static constexpr const char* kExpectedComment = "Expected a comment";
    static constexpr const char* kExpectedCData = "Expected a CDATA section";
    static constexpr const char* kInvalidStructure = "Invalid structure in XML input";
    static constexpr const char* kNotOpen = "The XML file is not open";

    // Opens the named file (looked up as CTXTType does) and closes it when the reader goes.
    CXMLFile(const char* name, const char* searchPath);
    // Reads a file that the caller has opened, and leaves it open.
    explicit CXMLFile(TPtr<CFile> file);

    // The next piece as a new block; null at the end of the input or after an error.
    virtual TPtr<CBlock> GetXML();
    // Appends the next piece to the block; false when only blanks (or, after the last element, only
    // comments and instructions) are left. Raises the reader's errors.
    virtual bool getXML(TPtr<CBlock> block);

    // Characters as the pieces see them: a control character other than tab, line feed and carriage
    // return is read as a space. checkChar answers the byte as it is.
    char readChar();
    char checkChar() { return input_.CheckChar(); }
    bool moreChar() { return input_.MoreChar(); }
    void resetChar() { input_.ResetChar(); }
    // False when the character cannot be put back (see aReadBuffer::PushChar).
    bool pushChar(char c) { return input_.PushChar(c); }
    // Appends the next line, without its end, to the text; false at the end of the input.
    bool getLine(std::string& line);

private:
    // Consumes the next character; the end of the input raises kEndOfInput.
    char need();
    void add(char c);
    void add(const char* text);
    void flush();
    // Reads an element's name and the rest of its start tag after its "<"; answers whether the
    // element has content (false for an empty one).
    bool getElement(std::string& name);
    // The content of the element named, up to its end tag, nested elements included.
    void getContent(const std::string& name);
    // The end tag after its "</"; answers its name.
    std::string getEndTag();
    // After "<!": a comment, a CDATA section or a declaration, each up to its end.
    void getBang();
    // Copies up to and including the terminator.
    void copyThrough(const char* terminator);
    // A declaration up to its ">", quotes and an internal subset in brackets followed.
    void copyDeclaration();

    aReadBuffer input_;
    // Read text on its way to the block, passed on in small chunks.
    std::string pending_;
    TPtr<CBlock> target_;
};
