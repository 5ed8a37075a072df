// CSocket over a real loopback connection: lines, polled reads, sends and the error texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "base/comm/socket.h"
#include "base/core/block.h"
#include "base/core/strlist.h"

namespace {

// A connected pair: a listening socket's accepted end and a client end.
class Pair {
public:
    // The system finishes a loopback connect from the listen queue, so one thread can connect
    // first and accept afterwards. Port 0 lets the system pick a free port, which LocalPort() then
    // hands to the client. A constructor can't return failure, so a failed listen or connect just
    // leaves server null; that is why the tests assert pair.server before they use either end.
    Pair() {
        CSocket::Initialize(2);
        listener_ = new CSocket(-1, true);
        if (!listener_->ServerConnect(0)) return;
        client = new CSocket(-1, true);
        if (client->ClientConnect("127.0.0.1", listener_->LocalPort()))
            server = listener_->Accept();
    }
    // Members are destroyed only after this body, so the references are dropped by hand first.
    // Otherwise the sockets would still be held when UnInitialize() takes back the constructor's
    // start.
    ~Pair() {
        client = nullptr;
        server = nullptr;
        listener_ = nullptr;
        CSocket::UnInitialize();
    }
    TPtr<CSocket> client;
    TPtr<CSocket> server;

private:
    TPtr<CSocket> listener_;
};

TEST(Socket, ErrorTextsFollowTheTable) {
    // The table goes by Winsock numbers. A number it doesn't hold, such as 12345, gets the
    // fallback text rather than null.
    EXPECT_STREQ(CSocket::GetErrorString(10061), "The connection was refused");
    EXPECT_STREQ(CSocket::GetErrorString(10053), "Software caused a connection abort");
    EXPECT_STREQ(CSocket::GetErrorString(11001), "The host was not found");
    EXPECT_STREQ(CSocket::GetErrorString(12345), "Unknown error.");
    TPtr<CSocket> socket = new CSocket(-1, true);
    EXPECT_FALSE(socket->Send(nullptr, 3));
    EXPECT_STREQ(socket->GetLastErrorMessage(), "send message is empty");
    EXPECT_FALSE(socket->Send("abc", 0));
    EXPECT_STREQ(socket->GetLastErrorMessage(), "send length is 0");
    // Refused arguments set a message but leave the code at 0, so a caller that looks at the code
    // alone would miss them.
    EXPECT_EQ(socket->GetLastErrorCode(), 0);
    // Nothing listens on a port just freed.
    TPtr<CSocket> probe = new CSocket(-1, true);
    ASSERT_TRUE(probe->ServerConnect(0));
    // The port has to be saved here, because dropping the reference on the next line gives up the
    // socket that knows it.
    const uint16_t port = probe->LocalPort();
    probe = nullptr;
    EXPECT_FALSE(socket->ClientConnect("127.0.0.1", port));
    EXPECT_EQ(socket->GetLastErrorCode(), 10061);
    // The message is the name of the failing step followed by the table's text for the code, here
    // 10061.
    EXPECT_STREQ(socket->GetLastErrorMessage(), "connect(): The connection was refused");
    EXPECT_FALSE(socket->IsOpen());
}

TEST(Socket, LinesEndAtLineFeedsAndNeverRunAway) {
    Pair pair;
    ASSERT_TRUE(pair.server);
    // The zero byte is added as a char because a literal with a zero inside would end there when
    // made into a string. Carriage returns and zero bytes are dropped wherever they stand, so a,
    // CR, b reads as "ab" and x, zero, y as "xy". The final "tail" has no line feed on purpose.
    const std::string input =
        std::string("abc\r\na\rb\nx") + '\0' + "y\n" + std::string(2000, 'z') + "\nnext\ntail";
    ASSERT_TRUE(pair.client->Send(input.data(), uint32_t(input.size())));
    // Bytes already sent can still be read after this close, and the last read then meets the end
    // of the stream instead of waiting.
    pair.client->Disconnect();
    char line[1024];
    struct Case {
        const char* line;
        int32_t error;
    };
    // The last row meets the 2000 z's: a 1024-byte buffer holds 1023 characters and the closing
    // zero, so the 1024th z is one too many and gives 10040.
    const Case cases[] = {{"abc", 0}, {"ab", 0}, {"xy", 0}, {nullptr, 10040}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "long");
        EXPECT_EQ(pair.server->GetLine(line, sizeof line, true), c.line != nullptr);
        if (c.line) {
            EXPECT_STREQ(line, c.line);
        }
        EXPECT_EQ(pair.server->GetLastErrorCode(), c.error);
    }
    // The read stopped at the first byte too many: the rest of the line is still unread.
    ASSERT_TRUE(pair.server->GetLine(line, sizeof line, true));
    // The refused read used up 1024 of the 2000 z's, so this line holds the other 976.
    EXPECT_EQ(std::string(line), std::string(2000 - 1024, 'z'));
    // A buffer too small for a line refuses it too.
    char small[3];
    // Of "next", n and e fill the buffer beside the closing zero and x is the byte too many. Only
    // "t" is left for the following read.
    EXPECT_FALSE(pair.server->GetLine(small, sizeof small, true));
    EXPECT_EQ(pair.server->GetLastErrorCode(), 10040);
    ASSERT_TRUE(pair.server->GetLine(line, sizeof line, true));
    EXPECT_STREQ(line, "t");
    // The peer's close before a line feed ends the read.
    EXPECT_FALSE(pair.server->GetLine(line, sizeof line, true));
    // The four bytes of "tail" did arrive, but without a line feed they don't count as a line.
    EXPECT_EQ(pair.server->GetLastErrorCode(), 10101);
}

TEST(Socket, ReceiveReadsWhatIsThereAndGivesUpAfterThePatience) {
    Pair pair;
    ASSERT_TRUE(pair.server);
    ASSERT_TRUE(pair.client->Send("12345", 5));
    TPtr<CBlock> block = new CBlock;
    EXPECT_EQ(pair.server->Receive(block, 100), 5u);
    // The block gets a zero byte after the data: 5 bytes received, size 6. The comparison below
    // covers 6 bytes to check that zero too.
    ASSERT_EQ(block->GetSize(), 6u);
    EXPECT_EQ(std::memcmp(block->Lock(), "12345", 6), 0);
    block->Unlock();
    EXPECT_EQ(pair.server->Receive(block, 100), 0u);
    // A find() result of 0 means the message starts with this text; what follows "socket " is left
    // open.
    EXPECT_EQ(std::string(pair.server->GetLastErrorMessage())
                  .find("Receive() - Ran out of time - socket "),
              0u);
    const std::string many(3000, 'm');
    ASSERT_TRUE(pair.client->Send(many.data(), uint32_t(many.size())));
    uint32_t total = 0;
    // One call gives at most 1024 bytes even when 4000 are asked for, so 3000 bytes take at least
    // three calls. The assert on n keeps a silent socket from turning this into an endless loop.
    while (total < 3000) {
        const uint32_t n = pair.server->Receive(block, 4000);
        ASSERT_GT(n, 0u);
        EXPECT_LE(n, 1024u);
        total += n;
    }
    EXPECT_EQ(total, 3000u);
}

TEST(Socket, ListsGoOutAsLinesAndBlocks) {
    Pair pair;
    ASSERT_TRUE(pair.server);
    TPtr<CList> list = new CList;
    list->Insert(new CStrItem("A"), atTail);
    list->Insert(new CStrItem("BC"), atTail);
    list->Insert(new CBlock("xy", 2), atTail);
    ASSERT_TRUE(pair.client->Send(list));
    char got[16] = {};
    // String items go out with CR LF after them and blocks as they are: 3 bytes for A, 4 for BC
    // and 2 for xy make the 9 awaited here. They may arrive in pieces, so the reads add up.
    uint32_t total = 0;
    while (total < 9) total += pair.server->Receive(got + total, sizeof got - total);
    EXPECT_EQ(std::string(got, total), "A\r\nBC\r\nxy");
    TPtr<CList> tooLong = new CList;
    // With its CR LF this line would take 1024 bytes, and that is already refused.
    tooLong->Insert(new CStrItem(std::string(1022, 'L').c_str()), atTail);
    EXPECT_FALSE(pair.client->Send(tooLong));
    EXPECT_STREQ(pair.client->GetLastErrorMessage(), "send line is too long");
}

// The members scripts call: a fresh socket's state, then the sends of texts, whose lengths come
// from scripts and must never read past the text.
TEST(Socket, ScriptMembersReportStateAndSendTextsSafely) {
    TPtr<CSocket> fresh = new CSocket(-1, true);
    EXPECT_FALSE(fresh->IsConnected());
    EXPECT_EQ(fresh->GetPeerPort(), -1);
    EXPECT_EQ(fresh->GetPeerAddress(), nullptr);
    // No error yet means a null message, not an empty one, so callers have to check before they
    // use it.
    EXPECT_EQ(fresh->GetErrorMessage(), nullptr);
    EXPECT_FALSE(fresh->SendEmpty());
    EXPECT_STREQ(fresh->GetErrorMessage(), "send message is empty");
    EXPECT_EQ(fresh->GetErrorCode(), 0);

    Pair pair;
    ASSERT_TRUE(pair.server);
    EXPECT_TRUE(pair.client->IsConnected());
    EXPECT_STREQ(pair.server->GetPeerAddress(), "127.0.0.1");
    EXPECT_EQ(pair.server->GetPeerPort(), pair.server->PeerPort());
    EXPECT_GT(pair.server->GetPeerPort(), 0);
    // The closing zero is sent too and counts toward the limit, so the longest text is one
    // character short of it.
    const std::string longest(CSocket::printfLimit - 1, 'p');
    const std::string tooLong(CSocket::printfLimit, 'p');
    struct Case {
        const char* name;
        bool printf;
        const char* text;
        uint16_t length;
        bool sent;
        std::string bytes;
        const char* message;
    };
    // SendData() sends at most the text and its zero: a length of 60000 for "abc" is cut to 4
    // bytes. Printf() sends the text with its zero and leaves percent signs as they are. The rows
    // share one connection, so a good send after a refused one also shows that the old message is
    // cleared.
    const Case cases[] = {
        {"data part", false, "abcdef", 3, true, "abc", nullptr},
        {"data with its zero", false, "abc", 4, true, std::string("abc", 4), nullptr},
        {"data length past the text", false, "abc", 60000, true, std::string("abc", 4), nullptr},
        {"data length 0", false, "abc", 0, false, "", "send length is 0"},
        {"data null", false, nullptr, 5, false, "", "send message is empty"},
        {"printf", true, "abc", 0, true, std::string("abc", 4), nullptr},
        {"printf no format", true, "%s%n%d", 0, true, std::string("%s%n%d", 7), nullptr},
        {"printf longest", true, longest.c_str(), 0, true, longest + '\0', nullptr},
        {"printf too long", true, tooLong.c_str(), 0, false, "", "send message is too long"},
        {"printf empty", true, "", 0, false, "", "send message is empty"},
        {"printf null", true, nullptr, 0, false, "", "send message is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool sent =
            c.printf ? pair.client->Printf(c.text) : pair.client->SendData(c.text, c.length);
        EXPECT_EQ(sent, c.sent);
        // A string can't be built from a null pointer, so null is turned into empty text on both
        // sides.
        EXPECT_EQ(pair.client->GetErrorMessage() ? std::string(pair.client->GetErrorMessage())
                                                 : std::string(),
                  c.message ? std::string(c.message) : std::string());
        // A marker byte after each send shows where the send ended.
        ASSERT_TRUE(pair.client->Send("|", 1));
        std::string got;
        char buffer[1100];
        // No row's text contains the marker, so a closing '|' means everything has arrived. Bytes
        // let out by a refused send would show up in front of it.
        while (got.empty() || got.back() != '|') {
            const uint32_t n = pair.server->Receive(buffer, sizeof buffer);
            ASSERT_GT(n, 0u);
            got.append(buffer, n);
        }
        EXPECT_EQ(got, c.bytes + '|');
    }
}

TEST(Socket, ShutdownWakesABlockedReadFromAnotherThread) {
    Pair pair;
    ASSERT_TRUE(pair.server);
    const auto start = std::chrono::steady_clock::now();
    // The short sleep gives the main thread time to enter GetChar() before the shutdown comes.
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pair.server->Shutdown();
    });
    // The wait limit is a minute: only the shutdown can end this read soon.
    EXPECT_EQ(pair.server->GetChar(true), 0);
    // The thread uses pair by reference, so it must be joined before pair goes out of scope.
    waker.join();
    EXPECT_EQ(pair.server->GetLastErrorCode(), 10053);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Starting the socket layer again while sockets live is fine: starts are counted.
    const int32_t started = CSocket::Started();
    EXPECT_TRUE(CSocket::Initialize(2));
    EXPECT_EQ(CSocket::Started(), started + 1);
    // This takes back the extra start above; the one made by pair is still taken back by its own
    // destructor.
    CSocket::UnInitialize();
}

}  // namespace
