// The remote file against a stub book server speaking the file requests (SF sends the next
// block of a file, RF receives one) and against a local HTTP server.
#include "base/book/remotefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "base/core/args.h"
#include "tests/base/book/kivserver.h"
#include "tests/support/httpserver.h"
#include "tests/support/scratch.h"

namespace {

using booktest::KivAck;
using booktest::KivReply;
using booktest::KivRequest;
using booktest::KivServer;
using tltest::ReadText;
using tltest::WriteText;

// A fixed seed gives the same bytes on every run, so a failure can be repeated. The cast keeps the
// low 8 bits of each number, and NULs and line ends therefore turn up among the data.
std::string randomBytes(size_t n, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = char(generator());
    return bytes;
}

// The request element: the body's text up to its first NUL or line end.
std::string elementOf(const std::string& body) {
    // The length 2 is needed: built from the bare literal, the string would end at its NUL and the
    // search set would be empty. With neither character in the body, find_first_of gives npos and
    // the whole body is returned.
    return body.substr(0, body.find_first_of(std::string("\0\n", 2)));
}

// The value of a single-quoted attribute, unescaped.
std::string attribute(const std::string& element, const std::string& name) {
    // The leading space and the "='" make the whole name match, so "file" is not found at the tail
    // of a longer attribute name.
    const size_t at = element.find(" " + name + "='");
    if (at == std::string::npos) return "";
    // The 3 counts the space, the equals sign and the opening quote: for " file='" that is 4 + 3 =
    // 7 characters past the match.
    const size_t from = at + name.size() + 3;
    // The value ends at the next raw quote, which is right only as long as the sender writes
    // quotes inside a value as &apos;.
    std::string value = element.substr(from, element.find('\'', from) - from);
    // The ampersand comes last, so that "&amp;lt;" ends as the text "&lt;". Done first, it would
    // produce a new "&lt;" that the later pass would turn into "<".
    for (const auto& [escaped, plain] : std::vector<std::pair<std::string, std::string>>{
             {"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (size_t p = value.find(escaped); p != std::string::npos; p = value.find(escaped, p))
            value.replace(p, escaped.size(), plain);
    }
    return value;
}

// The book server's two file requests over files kept in memory: SF answers the next block of
// the named file (keep-alive, close with the last), RF appends a block's data to it.
class FileStore {
public:
    // Smaller than the 64,000 bytes a client message may hold, so uploads and downloads split at
    // different places: 150,000 bytes leave here in three blocks, and 64,000 in two.
    static constexpr size_t kServerBlock = 50000;

    // Handles one request under the lock, so Put, Get and Users never see a half-applied block. A
    // transfer spans several calls; what carries over between them is the position in sent_ and
    // the receiving_ flag.
    KivReply operator()(const KivRequest& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string element = elementOf(request.body);
        const std::string file = attribute(element, "file");
        if (request.Line() == "KIV /SF HTTP/1.0") {
            if (!files_.count(file)) return {KivAck("404 Not Found", "", true), true};
            const std::string& bytes = files_[file];
            // A reference, so that the advance below is stored for the next request. A name not
            // sent before starts at 0, and the position goes back to 0 when the last block is
            // handed out.
            size_t& at = sent_[file];
            const std::string block = bytes.substr(at, kServerBlock);
            at += block.size();
            // Tested after the advance, so the block that reaches the end already says close and
            // no empty extra block follows. An empty file is finished by its first reply, since 0
            // >= 0.
            const bool last = at >= bytes.size();
            if (last) at = 0;
            return {KivAck("200 OK", block, last), last};
        }
        if (request.Line() == "KIV /RF HTTP/1.0") {
            // The first block of an upload drops the old contents, so a second upload replaces the
            // file instead of extending it. It also creates the entry, which is how an upload
            // without data becomes an empty file. The flag covers the whole store, so uploads must
            // come one after the other.
            if (!receiving_) files_[file].clear();
            const bool last = request.Field("Connection:") == "close";
            receiving_ = !last;
            // The 1 skips the NUL between the request element and the data. That separator must be
            // there even when no data follows, because substr throws for a start beyond the end.
            files_[file] += request.body.substr(element.size() + 1);
            // Recorded once per message, not per upload: a file sent in three messages adds its
            // user three times.
            users_.push_back(attribute(element, "user"));
            return {KivAck("200 OK", "", last), last};
        }
        return {KivAck("400 Bad Request - Command Not Recognized", "", true), true};
    }

    void Put(const std::string& name, const std::string& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[name] = bytes;
    }
    std::string Get(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The marker tells a file that was never stored from one that is stored but empty. The
        // count check also keeps the lookup from creating an entry.
        return files_.count(name) ? files_[name] : "(none)";
    }
    std::vector<std::string> Users() {
        std::lock_guard<std::mutex> lock(mutex_);
        return users_;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, size_t> sent_;
    std::vector<std::string> users_;
    bool receiving_ = false;
};

// Gives each test its own scratch folder, an opened comm object and an empty store. Servers are
// made in the tests themselves, because their replies differ.
class RemoteFiles : public ::testing::Test {
protected:
    // The cache folder goes beside the program, which the command line names.
    void SetUp() override {
        // Just the program's folder is made here. The Cache folder inside it is left to the code
        // under test, and the first test checks that it appears.
        std::filesystem::create_directory(dir / "bin");
        const std::string program = dir / "bin/tolvane";
        const char* argv[] = {program.c_str()};
        ASSERT_TRUE(CArgs::CreateInstance(1, argv));
        ASSERT_TRUE(comm->OpenComm(new CCommResult(false)));
    }
    // The limits are static and outlive the test, so they are put back here too, for a test that
    // lowers them and stops before its own reset.
    void TearDown() override {
        comm->CloseComm(new CCommResult(false));
        CArgs::DeleteInstance();
        CRemoteFile::SetLimits(256u << 20, 600000);
    }

    // The slash belongs to the address and not to the file name: a path of "doc/a.dat" reaches the
    // store under exactly that name.
    std::string url(const KivServer& server, const std::string& path) const {
        return "kiv://127.0.0.1:" + std::to_string(server.Port()) + "/" + path;
    }
    TPtr<CRemoteFile> remote(const std::string& address, const char* user = "ann") {
        return new CRemoteFile(comm, user, address.c_str());
    }
    // Files of the folder other than the ones named.
    std::vector<std::string> strays(const std::string& folder, std::vector<std::string> known) {
        // Looks at the folder's direct entries, without descending. Subfolders count as entries,
        // which is why callers list "bin" among the known names. The folder must exist, or the
        // iterator throws.
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) found.push_back(name);
        }
        return found;
    }

    // Declared first and so destroyed last: the folder outlasts the other members.
    tltest::ScratchDir dir;
    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
    // Handed to servers through std::ref, so the test and the server work on the same files; the
    // mutex makes the store impossible to copy. A server local to a test body is gone before this
    // member is destroyed.
    FileStore store;
};

// Protocol is 0 for kiv, 1 for http and -1 for another scheme. The port is 0 when the address has
// none or, as in "h:x", one that is not a number. Spaces around the address are dropped, and the
// address keeps its leading slash while the file name does not.
TEST_F(RemoteFiles, AddressesAndTheLocalCopysName) {
    const struct {
        const char* url;
        int32_t protocol;
        const char* address;
        const char* host;
        int32_t port;
        const char* fileName;
        const char* extension;
    } cases[] = {
        {"kiv://host:4100/img/logo.bmp", 0, "/host:4100/img/logo.bmp", "host", 4100, "img/logo.bmp",
         ".bmp"},
        {"  http://host/a.gif ", 1, "/host/a.gif", "host", 0, "a.gif", ".gif"},
        {"kiv://h:x/a.tar.GZ2", 0, "/h:x/a.tar.GZ2", "h", 0, "a.tar.GZ2", ".GZ2"},
        // What follows the last dot must not reach the local name unless it is a plain
        // extension.
        {"kiv://h/a.b/../../etc", 0, "/h/a.b/../../etc", "h", 0, "a.b/../../etc", ""},
        {"kiv://h/a.b c", 0, "/h/a.b c", "h", 0, "a.b c", ""},
        {"kiv://h/noextension", 0, "/h/noextension", "h", 0, "noextension", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        TPtr<CRemoteFile> file = remote(c.url);
        EXPECT_EQ(file->Ima(), 85);
        EXPECT_TRUE(file->Isa(iFile));
        EXPECT_EQ(file->Protocol(), c.protocol);
        EXPECT_EQ(file->Address(), c.address);
        EXPECT_EQ(file->HostIP(), c.host);
        EXPECT_EQ(file->HostPort(), c.port);
        EXPECT_EQ(file->FileName(), c.fileName);
        // regex_match must cover the whole name, so for an empty extension the name has to be
        // exactly 32 upper-case hex digits with nothing after them.
        EXPECT_TRUE(std::regex_match(file->LocalName(),
                                     std::regex("[0-9A-F]{32}" + std::string(c.extension))))
            << file->LocalName();
        EXPECT_EQ(file->CacheDir(), dir / "bin/Cache");
        EXPECT_EQ(file->Name(), dir / "bin/Cache/" + file->LocalName());
    }
    // No file has been opened or transferred yet, so the folder does not depend on a download.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "bin/Cache"));

    // Another scheme makes a file that transfers nothing.
    TPtr<CRemoteFile> other = remote("ftp://host/a.txt");
    EXPECT_EQ(other->Protocol(), -1);
    EXPECT_FALSE(other->OpenInput());
    EXPECT_EQ(other->Error(), errUrl);
    EXPECT_FALSE(other->ReceiveFile((dir / "x").c_str(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

// Sends a file up, compares the stored bytes, then fetches it with a second object and compares
// again. The sizes cover no data, one message's limit and several messages.
TEST_F(RemoteFiles, UploadedAndDownloadedByteIdentical) {
    KivServer server(std::ref(store));
    // The request line and its NUL count towards the 64,000 bytes. For up64000.bin they take 55,
    // leaving 63,945 for data, so 64,000 bytes need a second message and 150,000 need three. An
    // empty file still takes one message.
    const struct {
        size_t size;
        size_t messages;
    } cases[] = {{0, 1}, {64000, 2}, {150000, 3}};
    // The server's list of requests keeps growing through the loop, so this marks where the
    // current transfer's requests begin.
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string bytes = randomBytes(c.size, uint32_t(c.size + 1));
        const std::string name = "up" + std::to_string(c.size) + ".bin";
        WriteText(dir / name, bytes);
        TPtr<CRemoteFile> file = remote(url(server, "store/" + name));
        ASSERT_TRUE(file->SendFile(name.c_str(), dir.Path().c_str())) << file->Error();
        EXPECT_EQ(file->GetTransferCode(), 200u);
        EXPECT_EQ(file->GetTransferMessage(), "OK");
        EXPECT_EQ(store.Get("store/" + name), bytes);

        // Each message holds the request line, its NUL and at most 64,000 bytes in all; only
        // the last says "close".
        const std::vector<KivRequest> requests = server.Requests();
        ASSERT_EQ(requests.size(), seen + c.messages);
        const std::string line = "<request op='rf' file='store/" + name + "' user='ann'/>";
        for (size_t i = seen; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].Line(), "KIV /RF HTTP/1.0");
            EXPECT_EQ(requests[i].Field("Content-Type:"), "APPLICATION/BINARY");
            // Adding '\0' as a character appends a real NUL; a "\0" literal would append nothing
            // and the separator would go unchecked.
            EXPECT_EQ(requests[i].body.compare(0, line.size() + 1, line + '\0'), 0);
            EXPECT_LE(requests[i].body.size(), 64000u);
            EXPECT_EQ(requests[i].Field("Connection:"),
                      i + 1 == requests.size() ? "close" : "keep-alive");
        }
        if (c.size == 0) {
            EXPECT_EQ(requests.back().body, line + '\0');
        }
        seen = requests.size();

        TPtr<CRemoteFile> back = remote(url(server, "store/" + name));
        const std::string copy = "down" + std::to_string(c.size) + ".bin";
        ASSERT_TRUE(back->ReceiveFile(copy.c_str(), dir.Path().c_str())) << back->Error();
        EXPECT_EQ(ReadText(dir / copy), bytes);
        const std::vector<KivRequest> downloads = server.Requests();
        // Must stop the test on failure, as the next lines index the list at seen.
        ASSERT_GT(downloads.size(), seen);
        EXPECT_EQ(downloads[seen].Line(), "KIV /SF HTTP/1.0");
        EXPECT_EQ(elementOf(downloads[seen].body),
                  "<request  op='sf' file='store/" + name + "' user='ann'/>");
        seen = downloads.size();
    }
    // Nothing of the transfers is left beside the files.
    EXPECT_EQ(strays(dir.Path(), {"bin", "up0.bin", "up64000.bin", "up150000.bin", "down0.bin",
                                  "down64000.bin", "down150000.bin"}),
              std::vector<std::string>{});
}

TEST_F(RemoteFiles, AnOpenedCopyIsDownloadedAndAWrittenOneUploadedOnClose) {
    KivServer server(std::ref(store));
    const std::string bytes = randomBytes(64000, 7);
    store.Put("doc/a.dat", bytes);
    TPtr<CRemoteFile> file = remote(url(server, "doc/a.dat"));
    ASSERT_TRUE(file->OpenInput()) << file->Error();
    EXPECT_TRUE(file->IsOpen());
    // Ten bytes more than the file, so a copy that is too long would show up in n instead of being
    // cut to the expected size.
    std::string read(bytes.size() + 10, '\0');
    uint32_t n = 0;
    file->ReadBlock(read.data(), uint32_t(read.size()), &n);
    read.resize(n);
    EXPECT_EQ(read, bytes);
    // Opened once between closes.
    EXPECT_FALSE(file->OpenInput());
    EXPECT_EQ(file->Error(), errRemoteOpened);
    // False does not mean that the file stayed open, as the next two checks show. Nothing was
    // written, so there is nothing to send; the written file below gets true from the same call.
    EXPECT_FALSE(file->Close());
    EXPECT_FALSE(file->FileIsOpen());
    EXPECT_FALSE(file->IsOpen());

    // Written through the copy and sent back on close: 64,000 bytes go in one message.
    const size_t before = server.Requests().size();
    TPtr<CRemoteFile> out = remote(url(server, "doc/b.dat"));
    ASSERT_TRUE(out->OpenOutput());
    ASSERT_TRUE(out->WriteBlock(bytes.data(), uint32_t(bytes.size())));
    ASSERT_TRUE(out->Close()) << out->Error();
    EXPECT_EQ(store.Get("doc/b.dat"), bytes);
    // SendFile needs two messages for these same 64,000 bytes, while closing a written copy sends
    // them in one.
    EXPECT_EQ(server.Requests().size(), before + 1);
    EXPECT_EQ(server.Requests().back().Field("Connection:"), "close");
}

// Without escaping, the quote in the user would end its attribute and the rest would read as a
// second op='sf'. The server must see one intact element and get both original values back after
// unescaping.
TEST_F(RemoteFiles, ValuesCannotAddAttributes) {
    KivServer server(std::ref(store));
    WriteText(dir / "local", "data");
    TPtr<CRemoteFile> file = remote(url(server, "a'b.txt"), "x' op='sf");
    ASSERT_TRUE(file->SendFile("local", dir.Path().c_str()));
    EXPECT_EQ(elementOf(server.Requests().back().body),
              "<request op='rf' file='a&apos;b.txt' user='x&apos; op=&apos;sf'/>");
    EXPECT_EQ(store.Get("a'b.txt"), "data");
    EXPECT_EQ(store.Users(), std::vector<std::string>{"x' op='sf"});
}

TEST_F(RemoteFiles, FailedDownloadsLeaveNothingBehind) {
    // The target exists before each failed download. Its old contents must survive, and no partial
    // or temporary file may stay beside it.
    const std::string target = dir / "kept.bin";
    const auto keptIntact = [&] {
        EXPECT_EQ(ReadText(target), "old contents");
        EXPECT_EQ(strays(dir.Path(), {"bin", "kept.bin"}), std::vector<std::string>{});
    };
    WriteText(target, "old contents");
    {
        SCOPED_TRACE("a status other than 200");
        KivServer server(std::ref(store));
        TPtr<CRemoteFile> file = remote(url(server, "missing.bin"));
        EXPECT_FALSE(file->ReceiveFile(target.c_str(), nullptr));
        EXPECT_EQ(file->Error(), errRemoteReceive);
        // The server's status stays readable after the failure, next to the object's own error
        // code.
        EXPECT_EQ(file->GetTransferCode(), 404u);
        keptIntact();
    }
    {
        SCOPED_TRACE("past the size bound");
        KivServer server(std::ref(store));
        store.Put("big.bin", randomBytes(150000, 3));
        // The server's blocks are 50,000 bytes: two of them fill this bound exactly, and the third
        // passes it.
        CRemoteFile::SetLimits(100000, 600000);
        TPtr<CRemoteFile> file = remote(url(server, "big.bin"));
        EXPECT_FALSE(file->ReceiveFile(target.c_str(), nullptr));
        EXPECT_EQ(file->Error(), errRemoteTooLarge);
        keptIntact();
        CRemoteFile::SetLimits(256u << 20, 600000);
    }
    {
        SCOPED_TRACE("a server that never says close");
        // Every reply is a good but empty block that promises more. The size bound is never
        // reached, so only the time limit, lowered to 300 below, can end the transfer.
        KivServer server([](const KivRequest&) { return KivReply{KivAck("200 OK", "", false)}; });
        CRemoteFile::SetLimits(256u << 20, 300);
        TPtr<CRemoteFile> file = remote(url(server, "endless.bin"));
        EXPECT_FALSE(file->ReceiveFile(target.c_str(), nullptr));
        EXPECT_EQ(file->Error(), errRemoteTimeOut);
        keptIntact();
        CRemoteFile::SetLimits(256u << 20, 600000);
    }
    {
        SCOPED_TRACE("a block that is not bytes");
        KivServer server([](const KivRequest&) {
            return KivReply{KivAck("200 OK", "[Manifest]", true, "text/abst"), true};
        });
        TPtr<CRemoteFile> file = remote(url(server, "odd.bin"));
        EXPECT_FALSE(file->ReceiveFile(target.c_str(), nullptr));
        // Either error is accepted; what matters is that a reply of another content type is
        // refused and the target is untouched.
        const uint32_t error = file->Error();
        EXPECT_TRUE(error == errRemoteReply || error == errRemoteReceive) << error;
        keptIntact();
    }
    {
        SCOPED_TRACE("nobody listening");
        // A server is started just to learn a port and is destroyed at the end of the inner block,
        // so the address is well formed but its listener is gone.
        uint16_t port = 0;
        {
            KivServer gone(std::ref(store));
            port = gone.Port();
        }
        TPtr<CRemoteFile> file = remote("kiv://127.0.0.1:" + std::to_string(port) + "/a.bin");
        EXPECT_FALSE(file->ReceiveFile(target.c_str(), nullptr));
        EXPECT_EQ(file->Error(), errRemoteSession);
        EXPECT_FALSE(file->OpenInput());
        // OpenInput works through a copy in the cache folder, so a failed open must not leave an
        // empty or partial one there.
        EXPECT_EQ(strays(dir / "bin/Cache", {}), std::vector<std::string>{});
        keptIntact();
    }
}

TEST_F(RemoteFiles, HttpDownloadsAndNothingElse) {
    const std::string bytes = randomBytes(150000, 11);
    // The canned replies answer the requests in order: a complete one for ReceiveFile, then one
    // without a length for OpenInput.
    tltest::HttpServer server({{tltest::HttpServer::Ok("image/gif", bytes)},
                               {"HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nno length"}});
    const std::string address = server.Url("/pictures/a.gif");
    TPtr<CRemoteFile> file = remote(address);
    ASSERT_TRUE(file->ReceiveFile((dir / "a.gif").c_str(), nullptr)) << file->Error();
    EXPECT_EQ(ReadText(dir / "a.gif"), bytes);
    // Over HTTP the whole file comes with a single request, unlike the block-by-block requests of
    // kiv.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].substr(0, server.Requests()[0].find("\r\n")),
              "GET /pictures/a.gif HTTP/1.0");

    // A reply that announces no length cannot be told from one cut short.
    TPtr<CRemoteFile> again = remote(address);
    EXPECT_FALSE(again->OpenInput());
    EXPECT_EQ(again->Error(), errRemoteReply);
    EXPECT_EQ(strays(dir / "bin/Cache", {}), std::vector<std::string>{});

    // Nothing is sent up, or opened for writing, over HTTP.
    WriteText(dir / "local", "data");
    EXPECT_FALSE(file->SendFile("local", dir.Path().c_str()));
    EXPECT_FALSE(file->OpenOutput());
    EXPECT_FALSE(file->OpenAppend());
    EXPECT_FALSE(file->OpenUpdate());
    EXPECT_FALSE(file->Close());
    // Still the two downloads from above: the refused calls failed without contacting the server.
    EXPECT_EQ(server.Requests().size(), 2u);
}

// A copy is placed at the local name first, so the false results cannot be put down to a missing
// file. Exists reports false even though the copy is on disk.
TEST_F(RemoteFiles, FileOperationsOnlyLog) {
    TPtr<CRemoteFile> file = remote("kiv://h/a.txt");
    WriteText(file->Name(), "copy");
    EXPECT_FALSE(file->Exists());
    EXPECT_FALSE(file->Rename((dir / "other").c_str()));
    EXPECT_FALSE(file->Backup());
    EXPECT_FALSE(file->Delete());
    EXPECT_FALSE(file->Create());
    EXPECT_FALSE(file->Lock(0, 1));
    EXPECT_FALSE(file->Unlock(0, 1));
    // Shows that Delete and Rename did not remove the copy and Create did not empty it.
    EXPECT_EQ(ReadText(file->Name()), "copy");
}

}  // namespace
