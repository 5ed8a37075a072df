// Topic paths over a small book whose keys hold a cycle and a topic with two parents: any text
// parses or is refused, selects topics and evaluates to a value, and the walk ends.
#include "base/book/localbook.h"
#include "base/core/factory.h"
#include "base/core/strlist.h"
#include "fuzz/fuzzing.h"
#include "window/system/events/system.h"
#include "window/topics/topic.h"
#include "window/topics/tpath.h"

namespace {

TPtr<CStrList> manifestTemplate() {
    TPtr<CStrList> lines = new CStrList;
    for (const char* line : {"[Manifest]", "Name=", "Title=", "Source=", "SortOn=", "Events=",
                             "Run=", "ReadKeys="})
        lines->StrInsert(line, atTail);
    return lines;
}

TPtr<CTopic> named(TPtr<CLocalBook> book, const char* name) {
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(TPtr<CBook>(book));
    TPtr<CTopic> topic = maker->ReadNamedTopic(TPtr<CBook>(), "", name);
    if (!topic) tlfuzz::Broken("a topic of the book reads", name);
    return topic;
}

// Home (root) with c1, c2 (Chapter) and a1 (Appendix); i1, b1 under c1, i2 under c2, n1 under
// a1; n1 also under c2, and c1 under i1: a cycle.
TPtr<CLocalBook> smallBook() {
    CSystem::CreateInstance();
    CFactory::CreateInstance();
    const std::string path = (tlfuzz::ScratchFolder() / "topics.tov").string();
    TPtr<CLocalBook> book = new CLocalBook(path.c_str());
    if (!book->Create(2, 8, 16, 48, 500) || !book->Open()) tlfuzz::Broken("the book is made");
    book->SetManifestTemplate(manifestTemplate());
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(TPtr<CBook>(book));
    if (!maker->MakeNamedTopic(TPtr<CBook>(), "Home", "root", "", "")) tlfuzz::Broken("root");
    const char* const made[][3] = {
        {"c1", "Chapter", "root"}, {"c2", "Chapter", "root"}, {"a1", "Appendix", "root"},
        {"i1", "Intro", "c1"},     {"b1", "Body", "c1"},      {"i2", "Intro", "c2"},
        {"n1", "Notes", "a1"},
    };
    for (const auto& [name, title, parent] : made)
        if (!named(book, parent)->MakeTopic(TPtr<CBook>(), title, name, "", ""))
            tlfuzz::Broken("a topic is made", name);
    named(book, "c2")->AddLink(TPtr<CBook>(), named(book, "n1"), "", "C", "P");
    named(book, "i1")->AddLink(TPtr<CBook>(), named(book, "c1"), "", "C", "P");
    return book;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TPtr<CLocalBook> book = smallBook();
    const std::string text = tlfuzz::CTextOf(data, size);
    TPtr<CTopic> root = named(book, "root");
    CTPath path{TPtr<CBook>(book)};
    path.Parse(text.c_str());
    path.SelectTopics(root, text.c_str());
    path.Evaluate(root, text.c_str());
    return 0;
}
