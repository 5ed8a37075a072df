// Helpers of the book server's tests: a book server on 127.0.0.1 and a free port over a book
// and preferences in a scratch folder, a client endpoint for the remote book and file, and a
// raw connection that speaks the wire form itself, one reply at a time.
//
// The book "demo" (preferences entry "demo", file demo.tov) holds five named nodes:
//   Root     the root topic, read by anyone, edited with the key "staff"
//   Home     readable and editable by anyone
//   Staff    read and edited with the key "staff"
//   Notice   read by anyone, edited with the key "boss"
//   Image    its body a block of bytes, not lines
// Users: "ann" has the key "staff", anyone else the key "public". "demo" allows full-text
// searches, "keyed" (the same file, for ann and kim only) key searches, "plain" none; "missing"
// names a file that is not there. "dave" has keys only under an entry that names no served book.
// No host is trusted with code. The word "cats" is indexed for Home and Staff; Home has children.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/server/server.h"
#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/config/prefs.h"
#include "base/core/block.h"
#include "base/core/factory.h"
#include "tests/base/comm/commtest.h"
#include "tests/support/scratch.h"

namespace servertest {

using commtest::kPatienceMs;

// A raw client connection that sends requests and reads whole replies; from a local address of
// the system's choice, or the one given (any of 127.0.0.0/8 is this machine).
class Connection {
public:
    explicit Connection(uint16_t port, const char* from = nullptr) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        const bool bound =
            !from || (inet_pton(AF_INET, from, &source.sin_addr) == 1 &&
                      bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (!bound || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Connection() {
        if (fd_ >= 0) close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // Tells the server that nothing more comes; replies are still read.
    void EndOutput() { shutdown(fd_, SHUT_WR); }
    bool Send(const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += size_t(n);
        }
        return true;
    }
    // One reply: its head up to the empty line and as many body bytes as its Content-Length
    // says; what came when the connection closes (or nothing comes for kPatienceMs) first.
    std::string Reply() {
        size_t end;
        while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
            if (!more()) return take(pending_.size());
        }
        const size_t field = pending_.substr(0, end).find("Content-Length: ");
        const size_t length =
            field == std::string::npos ? 0 : std::stoul(pending_.substr(field + 16));
        while (pending_.size() < end + 4 + length) {
            if (!more()) return take(pending_.size());
        }
        return take(end + 4 + length);
    }
    // True when the server closes the connection without sending anything more (within
    // kPatienceMs); what it sent before stays for Reply.
    bool Closed() {
        const size_t before = pending_.size();
        while (more()) {}
        return eof_ && pending_.size() == before;
    }
    // True when nothing arrives within the time.
    bool Quiet(int32_t ms) {
        pollfd wanted{fd_, POLLIN, 0};
        return pending_.empty() && poll(&wanted, 1, ms) == 0;
    }

private:
    bool more() {
        pollfd wanted{fd_, POLLIN, 0};
        if (eof_ || poll(&wanted, 1, kPatienceMs) <= 0) return false;
        char buffer[65536];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        pending_.append(buffer, size_t(n));
        return true;
    }
    std::string take(size_t n) {
        std::string taken = pending_.substr(0, n);
        pending_.erase(0, n);
        return taken;
    }

    int fd_ = -1;
    std::string pending_;
    bool eof_ = false;
};

// A KIV request as the remote book writes it: "KIV /XX HTTP/1.0", a "text/xml" body of lines
// joined by line feeds.
inline std::string Kiv(const std::string& code, const std::vector<std::string>& lines,
                       const std::string& type = "text/xml",
                       const std::string& connection = "keep-alive") {
    std::string body;
    for (const std::string& line : lines) body += (body.empty() ? "" : "\n") + line;
    return "KIV /" + code + " HTTP/1.0\r\nConnection: " + connection + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The status line of a reply.
inline std::string Status(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }
// The body of a reply.
inline std::string Body(const std::string& reply) {
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? "" : reply.substr(end + 4);
}
// A header field's value ("" when absent).
inline std::string Field(const std::string& reply, const std::string& name) {
    const size_t at = reply.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > reply.find("\r\n\r\n")) return "";
    const size_t from = at + name.size() + 4;
    return reply.substr(from, reply.find("\r\n", from) - from);
}

// The listener, counting the sessions it makes.
class TestServer : public CCommA {
public:
    explicit TestServer(int32_t port) : CCommA(TPtr<CAtom>(), "server", "", port, 100, 8) {}
    TPtr<CSession> newSession(const char* id, const char* hostIP, int32_t hostPort,
                              const char* userName) override {
        ++made;
        return CCommA::newSession(id, hostIP, hostPort, userName);
    }
    std::atomic<int32_t> made{0};
};

// The book server over the demo book.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CFactory::CreateInstance();
        makeBook();
        tltest::WriteText(dir / "tolvane.kpf", preferences());
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load((dir / "tolvane.kpf").c_str()));
        hartbeat = new CHartbeat(nullptr);
        for (int32_t attempt = 0; attempt < 20 && !server; ++attempt) {
            port = commtest::FreePort();
            TPtr<TestServer> made = new TestServer(port);
            made->FileFolder(dir.Path().c_str());
            made->Hartbeat(hartbeat);
            if (made->OpenComm(new CCommResult(false))) server = made;
        }
        ASSERT_TRUE(server);
        ASSERT_TRUE(client->OpenComm(new CCommResult(false)));
    }
    void TearDown() override {
        client->CloseComm(new CCommResult(false));
        if (server) server->CloseComm(new CCommResult(false));
        server = nullptr;
        hartbeat = nullptr;
        CPreferences::DeleteInstance();
        CFactory::DeleteInstance();
    }

    std::string address(const std::string& book = "demo") const {
        return "kiv://127.0.0.1:" + std::to_string(port) + "/" + book;
    }
    std::string fileUrl(const std::string& name) const {
        return "kiv://127.0.0.1:" + std::to_string(port) + "/" + name;
    }

    // The heartbeat's beats, as its timer would deliver them.
    void beat(int32_t times) {
        for (int32_t i = 0; i < times; ++i) {
            CEvent event(hartbeat.Ptr(), nullptr, CHartbeat::beatCommand, nullptr, 0);
            hartbeat->OnEvent(&event);
        }
    }
    // Waits until the server has this many sessions left (their threads ended, their books
    // closed).
    bool sessionsLeft(int32_t count) {
        return commtest::WaitFor([&] {
            server->reap();
            return server->LiveSessions() == count;
        });
    }
    bool idle() { return sessionsLeft(0); }

    // Makes a node in the open book: a manifest of its name and these lines, a body of one line,
    // the node keyed by its name ('N') and by the key given ('A'); its location goes to nodes.
    void addNode(CLocalBook& book, const std::string& name, const std::vector<std::string>& fields,
                 const char* key = nullptr) {
        TPtr<CManifest> manifest = new CManifest;
        manifest->StrInsert("[Manifest]", atTail);
        manifest->StrInsert(("Name=" + name).c_str(), atTail);
        for (const std::string& field : fields) manifest->StrInsert(field.c_str(), atTail);
        TPtr<CStrList> body = new CStrList;
        body->StrInsert(("The " + name + " page.").c_str(), atTail);
        TPtr<CRef> ref = new CRef;
        ASSERT_TRUE(book.CreateNode(ref, TPtr<CAtom>(manifest), TPtr<CAtom>(body), ""))
            << book.Error();
        ASSERT_TRUE(book.MakeBookKey('N', name.c_str(), ref, false)) << book.Error();
        if (key) {
            ASSERT_TRUE(book.MakeBookKey('A', key, ref, false)) << book.Error();
        }
        nodes[name] = ref->Loc();
    }

    std::map<std::string, uint32_t> nodes;
    tltest::ScratchDir dir{tltest::ScratchPlace::memory};
    TPtr<CHartbeat> hartbeat;
    TPtr<TestServer> server;
    uint16_t port = 0;
    TPtr<CComm> client = new CComm(TPtr<CAtom>(), "client", "", 0, 100, 8);

private:
    std::string preferences() const {
        const std::string book = dir / "demo.tov";
        return "<preferences>\n"
               "  <books><demo>" +
               book + "</demo><keyed>" + book + "</keyed><plain>" + book + "</plain><missing>" +
               (dir / "none.tov") +
               "</missing></books>\n"
               "  <demo><ann>|staff</ann><anyone>|public</anyone>"
               "<remotesearch>full</remotesearch></demo>\n"
               "  <keyed><ann>|staff</ann><kim>|public</kim><remotesearch>keys</remotesearch>"
               "</keyed>\n"
               "  <plain><ann>|staff</ann><anyone>|public</anyone></plain>\n"
               "  <missing><anyone>|public</anyone></missing>\n"
               "  <unserved><dave>|staff</dave></unserved>\n"
               "  <remote><trusted>example.org</trusted></remote>\n"
               "</preferences>\n";
    }

    void makeBook() {
        TPtr<CLocalBook> book = new CLocalBook((dir / "demo.tov").c_str());
        ASSERT_TRUE(book->Create(2, 8, 16, 48, 100)) << book->Error();
        ASSERT_TRUE(book->Open()) << book->Error();
        const std::vector<std::pair<std::string, std::vector<std::string>>> made = {
            {"Root", {"EditKeys=|staff"}},
            {"Home", {}},
            {"Staff", {"ReadKeys=|staff", "EditKeys=|staff"}},
            {"Notice", {"EditKeys=|boss"}},
        };
        for (const auto& [name, fields] : made) addNode(*book, name, fields);
        TPtr<CManifest> image = new CManifest;
        image->StrInsert("[Manifest]", atTail);
        image->StrInsert("Name=Image", atTail);
        TPtr<CRef> ref = new CRef;
        ASSERT_TRUE(book->CreateNode(ref, TPtr<CAtom>(image), new CBlock("\x89PNG", 4), ""));
        ASSERT_TRUE(book->MakeBookKey('N', "Image", ref, false));
        nodes["Image"] = ref->Loc();
        for (const char* name : {"Home", "Staff"})
            ASSERT_TRUE(book->MakeBookKey('A', ":A.CATS", new CRef(nodes[name]), false));
        ASSERT_TRUE(book->MakeBookKey('A', ":C.HOME", new CRef(nodes["Notice"]), false));
        ASSERT_TRUE(book->Close());
    }
};

}  // namespace servertest
