// Full-text queries over a small book whose nodes carry word keys.
#include "base/book/manifest.h"
#include "base/book/ref.h"
#include "base/book/search.h"
#include "base/core/factory.h"
#include "fuzz/fuzzing.h"

namespace {

// Builds one book of twelve nodes on the first input, then runs each input as a query over it. The
// keys and the queries share the same domain name, so the two must change together.
constexpr const char* kDomain = "topics";
constexpr const char* kWords[] = {"CATS", "DOGS", "MICE", "BIGCAT", "RATS"};

TPtr<CLocalBook> wordBook() {
    CFactory::CreateInstance();
    const std::string path = (tlfuzz::ScratchFolder() / "words.tov").string();
    TPtr<CLocalBook> book = new CLocalBook(path.c_str());
    if (!book->Create(2, 8, 16, 48, 1000) || !book->Open()) tlfuzz::Broken("the book is made");
    for (int i = 0; i < 12; ++i) {
        TPtr<CManifest> manifest = new CManifest;
        manifest->StrInsert("[Manifest]", atTail);
        manifest->StrInsert(("Name=n" + std::to_string(i)).c_str(), atTail);
        TPtr<CRef> node = new CRef;
        if (!book->CreateNode(node, manifest, {}, "")) tlfuzz::Broken("a node is made");
        for (int w = 0; w < 5; ++w) {
            // Leaves each word off every third node, so that the words' node sets differ: node 0
            // lacks CATS and BIGCAT, node 1 lacks MICE.
            if ((i + w) % 3 == 0) continue;
            const std::string key = std::string(kDomain) + ":A." + kWords[w];
            book->MakeBookKey('A', key.c_str(), new CRef(node->Loc()), false);
        }
    }
    return book;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scratch folder is made during this call, so it is destroyed after the book.
    static TPtr<CLocalBook> book = wordBook();
    const std::string query = tlfuzz::CTextOf(data, size);
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    search->Search(kDomain, query.c_str(), false);
    return 0;
}
