// What one request may make the server hold: a part file larger than a client reads is refused
// before it is read, a node list larger than a client reads is refused, a body whose lines the
// server must keep as a list has no more lines than its bytes' bound allows, a node's rights come
// from its manifest's keys however long the manifest, and what large requests held goes back to
// the system.
#include <fstream>
#include <string>
#include <vector>

#include "base/book/findlist.h"
#include "base/book/remotebook.h"
#include "tests/app/server/servertest.h"

namespace {

using servertest::Body;
using servertest::Connection;
using servertest::Kiv;
using servertest::ServerTest;
using servertest::Status;

class Bounds : public ServerTest {
protected:
    // The body of the reply to the request, which must be "200 OK".
    static std::string ask(Connection& connection, const std::string& code,
                           const std::vector<std::string>& lines) {
        EXPECT_TRUE(connection.Send(Kiv(code, lines)));
        const std::string reply = connection.Reply();
        EXPECT_EQ(Status(reply), "HTTP/1.0 200 OK") << reply.substr(0, 200);
        return Body(reply);
    }
    static void open(Connection& connection, const char* user = "ann") {
        ASSERT_TRUE(connection.Connected());
        ASSERT_EQ(ask(connection, "OB",
                      {std::string("<request op='ob' book='demo' user='") + user + "' id='b'/>"}),
                  "<obr err='0' ok='1'/>");
    }
    std::string readPart(const std::string& node, const std::string& file, int32_t part = 1) {
        return "<request op='rp' loc='" + std::to_string(nodes[node]) + "' part='" +
               std::to_string(part) + "' name='" + file + "' id='b'/>";
    }
    // A node made in the book beside the server, with these manifest lines after its name and
    // the key given.
    void makeNode(const std::string& name, const std::vector<std::string>& fields,
                  const char* key = nullptr) {
        TPtr<CLocalBook> book = new CLocalBook((dir / "demo.tov").c_str());
        ASSERT_TRUE(book->Open()) << book->Error();
        addNode(*book, name, fields, key);
        ASSERT_TRUE(book->Close());
    }
};

// A part file of 200 MB was loaded and copied whole before the server answered that a client
// could not take it. A file larger than a reply is refused unread: the bytes this process reads
// (the system's count) grow by far less than its size, the look at its head that tells a book
// from a part file aside. A file that is read may still make too long a reply, and is refused
// too; one that fits is sent whole.
TEST_F(Bounds, PartFilesLargerThanAReplyAreRefusedUnread) {
    // A file's lines take as many bytes in the reply, their line ends going before them.
    const auto lines = [](size_t bytes) {
        std::string text;
        for (size_t line = 0; text.size() < bytes; ++line) {
            text.append(std::min<size_t>(1022, bytes - text.size() - 1), char('a' + line % 26));
            text += '\n';
        }
        return text;
    };
    const std::string head = "<rpr type='49' err='0'/>";
    const size_t fits = CSession::maxReplySize - head.size();
    tltest::WriteText(dir / "fits.txt", lines(fits));
    tltest::WriteText(dir / "long.txt", lines(fits + 1));
    tltest::WriteText(dir / "over.txt", lines(CSession::maxReplySize + 1));
    // What this process has read so far, by the system's count.
    const auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        std::string field;
        uint64_t count = 0;
        while (io >> field >> count) {
            if (field == "rchar:") return count;
        }
        return uint64_t(0);
    };

    Connection connection(port);
    open(connection);
    const uint64_t before = bytesRead();
    EXPECT_EQ(ask(connection, "RP", {readPart("Home", "over.txt")}), "<rpr type='49' err='2321'/>");
    EXPECT_LT(bytesRead() - before, uint64_t(1) << 20);
    const std::string whole = ask(connection, "RP", {readPart("Home", "fits.txt")});
    EXPECT_EQ(whole.size(), size_t(CSession::maxReplySize));
    EXPECT_TRUE(whole.starts_with(head + "\naaa"));
    EXPECT_EQ(ask(connection, "RP", {readPart("Home", "long.txt")}), "<rpr type='49' err='2321'/>");
    EXPECT_EQ(ask(connection, "IK", {"<request op='ik' mark='N' key='Home' id='b'/>"}),
              "<ikr err='0' ok='1'/>");
}

// Every line of a list costs an item of about a hundred bytes: a manifest of 2,500,000 empty
// lines took some 250 MB. A body whose lines the server keeps as a list (a manifest, an INI list,
// any body the session makes a list of) is refused as a body too large; the lines of a plain part
// are passed on as they lie, as many as its bytes hold.
TEST_F(Bounds, ABodyOfTooManyLinesForAListIsRefusedAsTooLarge) {
    const std::string home = std::to_string(nodes["Home"]);
    const auto manifest = [](uint32_t lines) {
        std::vector<std::string> made = {"[Manifest]", "Name=Home"};
        made.resize(lines, "Note=x");
        return made;
    };
    const auto write = [&](const std::string& type, int32_t part, std::vector<std::string> lines) {
        lines.insert(lines.begin(), "<request op='wp' loc='" + home + "' part='" +
                                        std::to_string(part) + "' type='" + type + "' id='b'/>");
        return lines;
    };
    std::vector<std::string> create = {"<request op='cr' type='49' name='' id='b'>", "<manifest>"};
    for (const std::string& line : manifest(CServer::kMostListLines + 1)) create.push_back(line);
    create.insert(create.end(), {"</manifest>", "<body>", "</body>", "</request>"});
    const struct {
        const char* name;
        std::string request;
        std::string status;
        std::string body;
    } cases[] = {
        {"a manifest at the bound", Kiv("WP", write("3", 0, manifest(CServer::kMostListLines))),
         "200 OK", "<wpr err='0' ok='1'/>"},
        {"a manifest beyond it", Kiv("WP", write("3", 0, manifest(CServer::kMostListLines + 1))),
         "413 Request Entity Too Large", ""},
        {"an INI list beyond it",
         Kiv("WP", write("28", 1, std::vector<std::string>(CServer::kMostListLines + 1, "a=1"))),
         "413 Request Entity Too Large", ""},
        {"a new node's manifest beyond it", Kiv("CR", create), "413 Request Entity Too Large", ""},
        {"a body the session makes a list of",
         Kiv("WP", write("49", 1, std::vector<std::string>(7000, std::string(10, 'l'))),
             "text/abst"),
         "413 Request Entity Too Large", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection(port);
        open(connection);
        ASSERT_TRUE(connection.Send(c.request));
        const std::string reply = connection.Reply();
        EXPECT_EQ(Status(reply), "HTTP/1.0 " + c.status);
        if (c.body.empty()) {
            EXPECT_TRUE(connection.Closed());
        } else {
            EXPECT_EQ(Body(reply), c.body);
        }
    }

    // A plain part is written from the lines as they lie, however many, and read back the same.
    Connection connection(port);
    open(connection);
    const std::string element =
        "<request op='wp' loc='" + home + "' part='1' type='49' name='' id='b'/>";
    const std::string lines = std::string(300000, '\n') + "x";
    ASSERT_TRUE(connection.Send(Kiv("WP", {element + lines})));
    EXPECT_EQ(Body(connection.Reply()), "<wpr err='0' ok='1'/>");
    EXPECT_TRUE(ask(connection, "RP", {readPart("Home", "")}) ==
                "<rpr type='49' err='0'/>" + lines);

    // The library's client reports the refusal as any refusal of a body.
    TPtr<CRemoteBook> remote = new CRemoteBook(client, "ann", address().c_str());
    ASSERT_TRUE(remote->Open()) << remote->Error();
    TPtr<CManifest> tooLong = new CManifest;
    for (const std::string& line : manifest(CServer::kMostListLines + 1))
        tooLong->StrInsert(line.c_str(), atTail);
    EXPECT_FALSE(remote->WritePart(new CRef(nodes["Home"]), 0, TPtr<CAtom>(tooLong), ""));
    EXPECT_EQ(remote->Error(), errRemoteStatus);
}

// SB and FK sent every hit's whole manifest: forty manifests of 2.5 MB made a reply six times as
// large as a client reads. A node list larger than that is answered errRemoteTooLarge, without
// nodes, and the library's client reports it.
TEST_F(Bounds, NodeListsLargerThanAReplyAreRefused) {
    const std::vector<std::string> wide(6000, "Line=" + std::string(995, 'w'));
    makeNode("Wide0", wide, ":A.WIDE");
    TPtr<CRemoteBook> remote = new CRemoteBook(client, "ann", address().c_str());
    ASSERT_TRUE(remote->Open()) << remote->Error();
    TPtr<CFindList> hits = new CFindList;
    EXPECT_TRUE(remote->FindBookKey('A', ":A.WIDE", TPtr<CList>(hits), false)) << remote->Error();
    EXPECT_EQ(hits->Number(), 1);

    makeNode("Wide1", wide, ":A.WIDE");
    makeNode("Wide2", wide, ":A.WIDE");
    hits = new CFindList;
    EXPECT_FALSE(remote->FindBookKey('A', ":A.WIDE", TPtr<CList>(hits), false));
    EXPECT_EQ(remote->Error(), errRemoteTooLarge);
    Connection connection(port);
    open(connection);
    // Compared whole and shown only by its outcome: a list that was sent is megabytes long.
    EXPECT_TRUE(ask(connection, "SB", {"<request op='sb' dom='' exp='wide' txt='T' id='b'/>"}) ==
                "<sbr err='2408'>\n</sbr>");
    EXPECT_EQ(ask(connection, "IK", {"<request op='ik' mark='N' key='Home' id='b'/>"}),
              "<ikr err='0' ok='1'/>");
}

// The rights of a node come from the keys of its manifest's section, however many lines stand
// before or after them.
TEST_F(Bounds, RightsComeFromTheKeysOfALongManifest) {
    std::vector<std::string> fields(100000, "Note=n");
    fields.insert(fields.end(), {"ReadKeys=|staff", "EditKeys=|staff", "[Other]", "ReadKeys="});
    makeNode("Long", fields);
    const std::string lock =
        "<request op='ll' loc='" + std::to_string(nodes["Long"]) + "' wait='0' id='b'/>";
    Connection visitor(port);
    open(visitor, "guest");
    EXPECT_EQ(ask(visitor, "RP", {readPart("Long", "")}), "<rpr type='0' err='2414'/>");
    EXPECT_EQ(ask(visitor, "LL", {lock}), "<llr err='2414' ok='0'/>");
    Connection staff(port);
    open(staff);
    EXPECT_EQ(ask(staff, "RP", {readPart("Long", "")}), "<rpr type='49' err='0'/>\nThe Long page.");
    EXPECT_EQ(ask(staff, "LL", {lock}), "<llr err='0' ok='1'/>");
}

// What a large request held goes back to the system once it has been served.
TEST_F(Bounds, LargeRequestsGiveTheirMemoryBack) {
    tltest::WriteText(dir / "large.txt", std::string(5 << 20, '\n'));
    const uint32_t before = server->HeapReturns();
    Connection connection(port);
    open(connection);
    EXPECT_EQ(ask(connection, "RP", {readPart("Home", "large.txt")}).size(), size_t(5 << 20) + 24);
    EXPECT_TRUE(commtest::WaitFor([&] { return server->HeapReturns() > before; }));
}

}  // namespace
