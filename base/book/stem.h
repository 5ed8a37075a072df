// CStem: the Porter stemmer, which reduces English words to their stems so that inflected forms
// meet in one index key (connected, connecting and connection all become connect). It keeps
// three departures from the published algorithm, which the word indexes rely on: words of one
// or two letters stay as they are, step 2 turns "bli" into "ble" (not "abli" into "able"), and
// step 2 also turns "logi" into "log".
//
// A stemmer works on one word at a time, in the caller's buffer; words must be in lower case.
// One thread at a time uses a stemmer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/atom.h"

class CStrList;

class CStem : public CAtom {
    TL_TYPE(Stem, CAtom)
public:
    CStem();

    // Stems the characters from offset first to offset last of the buffer in place and returns
    // the new last offset; the caller writes the terminating zero after it.
    int32_t stem(char* word, int32_t first, int32_t last);
    // Trims the word of blanks at both ends, lower-cases and stems it in place; the size plays
    // no part (the result is never longer than the word).
    bool StemWord(char* word, int32_t size);
    // The same on the word, whose stem is also returned.
    std::string Stem(char* word);
    // With a field of 0 or less every line, lower-cased, is stemmed as one word (not trimmed).
    // With a field of 1 or more each line is a delimited record and only that field is
    // lower-cased and stemmed; a line without the field stays as it is.
    bool Stem(TPtr<CStrList> lines, int32_t field);
    // Writes the file (found as CFile finds a name on the search path) line by line, each line
    // trimmed and stemmed as the list form does, to the file of the same name with the
    // extension "stemmed" beside it. False when the input cannot be read, the output cannot be made
    // or written, or the output would be the input itself.
    bool Stem(const char* fileName, const char* searchPath, int32_t field);

    // The steps of the algorithm, on the word being stemmed.
    bool cons(int32_t i) const;
    int32_t m() const;
    bool vowelinstem() const;
    bool doublec(int32_t i) const;
    bool cvc(int32_t i) const;
    bool ends(std::string_view ending);
    void setto(std::string_view ending);
    void r(std::string_view ending);
    void step1ab();
    void step1c();
    void step2();
    void step3();
    void step4();
    void step5();

private:
    // The line (or its field) lower-cased and stemmed; trimmed first when asked. False for a
    // line without the field.
    bool stemLine(std::string& line, int32_t field, bool trim);
    void stemText(std::string& text);

    char* word_ = nullptr;
    int32_t end_ = 0;      // the word's last character
    int32_t start_ = 0;    // the word's first character
    int32_t stemEnd_ = 0;  // the last character of the stem once a matched ending goes
};
