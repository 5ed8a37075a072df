#include "base/book/stem.h"

#include <cstring>

#include "base/core/file.h"
#include "base/core/paths.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"

CStem::CStem() { SetTypeCode(kType); }

// ---- the algorithm's measures ----

bool CStem::cons(int32_t i) const {
    switch (word_[i]) {
        case 'a':
        case 'e':
        case 'i':
        case 'o':
        case 'u': return false;
        case 'y': return i == start_ || !cons(i - 1);
        default: return true;
    }
}

// The number of vowel-consonant sequences between the word's start and the stem's end.
int32_t CStem::m() const {
    int32_t n = 0;
    int32_t i = start_;
    while (i <= stemEnd_ && cons(i)) ++i;
    while (i <= stemEnd_) {
        while (i <= stemEnd_ && !cons(i)) ++i;
        if (i > stemEnd_) break;
        ++n;
        while (i <= stemEnd_ && cons(i)) ++i;
    }
    return n;
}

bool CStem::vowelinstem() const {
    for (int32_t i = start_; i <= stemEnd_; ++i) {
        if (!cons(i)) return true;
    }
    return false;
}

bool CStem::doublec(int32_t i) const {
    return i >= start_ + 1 && word_[i] == word_[i - 1] && cons(i);
}

// Consonant, vowel, consonant ending at i, the last not w, x or y: such a stem wants an "e"
// back (hop(e), fil(e)).
bool CStem::cvc(int32_t i) const {
    if (i < start_ + 2 || !cons(i) || cons(i - 1) || !cons(i - 2)) return false;
    return word_[i] != 'w' && word_[i] != 'x' && word_[i] != 'y';
}

bool CStem::ends(std::string_view ending) {
    const auto length = int32_t(ending.size());
    if (length > end_ - start_ + 1 || word_[end_] != ending.back()) return false;
    if (std::memcmp(word_ + end_ - length + 1, ending.data(), ending.size()) != 0) return false;
    stemEnd_ = end_ - length;
    return true;
}

// The word never grows past its first length: the endings that lengthen a stem (at to ate, a
// final e) follow the removal of -ed or -ing.
void CStem::setto(std::string_view ending) {
    std::memmove(word_ + stemEnd_ + 1, ending.data(), ending.size());
    end_ = stemEnd_ + int32_t(ending.size());
}

void CStem::r(std::string_view ending) {
    if (m() > 0) setto(ending);
}

// ---- the steps ----

// Plurals and -ed or -ing: caresses caress, ponies poni, feed feed, agreed agree, plastered
// plaster, motoring motor, conflated conflate, hopping hop, filing file.
void CStem::step1ab() {
    if (word_[end_] == 's') {
        if (ends("sses"))
            end_ -= 2;
        else if (ends("ies"))
            setto("i");
        else if (word_[end_ - 1] != 's')
            --end_;
    }
    if (ends("eed")) {
        if (m() > 0) --end_;
    } else if ((ends("ed") || ends("ing")) && vowelinstem()) {
        end_ = stemEnd_;
        if (ends("at")) {
            setto("ate");
        } else if (ends("bl")) {
            setto("ble");
        } else if (ends("iz")) {
            setto("ize");
        } else if (doublec(end_)) {
            const char last = word_[end_];
            if (last != 'l' && last != 's' && last != 'z') --end_;
        } else {
            stemEnd_ = end_;
            if (m() == 1 && cvc(end_)) setto("e");
        }
    }
}

// A final y after a vowel in the stem becomes i.
void CStem::step1c() {
    if (ends("y") && vowelinstem()) word_[end_] = 'i';
}

namespace {

struct Rule {
    std::string_view ending;
    std::string_view replacement;
};

}  // namespace

// Double suffixes to single ones, chosen by the letter before the last.
void CStem::step2() {
    static constexpr Rule a[] = {{"ational", "ate"}, {"tional", "tion"}};
    static constexpr Rule c[] = {{"enci", "ence"}, {"anci", "ance"}};
    static constexpr Rule e[] = {{"izer", "ize"}};
    static constexpr Rule l[] = {
        {"bli", "ble"}, {"alli", "al"}, {"entli", "ent"}, {"eli", "e"}, {"ousli", "ous"}};
    static constexpr Rule o[] = {{"ization", "ize"}, {"ation", "ate"}, {"ator", "ate"}};
    static constexpr Rule s[] = {
        {"alism", "al"}, {"iveness", "ive"}, {"fulness", "ful"}, {"ousness", "ous"}};
    static constexpr Rule t[] = {{"aliti", "al"}, {"iviti", "ive"}, {"biliti", "ble"}};
    static constexpr Rule g[] = {{"logi", "log"}};
    auto apply = [this](const auto& rules) {
        for (const Rule& rule : rules) {
            if (ends(rule.ending)) return r(rule.replacement);
        }
    };
    switch (word_[end_ - 1]) {
        case 'a': return apply(a);
        case 'c': return apply(c);
        case 'e': return apply(e);
        case 'l': return apply(l);
        case 'o': return apply(o);
        case 's': return apply(s);
        case 't': return apply(t);
        case 'g': return apply(g);
        default: return;
    }
}

// -ic-, -full, -ness and the like, chosen by the last letter.
void CStem::step3() {
    static constexpr Rule e[] = {{"icate", "ic"}, {"ative", ""}, {"alize", "al"}};
    static constexpr Rule i[] = {{"iciti", "ic"}};
    static constexpr Rule l[] = {{"ical", "ic"}, {"ful", ""}};
    static constexpr Rule s[] = {{"ness", ""}};
    auto apply = [this](const auto& rules) {
        for (const Rule& rule : rules) {
            if (ends(rule.ending)) return r(rule.replacement);
        }
    };
    switch (word_[end_]) {
        case 'e': return apply(e);
        case 'i': return apply(i);
        case 'l': return apply(l);
        case 's': return apply(s);
        default: return;
    }
}

// -ant, -ence and the like go where the stem keeps more than one sequence.
void CStem::step4() {
    auto any = [this](std::initializer_list<std::string_view> endings) {
        for (std::string_view ending : endings) {
            if (ends(ending)) return true;
        }
        return false;
    };
    bool matched = false;
    switch (word_[end_ - 1]) {
        case 'a': matched = any({"al"}); break;
        case 'c': matched = any({"ance", "ence"}); break;
        case 'e': matched = any({"er"}); break;
        case 'i': matched = any({"ic"}); break;
        case 'l': matched = any({"able", "ible"}); break;
        case 'n': matched = any({"ant", "ement", "ment", "ent"}); break;
        case 'o':
            // "ion" only after s or t: adoption loses it, a word that is just "ion" keeps it.
            matched = (ends("ion") && stemEnd_ >= start_ &&
                       (word_[stemEnd_] == 's' || word_[stemEnd_] == 't')) ||
                      ends("ou");
            break;
        case 's': matched = any({"ism"}); break;
        case 't': matched = any({"ate", "iti"}); break;
        case 'u': matched = any({"ous"}); break;
        case 'v': matched = any({"ive"}); break;
        case 'z': matched = any({"ize"}); break;
        default: break;
    }
    if (matched && m() > 1) end_ = stemEnd_;
}

// A final -e goes, and -ll becomes -l, where the stem is long enough.
void CStem::step5() {
    stemEnd_ = end_;
    if (word_[end_] == 'e') {
        const int32_t a = m();
        if (a > 1 || (a == 1 && !cvc(end_ - 1))) --end_;
    }
    if (word_[end_] == 'l' && doublec(end_) && m() > 1) --end_;
}

int32_t CStem::stem(char* word, int32_t first, int32_t last) {
    TL_ASSERT(word);
    // Words of one or two letters are left alone.
    if (last <= first + 1) return last;
    word_ = word;
    start_ = first;
    end_ = last;
    stemEnd_ = last;
    step1ab();
    // Step 1 may leave too little for the later steps to look two letters back.
    if (end_ > start_) {
        step1c();
        step2();
        step3();
        step4();
        step5();
    }
    word_ = nullptr;
    return end_;
}

// ---- words, lists and files ----

void CStem::stemText(std::string& text) {
    LwrStr(text.data());
    const int32_t last = stem(text.data(), 0, int32_t(text.size()) - 1);
    text.resize(size_t(last + 1));
}

bool CStem::StemWord(char* word, int32_t) {
    TL_ASSERT(word);
    Trim(word, weBoth);
    LwrStr(word);
    const int32_t last = stem(word, 0, int32_t(std::strlen(word)) - 1);
    word[last + 1] = '\0';
    return true;
}

std::string CStem::Stem(char* word) {
    StemWord(word, 0);
    return word;
}

bool CStem::stemLine(std::string& line, int32_t field, bool trim) {
    if (trim) line.resize(Trim(line.data(), weBoth));
    if (field <= 0) {
        stemText(line);
        return true;
    }
    if (line.empty()) return false;
    CRecord record(line.c_str());
    if (field > record.Number()) return false;
    std::string value = record.GetField(int16_t(field));
    if (trim) value.resize(Trim(value.data(), weBoth));
    stemText(value);
    if (!record.PutField(int16_t(field), value.c_str())) return false;
    line = record.GetDelimStrD();
    return true;
}

bool CStem::Stem(TPtr<CStrList> lines, int32_t field) {
    TL_ASSERT(lines);
    for (int32_t n = 1; n <= lines->Number(); ++n) {
        std::string line = lines->StrItem(n);
        if (stemLine(line, field, false)) lines->StrReplace(line.c_str());
    }
    return true;
}

bool CStem::Stem(const char* fileName, const char* searchPath, int32_t field) {
    // Names come from scripts: one that no buffer of the file layer holds is refused.
    if (StrEmpty(fileName) || std::strlen(fileName) >= sizeString) return false;
    TPtr<CFile> input = new CFile(fileName, searchPath, false);
    if (!input->OpenInput()) return false;
    // Beside the input, wherever on the path it was found.
    char outName[sizeString];
    TPtr<CFile> output;
    if (input->Name().size() < sizeString) {
        std::strcpy(outName, input->NamePtr());
        CutExtension(outName);
        if (CatName(nullptr, outName, "stemmed", sizeString)) output = new CFile(outName);
    }
    // Stemming "x.stemmed" would otherwise empty its own input before reading it.
    if (!output || output->Name() == input->Name() || !output->OpenOutput()) {
        input->Close();
        return false;
    }
    bool written = true;
    while (std::optional<std::string> line = input->ReadString()) {
        stemLine(*line, field, true);
        if (!output->WriteString(line->c_str())) {
            written = false;
            break;
        }
    }
    const bool readToEnd = input->Error() == errEndOfFile;
    input->Close();
    return output->Close() && written && readToEnd;
}
