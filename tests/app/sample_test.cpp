// The sample book as scripts/run.sh serves it: the program in Run mode in a copy of the build's
// sample folder, its port written into the copied preferences. Its pages answer curl, remote
// books open it, find its topics and search its text, and may not write it; SIGINT ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/book/findlist.h"
#include "base/book/localbook.h"
#include "base/book/remotebook.h"
#include "base/comm/comm.h"
#include "base/config/prefs.h"
#include "base/core/factory.h"
#include "tests/app/apptest.h"
#include "tests/base/comm/commtest.h"

namespace {

using apptest::Program;
using apptest::ProgramTree;
using apptest::WaitFor;
using commtest::Shell;

std::vector<std::string> namesOf(TPtr<CBook> book, TPtr<CFindList> hits) {
    hits->GetNames(book);
    std::vector<std::string> names;
    for (int32_t i = 1; i <= hits->Number(); ++i) names.push_back(hits->FindItem(i)->GetName());
    return names;
}

class Sample : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(TL_SAMPLE, tree.work, std::filesystem::copy_options::recursive);
        port = commtest::FreePort();
        // As run.sh does: the build's copy may hold the port of an earlier run.
        const std::string kpf = tree.work + "/sample.kpf";
        const std::string text = tltest::ReadText(kpf);
        ASSERT_NE(text.find("<port>"), std::string::npos);
        tltest::WriteText(kpf, std::regex_replace(text, std::regex("<port>[0-9]*</port>"),
                                                  "<port>" + std::to_string(port) + "</port>"));
        CFactory::CreateInstance();
        ASSERT_TRUE(client->OpenComm(new CCommResult(false)));
    }
    void TearDown() override {
        client->CloseComm(new CCommResult(false));
        CFactory::DeleteInstance();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    bool answers() const {
        return WaitFor([&] { return commtest::RawClient(port).Connected(); });
    }

    ProgramTree tree;
    uint16_t port = 0;
    TPtr<CComm> client = new CComm(TPtr<CAtom>(), "client", "", 0, 100, 8);
};

TEST_F(Sample, ItsPagesAndItsBookAreServedUntilSigint) {
    Program program(tree, {"sample", "Run=start"});
    ASSERT_TRUE(answers()) << program.Errors();

    const std::string home = Shell("curl -s " + url("/"));
    EXPECT_NE(home.find("<h1>Home</h1>"), std::string::npos) << home;
    EXPECT_NE(home.find("<a href=\"/Server\">The book server</a>"), std::string::npos) << home;
    EXPECT_EQ(Shell("curl -s -o /dev/null -w '%{http_code}' " + url("/Nothing")), "404");
    // The word index is stemmed: "sessions" finds the topics that say session.
    const std::string found = Shell("curl -s '" + url("/search?q=server+%26+sessions") + "'");
    EXPECT_NE(found.find("2 topics match server &amp; sessions."), std::string::npos) << found;

    // An unnamed user reads and searches, and does not write; nor does one who gives the name
    // of the environment's own user, whose keys the environment alone reads.
    const std::string address = "kiv://127.0.0.1:" + std::to_string(port) + "/sample";
    for (const char* user : {"guest", "sample"}) {
        SCOPED_TRACE(user);
        TPtr<CBook> book = CBook::NewBook(client, user, address.c_str());
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->Open()) << book->Error();
        TPtr<CFindList> named = new CFindList;
        ASSERT_TRUE(book->FindBookKey('N', "Books", named, false)) << book->Error();
        ASSERT_EQ(named->Number(), 1);
        TPtr<CRef> books = named->FindItem(1)->GetRef();
        TPtr<CFindList> hits = new CFindList;
        ASSERT_TRUE(book->Search("", "server & sessions", true, hits)) << book->Error();
        EXPECT_EQ(namesOf(book, hits), (std::vector<std::string>{"Server", "Search"}));
        TPtr<CStrList> text = new CStrList;
        text->StrInsert("rewritten", atTail);
        EXPECT_FALSE(book->WritePart(books, 1, TPtr<CAtom>(text), ""));
        EXPECT_NE(book->Error(), 0u);
        EXPECT_TRUE(book->Close());
    }

    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
}

// The page read the topic's whole text and wrote it a line at a time: a text of millions of
// lines ran out the request's ten seconds, and the home page answered 500 for as long as Root
// held it. A text kept in more room than a page shows is shown by its first lines, with a note.
TEST_F(Sample, ALongTextIsShownByItsFirstLines) {
    {
        TPtr<CLocalBook> book = new CLocalBook((tree.work + "/sample.tov").c_str());
        ASSERT_TRUE(book->Open()) << book->Error();
        TPtr<CFindList> root = new CFindList;
        ASSERT_TRUE(book->FindBookKey('N', "Root", TPtr<CList>(root), false)) << book->Error();
        TPtr<CStrList> text = new CStrList;
        for (int32_t i = 0; i < 300000; ++i)
            text->StrInsert(("line " + std::to_string(i)).c_str(), atTail);
        ASSERT_TRUE(book->WritePart(root->FindItem(1)->GetRef(), 1, TPtr<CAtom>(text), ""))
            << book->Error();
        // Fewer lines than a page shows, and more bytes: the page stops where they end.
        TPtr<CFindList> server = new CFindList;
        ASSERT_TRUE(book->FindBookKey('N', "Server", TPtr<CList>(server), false));
        TPtr<CStrList> wide = new CStrList;
        for (int32_t i = 0; i < 300; ++i) wide->StrInsert(std::string(1000, 'w').c_str(), atTail);
        ASSERT_TRUE(book->WritePart(server->FindItem(1)->GetRef(), 1, TPtr<CAtom>(wide), ""))
            << book->Error();
        ASSERT_TRUE(book->Close());
    }
    Program program(tree, {"sample", "Run=start"});
    ASSERT_TRUE(answers()) << program.Errors();
    const std::string home = Shell("curl -s -w '%{http_code}' " + url("/"));
    EXPECT_TRUE(home.ends_with("</html>\n200"))
        << home.substr(home.size() - std::min<size_t>(home.size(), 300));
    EXPECT_NE(home.find("<h1>Home</h1>"), std::string::npos);
    EXPECT_NE(home.find("<p>line 0</p>\n<p>line 1</p>"), std::string::npos);
    EXPECT_NE(home.find("<p>line 399</p>"), std::string::npos);
    EXPECT_EQ(home.find("<p>line 400</p>"), std::string::npos);
    EXPECT_NE(home.find("only its first lines are here"), std::string::npos);
    EXPECT_NE(home.find("<a href=\"/Server\">The book server</a>"), std::string::npos);
    const std::string server = Shell("curl -s " + url("/Server"));
    const std::string paragraph = "<p>" + std::string(1000, 'w') + "</p>\n";
    size_t shown = 0;
    for (size_t at = server.find(paragraph); at != std::string::npos;
         at = server.find(paragraph, at + 1))
        ++shown;
    EXPECT_EQ(shown, 300u);
    EXPECT_EQ(server.find("<p></p>"), std::string::npos);
    EXPECT_NE(server.find("only its first lines are here"), std::string::npos);

    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
}

// A topic named in any script, a control byte, bytes that are no UTF-8 at all: the page script
// writes the escaped name of a topic it cannot find, and the search form the escaped query.
// Each request is answered, and the process goes on serving.
TEST_F(Sample, RequestsForNamesOfAnyBytesAreAnswered) {
    Program program(tree, {"sample", "Run=start"});
    ASSERT_TRUE(answers()) << program.Errors();
    const auto status = [&](const std::string& path) {
        return Shell("curl -s -o /dev/null -w '%{http_code}' '" + url(path) + "'");
    };
    EXPECT_EQ(status("/%C3%A9"), "404");
    EXPECT_EQ(status("/%01"), "404");
    EXPECT_EQ(status("/search?q=%C3%A9%01"), "200");
    const std::string page = Shell("curl -s '" + url("/%C3%A9%01%3C") + "'");
    EXPECT_NE(page.find("no topic named &#0xc3;&#0xa9;&#0x01;&lt;."), std::string::npos) << page;

    commtest::RawClient raw(port);
    ASSERT_TRUE(raw.Send("GET /\xff\xfe\xc0\xaf HTTP/1.1\r\nConnection: close\r\n\r\n"));
    const std::string reply = raw.Read(1 << 16);
    EXPECT_EQ(reply.substr(0, 13), "HTTP/1.1 404 ") << reply;
    EXPECT_NE(reply.find("&#0xff;&#0xfe;&#0xc0;&#0xaf;"), std::string::npos) << reply;

    EXPECT_EQ(status("/"), "200");
    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
}

// The preferences' backup, which the program writes beside the book when it ends, used to be
// read as a part by anyone, every user's keys in it; so were the logs, and whatever a link in
// the book's folder led to. A part file is a plain file of the book's folder that the program
// does not keep for itself. An unnamed reader ("anyone") used to read any other file of the
// folder as a part, an upload of a listed user, the form and the images among them: he reads
// only a file that its node names, and the sample's nodes name none.
TEST_F(Sample, NoPartIsAFileTheProgramKeepsOrALink) {
    const std::string work = tree.work;
    std::filesystem::copy_file(work + "/sample.kpf", work + "/sample.kpf.bak");
    tltest::ScratchDir outside;
    tltest::WriteText(outside / "secret.txt", "secret");
    std::filesystem::create_symlink(work + "/sample.kpf", work + "/lnk-kpf.txt");
    std::filesystem::create_symlink(outside / "secret.txt", work + "/lnk-out.txt");
    // A listed user, who may move files and read them as parts.
    const std::string kpf = work + "/sample.kpf";
    const std::string text = tltest::ReadText(kpf);
    ASSERT_NE(text.find("<anyone>"), std::string::npos);
    tltest::WriteText(kpf, std::regex_replace(text, std::regex("<anyone>"),
                                              "<editor>|editor</editor><anyone>"));
    Program program(tree, {"sample", "Run=start"});
    ASSERT_TRUE(answers()) << program.Errors();

    const std::string element = "<request op='rf' file='upload.txt' user='editor'/>";
    const std::string data = element + std::string(1, '\0') + "uploaded";
    commtest::RawClient upload(port);
    ASSERT_TRUE(upload.Send("KIV /RF HTTP/1.0\r\nConnection: close\r\nContent-Type: "
                            "APPLICATION/BINARY\r\nContent-Length: " +
                            std::to_string(data.size()) + "\r\n\r\n" + data));
    const std::string uploaded = upload.ReadAll();
    ASSERT_EQ(uploaded.substr(0, uploaded.find("\r\n")), "HTTP/1.0 200 OK") << uploaded;

    const std::string address = "kiv://127.0.0.1:" + std::to_string(port) + "/sample";
    const auto node = [](TPtr<CBook> book, const char* name) {
        TPtr<CFindList> named = new CFindList;
        EXPECT_TRUE(book->FindBookKey('N', name, named, false)) << book->Error();
        EXPECT_EQ(named->Number(), 1);
        return named->Number() == 1 ? named->FindItem(1)->GetRef() : TPtr<CRef>(new CRef);
    };
    const auto firstLine = [](TPtr<CAtom> part) {
        CItem* line = part && part->Isa(iStrList) ? static_cast<CStrList*>(part.Ptr())->HeadRaw()
                                                  : nullptr;
        return line ? static_cast<CStrItem*>(line)->GetString() : std::string("(none)");
    };
    TPtr<CBook> guest = CBook::NewBook(client, "guest", address.c_str());
    ASSERT_TRUE(guest->Open()) << guest->Error();
    TPtr<CRef> root = node(guest, "Root");
    TPtr<CRef> form = node(guest, "Form");
    for (const char* name : {"sample.kpf.bak", "lnk-kpf.txt", "lnk-out.txt", "kivrun.log",
                             "sample.kpf", "sample.tov"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(guest->ReadPart(root, 1, name));
        EXPECT_EQ(guest->Error(), errBookPartName);
    }
    const struct {
        TPtr<CRef> node;
        const char* name;
    } unnamed[] = {{root, "upload.txt"}, {form, "sample.xul"}, {root, "closed.bmp"}};
    for (const auto& c : unnamed) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(guest->ReadPart(c.node, 1, c.name));
        EXPECT_EQ(guest->Error(), errRemoteNoRight);
    }
    EXPECT_EQ(firstLine(guest->ReadPart(form, 1, "")), "<?xml version=\"1.0\"?>");
    EXPECT_TRUE(guest->Close());

    TPtr<CBook> editor = CBook::NewBook(client, "editor", address.c_str());
    ASSERT_TRUE(editor->Open()) << editor->Error();
    EXPECT_EQ(firstLine(editor->ReadPart(node(editor, "Root"), 1, "upload.txt")), "uploaded");
    EXPECT_EQ(firstLine(editor->ReadPart(node(editor, "Root"), 1, "sample.xul")),
              "<?xml version=\"1.0\"?>");
    EXPECT_TRUE(editor->Close());

    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
}

// A search of the words, then blanks up to the size of its form (the blanks are trimmed away),
// posted on a connection of its own: the whole reply.
std::string PostSearch(uint16_t port, const std::string& words, size_t size) {
    std::string form = "q=" + words;
    form.resize(std::max(size, form.size()), '+');
    commtest::RawClient raw(port);
    if (!raw.Send("POST /search HTTP/1.1\r\nConnection: close\r\nContent-Length: " +
                  std::to_string(form.size()) + "\r\n\r\n" + form))
        return "(not sent)";
    return raw.ReadAll();
}

std::string StatusOf(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// The page script decoded a query a character at a time, each step copying the whole text: a
// search of 1 MB took most of a minute of the server's time. The page reads a form of 64 KiB at
// most, and its handler names that bound in the preferences: a longer one is answered 413
// unread. Within it, a query longer than a search takes is answered 400 undecoded; a search
// within that is served as before.
TEST_F(Sample, AQueryBeyondThePagesBoundIsRefused) {
    Program program(tree, {"sample", "Run=start"});
    ASSERT_TRUE(answers()) << program.Errors();
    for (const size_t size : {size_t(1) << 20, size_t(65537)}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(StatusOf(PostSearch(port, "server+%26+%73essions", size)),
                  "HTTP/1.0 413 Request Entity Too Large");
    }
    // The form "q=" and the query.
    for (const size_t size : {size_t(65536), size_t(4099)}) {
        SCOPED_TRACE(size);
        const std::string refused = PostSearch(port, "server+%26+%73essions", size);
        EXPECT_EQ(StatusOf(refused), "HTTP/1.1 400 Bad Request");
        EXPECT_NE(refused.find("The query is longer than 4096 bytes."), std::string::npos);
    }
    const std::string found = PostSearch(port, "server+%26+%73essions", 4098);
    EXPECT_EQ(StatusOf(found), "HTTP/1.1 200 OK");
    EXPECT_NE(found.find("2 topics match server &amp; sessions."), std::string::npos) << found;

    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
}

// A query of thousands of words within the form's bound cost the server a lookup each: the page
// answers a query of more words than a search takes 400 before it searches, having decoded it
// only as far as that.
TEST_F(Sample, AQueryOfMoreWordsThanASearchTakesIsRefusedBeforeSearching) {
    Program program(tree, {"sample", "Run=start"});
    ASSERT_TRUE(answers()) << program.Errors();
    const auto words = [](int32_t n) {
        std::string query = "server";
        for (int32_t i = 1; i < n; ++i) query += "+%7C+server";
        return query;
    };
    // "server | server | ...": the operators are words too.
    const std::string within = PostSearch(port, words(32), 0);
    EXPECT_EQ(StatusOf(within), "HTTP/1.1 200 OK");
    EXPECT_NE(within.find("server | server | server"), std::string::npos) << within;
    const std::string beyond = PostSearch(port, words(33) + "+server", 0);
    EXPECT_EQ(StatusOf(beyond), "HTTP/1.1 400 Bad Request");
    EXPECT_NE(beyond.find("The query has more than 64 words."), std::string::npos) << beyond;

    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
}

// A flood of searches of thousands of words just under the page's bound, some fifty a second
// from another address, each client giving up after a while: it held every session and the
// processors, a reader got no page while it lasted and for most of a minute after. The page
// refuses what no search can take, scripts stop with their clients and run a few at once: the
// reader is served throughout and after.
TEST_F(Sample, AFloodOfSearchesLeavesTheSiteServing) {
    Program program(tree, {"sample", "Run=start"});
    ASSERT_TRUE(answers()) << program.Errors();
    std::string form = "q=server";
    while (form.size() + 12 < 65536) form += "+%7C+server";
    const std::string search = "POST /search HTTP/1.1\r\nContent-Length: " +
                               std::to_string(form.size()) + "\r\n\r\n" + form;
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        // Each client gives up on its reply after two seconds.
        std::deque<std::pair<std::unique_ptr<commtest::RawClient>,
                             std::chrono::steady_clock::time_point>>
            clients;
        while (flooding.load()) {
            const auto now = std::chrono::steady_clock::now();
            clients.emplace_back(
                std::make_unique<commtest::RawClient>(port, "127.0.0.1", "127.0.0.2"), now);
            clients.back().first->Send(search);
            for (auto& client : clients) client.first->Drain();
            while (!clients.empty() && (clients.front().first->LetGo() ||
                                        now - clients.front().second > std::chrono::seconds(2)))
                clients.pop_front();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto page = [&] {
        commtest::RawClient reader(port);
        if (!reader.Send("GET / HTTP/1.1\r\nConnection: close\r\n\r\n")) return std::string();
        return StatusOf(reader.ReadAll());
    };
    for (int32_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page(), "HTTP/1.1 200 OK");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    flooding.store(false);
    flood.join();
    EXPECT_EQ(page(), "HTTP/1.1 200 OK");

    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
}

}  // namespace
