// makebook: writes a book from topic files, with its word index beside it. The build makes the
// sample book with it, so that no book file is kept in the sources.
//
// Usage: makebook BOOK.tov TOPIC...
//
// A topic file holds the topic's manifest fields, one "Name=Value" a line, then an empty line
// and its body lines. The field Parent is not stored: it names the topic whose child this one
// is. Each topic gets its name key, its title alias and the child and parent keys of its
// parent, as the topics a user makes have them. Every word of a title and a body (letters and
// digits, two or more) is a key of the word index BOOK.ndx, stemmed; the book itself holds the
// words' title aliases only. A book and index of those names are replaced.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/book/stem.h"
#include "base/core/strings.h"

namespace {

// The creation settings of a book the environment makes.
constexpr int32_t kParts = 2;
constexpr int32_t kRefSlots = 8;
constexpr int32_t kHashSlots = 16;
constexpr int32_t kKeySize = 48;
constexpr int32_t kKeys = 5000;

struct Topic {
    std::string name;
    std::string title;
    std::string parent;
    TPtr<CManifest> manifest = new CManifest;
    TPtr<CStrList> body = new CStrList;
    TPtr<CRef> ref = new CRef;
};

bool fail(const std::string& what) {
    std::fprintf(stderr, "makebook: %s\n", what.c_str());
    return false;
}

bool readTopic(const char* file, Topic& topic) {
    std::ifstream in(file);
    if (!in) return fail(std::string("cannot read ") + file);
    topic.manifest->InsertSection(CManifest::kSection);
    topic.manifest->FindSection(CManifest::kSection);
    std::string line;
    while (std::getline(in, line) && !line.empty()) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            return fail(std::string(file) + ": a field line is Name=Value: " + line);
        const std::string field = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (field == "Parent") {
            topic.parent = value;
            continue;
        }
        if (field == "Name") topic.name = value;
        if (field == "Title") topic.title = value;
        topic.manifest->PutManifestField(field.c_str(), value.c_str());
    }
    while (std::getline(in, line)) topic.body->StrInsert(line.c_str(), atTail);
    if (topic.name.empty()) return fail(std::string(file) + ": no Name");
    return true;
}

// A relation key: "{domain}:{type}.{text}" in the empty domain.
std::string relationKey(const char* type, const std::string& text) {
    return MakeKey("", type, text.c_str());
}

// The words of a text: runs of letters and digits (bytes of 0x80 and above are letters).
void addWords(const std::string& text, std::set<std::string>& words) {
    std::string word;
    for (size_t at = 0; at <= text.size(); ++at) {
        const unsigned char c = at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
        if (c >= 0x80 || std::isalnum(c)) {
            word += char(c);
            continue;
        }
        if (word.size() >= 2) words.insert(word);
        word.clear();
    }
}

bool checked(CBook& book, bool ok, const std::string& what) {
    if (ok) return true;
    return fail(what + " (error " + std::to_string(book.Error()) + ")");
}

bool writeBook(const std::string& name, std::vector<Topic>& topics) {
    TPtr<CLocalBook> book = new CLocalBook(name.c_str());
    if (!checked(*book, book->Create(kParts, kRefSlots, kHashSlots, kKeySize, kKeys),
                 "cannot create " + name) ||
        !checked(*book, book->Open(), "cannot open " + name))
        return false;
    std::map<std::string, Topic*> named;
    for (Topic& topic : topics) {
        if (!checked(*book,
                     book->CreateNode(topic.ref, TPtr<CAtom>(topic.manifest),
                                      TPtr<CAtom>(topic.body), ""),
                     "cannot write " + topic.name) ||
            !checked(*book, book->MakeBookKey('N', topic.name.c_str(), topic.ref, false),
                     "cannot name " + topic.name))
            return false;
        if (!topic.title.empty() &&
            !checked(*book,
                     book->MakeBookKey('A', relationKey("A", topic.title).c_str(), topic.ref, true),
                     "cannot make the title alias of " + topic.name))
            return false;
        named[topic.name] = &topic;
    }
    for (Topic& topic : topics) {
        if (topic.parent.empty()) continue;
        const auto parent = named.find(topic.parent);
        if (parent == named.end()) return fail(topic.name + ": no parent " + topic.parent);
        if (!checked(
                *book,
                book->MakeBookKey('A', relationKey("C", topic.parent).c_str(), topic.ref, false),
                "cannot make the child key of " + topic.name) ||
            !checked(*book,
                     book->MakeBookKey('A', relationKey("P", topic.name).c_str(),
                                       parent->second->ref, false),
                     "cannot make the parent key of " + topic.name))
            return false;
    }
    return checked(*book, book->Close(), "cannot close " + name);
}

bool writeIndex(const std::string& name, std::vector<Topic>& topics) {
    TPtr<CLocalBook> index = new CLocalBook(name.c_str());
    if (!checked(*index, index->Create(kParts, kRefSlots, kHashSlots, kKeySize, kKeys),
                 "cannot create " + name) ||
        !checked(*index, index->Open(), "cannot open " + name))
        return false;
    index->PutInfoField("stem", "true");
    if (!checked(*index, index->UpdateInfo(), "cannot write the header of " + name)) return false;
    TPtr<CStem> stemmer = new CStem;
    for (Topic& topic : topics) {
        std::set<std::string> words;
        addWords(topic.title, words);
        for (CItem* line = topic.body->HeadRaw(); line; line = line->NextRaw())
            addWords(static_cast<CStrItem*>(line)->GetString(), words);
        std::set<std::string> stems;
        for (std::string word : words) stems.insert(stemmer->Stem(word.data()));
        for (const std::string& stem : stems) {
            if (!checked(*index,
                         index->MakeBookKey('A', relationKey("A", stem).c_str(), topic.ref, true),
                         "cannot index " + stem))
                return false;
        }
    }
    return checked(*index, index->Close(), "cannot close " + name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: makebook BOOK.tov TOPIC...\n");
        return 2;
    }
    std::vector<Topic> topics(size_t(argc - 2));
    for (int i = 2; i < argc; ++i) {
        if (!readTopic(argv[i], topics[size_t(i - 2)])) return 1;
    }
    const std::string book = argv[1];
    const std::string index = std::filesystem::path(book).replace_extension("ndx").string();
    for (const std::string& file : {book, index}) std::remove(file.c_str());
    if (!writeBook(book, topics) || !writeIndex(index, topics)) return 1;
    return 0;
}
