// The remote book against a stub book server that answers each command with a scripted reply,
// and CBook::NewBook's table of addresses.
#include "base/book/remotebook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/book/findlist.h"
#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/config/prefs.h"
#include "base/core/args.h"
#include "base/core/factory.h"
#include "base/core/syslog.h"
#include "base/dom/document.h"
#include "base/dom/namednodemap.h"
#include "tests/base/book/kivserver.h"
#include "tests/support/scratch.h"

namespace {

using booktest::KivAck;
using booktest::KivReply;
using booktest::KivRequest;
using booktest::KivServer;
using tltest::ReadText;
using tltest::WriteText;

// Joins the lines with newlines, none at the end. The separator is added only once text holds
// something, so an empty line in the middle survives but one at the head vanishes: {"", "a"} gives
// "a". An empty vector gives an empty text, which the "no body" case relies on.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// The book server's side, scripted: each command gets the reply set for it ("<xxr err='0'
// ok='1'/>" when none is), or a status line and a closed connection; TC gets nothing.
class BookStub {
public:
    // Looks first for TC, then for a status, then for a scripted reply, so a status set for a
    // command wins over a reply set for it. The lock covers the whole lookup because a test
    // changes both maps while the server may be calling this.
    KivReply operator()(const KivRequest& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string command = request.Command();
        if (command == "TC") return {"", false};
        // A status of its own, or none at all: the connection closes without a reply.
        if (statuses_.count(command)) {
            const std::string& status = statuses_[command];
            // The second member of the reply asks for the connection to be closed afterwards. With
            // an empty status nothing is written before the close, so the client sees its request
            // end without an answer.
            return {status.empty() ? "" : KivAck(status, "", true), true};
        }
        std::string body;
        if (replies_.count(command)) {
            body = replies_[command];
        } else {
            // The default reply is named after the command: OB gives "<obr err='0' ok='1'/>". The
            // cast is needed because tolower is undefined for a negative char.
            for (char c : command) body += char(tolower(static_cast<unsigned char>(c)));
            body = "<" + body + "r err='0' ok='1'/>";
        }
        return {KivAck("200 OK", body, false, "text/xml"), false};
    }
    // A reply stays in force for each later request of that command until it is replaced. Setting
    // an empty vector is not the same as setting none: the command is then found in the map and
    // answered with an empty body instead of the default.
    void Reply(const std::string& command, const std::vector<std::string>& lines) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[command] = joined(lines);
    }
    // There is no call that takes a status back, so once one is set the command keeps failing for
    // the rest of the test. A test that goes on afterwards has to use another command.
    void Status(const std::string& command, const std::string& status) {
        std::lock_guard<std::mutex> lock(mutex_);
        statuses_[command] = status;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> replies_;
    std::map<std::string, std::string> statuses_;
};

// The attributes of a request element, read by the DOM.
std::map<std::string, std::string> attributesOf(const std::string& element) {
    TPtr<CDocument> document = new CDocument;
    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert(element.c_str(), atTail);
    std::map<std::string, std::string> attributes;
    // A line that does not parse comes back as one "(error)" entry holding the element, so the
    // comparison with the expected attributes fails and prints the offending text.
    if (!document->LoadEx(lines)) return {{"(error)", element}};
    CNamedNodeMap* map = document->DocumentElementPtr()->AttributesPtr();
    for (uint32_t i = 0; i < map->Length(); ++i)
        attributes[map->ItemPtr(i)->NodeName()] = map->ItemPtr(i)->NodeValuePtr();
    return attributes;
}

// Reads the lines of a string list, or of a manifest, which also passes the Isa test. Anything
// else, null included, gives the single line "(no list)", so that a missing object can't be
// mistaken for an empty list.
std::vector<std::string> partLines(TPtr<CAtom> object) {
    std::vector<std::string> lines;
    if (!object || !object->Isa(iStrList)) return {"(no list)"};
    auto* list = static_cast<CStrList*>(object.Ptr());
    for (TPtr<CItem> item = list->GetHeadItem(); item; item = item->NextSibItem())
        lines.push_back(static_cast<CStrItem*>(item.Ptr())->GetString());
    return lines;
}

// Gives the locations of the hits in list order. FindItem counts from 1, so the loop runs up to
// and including Number().
std::vector<uint32_t> locations(TPtr<CFindList> hits) {
    std::vector<uint32_t> found;
    for (int32_t i = 1; i <= hits->Number(); ++i)
        found.push_back(hits->FindItem(i)->GetRef()->Loc());
    return found;
}

// Runs a stub server and an open communication endpoint for each test. A test scripts its replies
// in stub, makes a book through book() or opened(), and then looks at what the server received.
// Books are locals of the test body, so they are gone before TearDown closes the endpoint.
class RemoteBooks : public ::testing::Test {
protected:
    // Parts are made by the factory, as at start-up.
    void SetUp() override {
        CFactory::CreateInstance();
        ASSERT_TRUE(comm->OpenComm(new CCommResult(false)));
    }
    void TearDown() override {
        comm->CloseComm(new CCommResult(false));
        CFactory::DeleteInstance();
    }

    std::string address() const {
        return "kiv://127.0.0.1:" + std::to_string(server.Port()) + "/library";
    }
    TPtr<CRemoteBook> book() { return new CRemoteBook(comm, "ann", address().c_str()); }
    // Uses EXPECT because an ASSERT can't stand in a function that returns a value. The book is
    // therefore handed back even when Open failed. Its opening request counts in requests(), which
    // is why tests take the count afterwards.
    TPtr<CRemoteBook> opened() {
        TPtr<CRemoteBook> made = book();
        EXPECT_TRUE(made->Open()) << made->Error();
        return made;
    }
    size_t requests() const { return server.Requests().size(); }
    // Waits until the server has read this many requests: a request without a reply is done
    // for the client once it is sent.
    void settled(size_t count) const {
        // Polls up to 5000 times with a pause of 1 ms, so it gives up after about five seconds. It
        // reports nothing then; the caller has to compare the count itself.
        for (int32_t i = 0; i < 5000 && requests() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Needs at least one request to have arrived, since back() on an empty list is undefined.
    // After a touch, call settled() first, or this may still be the request before it.
    KivRequest last() const { return server.Requests().back(); }
    // The last request's lines, with the book's session id written as ID.
    std::vector<std::string> lastLines(const CRemoteBook& remote) const {
        std::vector<std::string> lines = last().Lines();
        for (std::string& line : lines) {
            // The session id changes with each Open, so it is replaced to let tests compare whole
            // lines. The check for an empty id keeps the loop from running forever, as find
            // matches an empty string at any place. It also ends for a real id, because "ID" holds
            // no 32 hex digits.
            for (size_t at = line.find(remote.SessionID());
                 !remote.SessionID().empty() && at != std::string::npos;
                 at = line.find(remote.SessionID()))
                line.replace(at, remote.SessionID().size(), "ID");
        }
        return lines;
    }

    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
    BookStub stub;
    // The server holds a reference to stub, so stub has to be declared before it: members are
    // destroyed in reverse order, and the server must go first.
    KivServer server{std::ref(stub)};
};

// ---- the address ----

TEST(RemoteBookAddress, TakenApartIntoHostPortAndName) {
    // A port that is missing, not a number or too large reads as 0; 99999 is above 65535, the
    // highest port. The book's name is the first part of the path only, so "a/b" gives "a", while
    // GetTLL keeps both. Blanks around the address are dropped from GetTLL but kept in Name().
    const struct {
        const char* address;
        const char* tll;
        const char* host;
        int32_t port;
        const char* name;
    } cases[] = {
        {"kiv://host:4100/library", "host:4100/library", "host", 4100, "library"},
        {"  kiv://host/library ", "host/library", "host", 0, "library"},
        {"kiv://host:4100/a/b", "host:4100/a/b", "host", 4100, "a"},
        {"kiv://h.example.org:x/lib", "h.example.org:x/lib", "h.example.org", 0, "lib"},
        {"host:99999/lib", "host:99999/lib", "host", 0, "lib"},
        {"kiv://host", "host", "host", 0, ""},
    };
    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        TPtr<CRemoteBook> remote = new CRemoteBook(comm, nullptr, c.address);
        EXPECT_EQ(remote->Ima(), 81);
        EXPECT_TRUE(remote->Isa(iBook));
        EXPECT_TRUE(remote->Slow());
        EXPECT_STREQ(remote->GetTLL(), c.tll);
        EXPECT_EQ(remote->HostIP(), c.host);
        EXPECT_EQ(remote->HostPort(), c.port);
        EXPECT_EQ(remote->BookName(), c.name);
        EXPECT_EQ(remote->UserName(), "");
        EXPECT_EQ(remote->Name(), c.address);
        EXPECT_FALSE(remote->IsOpen());
        // A book that was not opened answers a read with null; the endpoint here was not opened
        // either, so nothing could be fetched.
        EXPECT_TRUE(remote->GetContent(new CRef(5)).Ptr() == nullptr);
    }
}

// ---- opening and closing ----

TEST_F(RemoteBooks, OpenAndCloseSendTheirRequests) {
    TPtr<CRemoteBook> remote = opened();
    ASSERT_TRUE(remote->IsOpen());
    EXPECT_TRUE(std::regex_match(remote->SessionID(), std::regex("[0-9A-F]{32}")));
    KivRequest open = last();
    EXPECT_EQ(open.Line(), "KIV /OB HTTP/1.0");
    EXPECT_EQ(open.Field("Content-Type:"), "text/xml");
    EXPECT_EQ(open.Field("Connection:"), "keep-alive");
    EXPECT_EQ(open.body,
              "<request op='ob' book='library' user='ann' id='" + remote->SessionID() + "'/>");

    EXPECT_TRUE(remote->Close());
    EXPECT_FALSE(remote->IsOpen());
    EXPECT_EQ(last().Line(), "KIV /CB HTTP/1.0");
    // Close leaves the session id in place, so the id can still be found in the request that ended
    // the session.
    EXPECT_EQ(lastLines(*remote), std::vector<std::string>{"<request op='cb' id='ID'/>"});
    // Both requests went over one connection, as the keep-alive field asks.
    EXPECT_EQ(server.Connections(), 1);

    // A closed book sends nothing and fails, without an assertion.
    const size_t sent = requests();
    EXPECT_FALSE(remote->Close());
    EXPECT_EQ(remote->Error(), errRemoteClosed);
    EXPECT_FALSE(remote->IfBookKey('N', "cats", false));
    EXPECT_EQ(remote->Error(), errRemoteClosed);
    EXPECT_FALSE(remote->Touch());
    EXPECT_EQ(remote->CallBack(0), 0u);
    EXPECT_EQ(remote->Error(), errRemoteClosed);
    EXPECT_EQ(requests(), sent);

    // A book opens again under a new id.
    const std::string first = remote->SessionID();
    EXPECT_TRUE(remote->Open());
    EXPECT_NE(remote->SessionID(), first);
    // Opening a book that is already open is refused without harm to the running session: the
    // Close that follows still succeeds.
    EXPECT_FALSE(remote->Open());
    EXPECT_EQ(remote->Error(), errRemoteOpened);
    EXPECT_TRUE(remote->Close());
}

// Pairs replies to the opening request with the outcome. A missing ok counts as agreement and a
// missing err as 0, so "<obr/>" opens the book. With ok='0' and err='0' the call fails while
// Error() stays 0, so a caller must go by the returned value and not by Error(). A reply that is
// malformed, empty or named after another command gives errRemoteReply.
TEST_F(RemoteBooks, OpenAndCloseFollowTheirReplies) {
    const struct {
        const char* name;
        std::vector<std::string> reply;
        bool opens;
        uint32_t error;
    } cases[] = {
        {"refused", {"<obr err='2303' ok='0'/>"}, false, 2303},
        {"not ok", {"<obr err='0' ok='0'/>"}, false, 0},
        {"no ok", {"<obr err='0'/>"}, true, 0},
        {"no err, no ok", {"<obr/>"}, true, 0},
        {"another element", {"<cbr err='0' ok='1'/>"}, false, errRemoteReply},
        {"not XML", {"<obr err='0' ok='1'"}, false, errRemoteReply},
        {"no body", {}, false, errRemoteReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stub.Reply("OB", c.reply);
        TPtr<CRemoteBook> remote = book();
        EXPECT_EQ(remote->Open(), c.opens);
        EXPECT_EQ(remote->Error(), c.error);
        EXPECT_EQ(remote->IsOpen(), c.opens);
        if (remote->IsOpen()) {
            EXPECT_TRUE(remote->Close());
        }
    }

    stub.Reply("OB", {"<obr err='0' ok='1'/>"});
    stub.Reply("CB", {"<cbr err='0' ok='0'/>"});
    TPtr<CRemoteBook> remote = opened();
    // A Close that the server refuses leaves the book open, so it can be tried again. The second
    // attempt, answered with ok='1', ends the session.
    EXPECT_FALSE(remote->Close());
    EXPECT_EQ(remote->Error(), 0u);
    EXPECT_TRUE(remote->IsOpen());
    stub.Reply("CB", {"<cbr err='0' ok='1'/>"});
    EXPECT_TRUE(remote->Close());
}

TEST_F(RemoteBooks, OpenWithoutAServerOrEndpointFails) {
    uint16_t port = 0;
    // Listening for a moment yields a port number, and closing the listener leaves nothing there
    // to accept the connection. Open then fails with errRemoteSession, the same error as for a
    // book without an endpoint below.
    const int listener = tltest::ListenOnLoopback(port);
    ASSERT_GE(listener, 0);
    close(listener);
    TPtr<CRemoteBook> remote =
        new CRemoteBook(comm, "ann", ("kiv://127.0.0.1:" + std::to_string(port) + "/lib").c_str());
    EXPECT_FALSE(remote->Open());
    EXPECT_EQ(remote->Error(), errRemoteSession);
    EXPECT_FALSE(remote->IsOpen());

    TPtr<CRemoteBook> offline = new CRemoteBook(TPtr<CComm>(), "ann", address().c_str());
    EXPECT_FALSE(offline->Open());
    EXPECT_EQ(offline->Error(), errRemoteSession);
}

// ---- the requests ----

TEST_F(RemoteBooks, EachOperationSendsItsRequest) {
    TPtr<CRemoteBook> remote = opened();
    // The part holds what a line format could lose or alter: an empty line, leading blanks and
    // markup characters. WP sends these lines as they are after its request element, whereas CR
    // puts its manifest and body inside the element and has to escape them.
    TPtr<CStrList> part = new CStrList;
    part->StrInsert("first line", atTail);
    part->StrInsert("", atTail);
    part->StrInsert("  a <b> & 'c'", atTail);
    TPtr<CManifest> manifest = new CManifest;
    manifest->StrInsert("[Manifest]", atTail);
    manifest->StrInsert("Name=Salt & <Pepper>", atTail);
    TPtr<CStrList> content = new CStrList;
    // Written unescaped, this text would close the <body> element of the request early.
    content->StrInsert("body </body> text", atTail);
    TPtr<CRef> created = new CRef;
    // The blanks around the number are part of the case: the location is still read as 4711.
    stub.Reply("CR", {"<crr loc=' 4711 ' err='0' ok='1'/>"});
    stub.Reply("RP", {"<rpr type='49' err='0'/>", "one", "", "three"});

    // The lambdas capture by reference and run only in the loop below, after the replies are set.
    // The expected lines are compared character by character, so the two blanks before wait and
    // the one in "op ='ul'" belong to the format and must not be tidied.
    const struct {
        const char* name;
        std::function<bool()> call;
        const char* command;
        std::vector<std::string> lines;
    } cases[] = {
        {"Lock",
         [&] { return remote->Lock(new CRef(7), doWait); },
         "LL",
         {"<request op='ll' loc='7'  wait='1' id='ID'/>"}},
        {"Lock the book",
         [&] { return remote->Lock(new CRef(0), noWait); },
         "LL",
         {"<request op='ll' loc='0'  wait='0' id='ID'/>"}},
        {"Unlock",
         [&] { return remote->Unlock(new CRef(7)); },
         "UL",
         {"<request op ='ul' loc='7' id='ID'/>"}},
        {"MakeBookKey",
         [&] { return remote->MakeBookKey('N', "Cats", new CRef(12), false); },
         "MK",
         {"<request op='mk' mark='N' key='Cats' loc='12' id='ID'/>"}},
        {"IfBookKey",
         [&] { return remote->IfBookKey('A', "big cats", false); },
         "IK",
         {"<request op='ik' mark='A' key='big cats' id='ID'/>"}},
        {"DeleteBookKey",
         [&] { return remote->DeleteBookKey('K', "Cats", new CRef(12), false); },
         "DK",
         {"<request op='dk' mark='K' key='Cats' loc='12' id='ID'/>"}},
        {"RenameNode",
         [&] { return remote->RenameNode("Cats", "Big cats", false); },
         "RN",
         {"<request op='rn' old='Cats' new='Big cats' id='ID'/>"}},
        {"Touch", [&] { return remote->Touch(); }, "TC", {"<request op='tc' id='ID'/>"}},
        {"WritePart",
         [&] { return remote->WritePart(new CRef(12), 1, part, ""); },
         "WP",
         {"<request op='wp' loc='12' part='1' type='49' name='' id='ID'/>", "first line", "",
          "  a <b> & 'c'"}},
        {"WritePart to a file",
         [&] { return remote->WritePart(new CRef(12), 2, part, "p.txt"); },
         "WP",
         {"<request op='wp' loc='12' part='2' type='49' name='p.txt' id='ID'/>", "first line", "",
          "  a <b> & 'c'"}},
        {"ReadPart",
         [&] {
             // The type line is used up by the book and does not appear in the part, while the
             // empty line between "one" and "three" is kept.
             return partLines(remote->ReadPart(new CRef(12), 1, "")) ==
                    std::vector<std::string>{"one", "", "three"};
         },
         "RP",
         {"<request op='rp' loc='12' part='1' name='' id='ID'/>"}},
        {"CreateNode",
         [&] { return remote->CreateNode(created, manifest, content, "c.txt"); },
         "CR",
         {"<request op='cr' type='49' name='c.txt' id='ID'>", "<manifest>", "[Manifest]",
          "Name=Salt &amp; &lt;Pepper&gt;", "</manifest>", "<body>", "body &lt;/body&gt; text",
          "</body>", "</request>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = requests();
        EXPECT_TRUE(c.call()) << remote->Error();
        EXPECT_EQ(remote->Error(), 0u);
        // Most of these calls return after their reply, but Touch returns once its request is
        // sent. Without the wait, last() could still show the request of the case before it.
        settled(before + 1);
        EXPECT_EQ(requests(), before + 1);
        EXPECT_EQ(last().Line(), std::string("KIV /") + c.command + " HTTP/1.0");
        EXPECT_EQ(last().Field("Content-Type:"), "text/xml");
        EXPECT_EQ(lastLines(*remote), c.lines);
    }
    EXPECT_EQ(created->Loc(), 4711u);
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(remote->Close());
}

// The server's own error number is passed on unchanged, here 2323. A reply that can't belong to
// the request, by its name or by a second element after it, gives errRemoteReply. None of these
// outcomes ends the session, which is why one book serves for the whole table.
TEST_F(RemoteBooks, RepliesGiveTheServersResult) {
    TPtr<CRemoteBook> remote = opened();
    const struct {
        const char* name;
        const char* command;
        std::vector<std::string> reply;
        bool answer;
        uint32_t error;
    } cases[] = {
        {"server's error", "MK", {"<mkr err='2323' ok='0'/>"}, false, 2323},
        {"not ok", "MK", {"<mkr err='0' ok='0'/>"}, false, 0},
        {"ok", "MK", {"<mkr err='0' ok='1'/>"}, true, 0},
        {"ok without err", "MK", {"<mkr ok='1'/>"}, true, 0},
        {"the reply of another command", "MK", {"<ikr err='0' ok='1'/>"}, false, errRemoteReply},
        {"two elements", "MK", {"<mkr err='0' ok='1'/><mkr/>"}, false, errRemoteReply},
        {"a rename the server refuses", "RN", {"<rnr err='2323' ok='0'/>"}, false, 2323},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stub.Reply(c.command, c.reply);
        const bool answer = std::string(c.command) == "MK"
                                ? remote->MakeBookKey('N', "Cats", new CRef(12), false)
                                : remote->RenameNode("Cats", "Dogs", false);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(remote->Error(), c.error);
        EXPECT_TRUE(remote->IsOpen());
    }
    EXPECT_TRUE(remote->Close());
}

// The type in the first line of the reply decides the class of the object that ReadPart makes. In
// the table, type 0 means that no object is expected. A type that can't be read from lines or has
// no class gives errRemotePartType, a missing type gives errRemoteReply, and a server's error
// comes before either. A type line alone is a valid empty part.
TEST_F(RemoteBooks, PartsComeBackAsTheirClass) {
    TPtr<CRemoteBook> remote = opened();
    const struct {
        const char* name;
        std::vector<std::string> reply;
        int16_t type;
        std::vector<std::string> lines;
        uint32_t error;
    } cases[] = {
        {"a string list", {"<rpr type='49' err='0'/>", "a", "b"}, 49, {"a", "b"}, 0},
        {"a manifest",
         {"<rpr type='3' err='0'/>", "[Manifest]", "Name=x"},
         3,
         {"[Manifest]", "Name=x"},
         0},
        {"the type line alone", {"<rpr type='49' err='0'/>"}, 49, {}, 0},
        {"the server's error", {"<rpr type='49' err='2311'/>"}, 0, {}, 2311},
        {"a block", {"<rpr type='6' err='0'/>", "a"}, 0, {}, errRemotePartType},
        {"no such class", {"<rpr type='999' err='0'/>", "a"}, 0, {}, errRemotePartType},
        {"no type", {"<rpr err='0'/>", "a"}, 0, {}, errRemoteReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stub.Reply("RP", c.reply);
        TPtr<CAtom> object = remote->ReadPart(new CRef(12), 1, "");
        EXPECT_EQ(remote->Error(), c.error);
        if (c.type == 0) {
            EXPECT_TRUE(object.Ptr() == nullptr);
            continue;
        }
        ASSERT_TRUE(object);
        EXPECT_EQ(object->Ima(), c.type);
        EXPECT_EQ(partLines(object), c.lines);
    }

    // Parts and nodes that do not travel as lines are refused before anything is sent.
    const size_t sent = requests();
    // This list is passed where CreateNode needs a manifest. The call after it has a proper
    // manifest but a null content, which is refused with the same error.
    TPtr<CStrList> lines = new CStrList;
    EXPECT_FALSE(remote->WritePart(new CRef(12), 1, new CBlock("ab", 2), ""));
    EXPECT_EQ(remote->Error(), errRemotePartType);
    EXPECT_FALSE(remote->CreateNode(new CRef, lines, lines, ""));
    EXPECT_EQ(remote->Error(), errRemotePartType);
    EXPECT_FALSE(remote->CreateNode(new CRef, new CManifest, TPtr<CAtom>(), ""));
    EXPECT_EQ(remote->Error(), errRemotePartType);
    // Lines are separated by newlines on the wire, so a line containing one would arrive as two.
    // The type is acceptable here, so the error is errRemoteRequest and not errRemotePartType.
    lines->StrInsert("two\nlines", atTail);
    EXPECT_FALSE(remote->WritePart(new CRef(12), 1, lines, ""));
    EXPECT_EQ(remote->Error(), errRemoteRequest);
    EXPECT_EQ(requests(), sent);

    // A created node must have a place.
    stub.Reply("CR", {"<crr loc='0' err='0' ok='1'/>"});
    // The reference starts at 3 to show that a failed creation leaves it alone: the 0 in the reply
    // is not copied into it.
    TPtr<CRef> ref = new CRef(3);
    EXPECT_FALSE(remote->CreateNode(ref, new CManifest, new CStrList, ""));
    EXPECT_EQ(remote->Error(), errRemoteReply);
    EXPECT_EQ(ref->Loc(), 3u);
    // Location 0 again, but now with an error from the server, which is reported in preference to
    // the complaint about the location.
    stub.Reply("CR", {"<crr loc='0' err='2308' ok='0'/>"});
    EXPECT_FALSE(remote->CreateNode(ref, new CManifest, new CStrList, ""));
    EXPECT_EQ(remote->Error(), 2308u);
    EXPECT_TRUE(remote->Close());
}

// ---- keys and values on the wire ----

TEST_F(RemoteBooks, KeysAreTestedAndEveryValueEscaped) {
    TPtr<CRemoteBook> remote = opened();
    size_t sent = requests();
    // Keys of 46 characters pass and keys of 47 are refused before anything is sent. Passing true
    // as the last argument lifts this length limit, as the last IfBookKey call shows, but an empty
    // name is still refused by RenameNode.
    const std::string k46(46, 'k');
    const std::string k47(47, 'k');
    EXPECT_TRUE(remote->IfBookKey('N', k46.c_str(), false));
    EXPECT_EQ(requests(), ++sent);
    EXPECT_FALSE(remote->IfBookKey('N', k47.c_str(), false));
    EXPECT_EQ(remote->Error(), errBookKeyLong);
    EXPECT_FALSE(remote->MakeBookKey('N', "", new CRef(1), false));
    EXPECT_EQ(remote->Error(), errBookKeyEmpty);
    EXPECT_FALSE(remote->RenameNode("Cats", k47.c_str(), false));
    EXPECT_EQ(remote->Error(), errBookKeyLong);
    EXPECT_FALSE(remote->RenameNode("", "Dogs", true));
    EXPECT_EQ(remote->Error(), errBookKeyEmpty);
    EXPECT_EQ(requests(), sent);
    EXPECT_TRUE(remote->IfBookKey('N', k47.c_str(), true));
    EXPECT_EQ(requests(), ++sent);

    // No value can end its attribute, add another or split the line.
    const std::string forged = "x' loc='1' id='other'/>\n<request op='dk";
    // Both the mark and the key contain a quote, which would end the attribute if written raw. The
    // newline in the key would also split the request in two, so finding exactly one line, and the
    // same key after parsing, shows that each was escaped.
    EXPECT_TRUE(remote->DeleteBookKey('\'', forged.c_str(), new CRef(5), true));
    const std::vector<std::string> lines = last().Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::map<std::string, std::string> expected = {
        {"op", "dk"}, {"mark", "'"}, {"key", forged}, {"loc", "5"}, {"id", remote->SessionID()}};
    EXPECT_EQ(attributesOf(lines[0]), expected);
    EXPECT_TRUE(remote->Search("dom'ain", "\"a & b\" <c>", false, new CFindList));
    EXPECT_EQ(attributesOf(last().Lines()[0]),
              (std::map<std::string, std::string>{{"op", "sb"},
                                                  {"dom", "dom'ain"},
                                                  {"exp", "\"a & b\" <c>"},
                                                  {"txt", "F"},
                                                  {"id", remote->SessionID()}}));

    // A request that would not reach the server as one line is refused here.
    sent = requests();
    // The text is short enough before escaping, but "&amp;" takes five characters, so 1000
    // ampersands grow to 5000. The refusal is a local one and leaves the session open.
    EXPECT_FALSE(remote->Search("", std::string(1000, '&').c_str(), true, new CFindList));
    EXPECT_EQ(remote->Error(), errRemoteRequest);
    EXPECT_EQ(requests(), sent);
    EXPECT_TRUE(remote->IsOpen());
    EXPECT_TRUE(remote->Close());
}

// ---- node lists ----

TEST_F(RemoteBooks, NodeListsGiveHitsAndAnswerFromTheirCache) {
    TPtr<CRemoteBook> remote = opened();
    // Each node carries its manifest as text, with markup escaped. The line childTargets=yes
    // stands before the manifest and is not part of it: GetManifest below leaves it out, and
    // HasTargets answers from it.
    stub.Reply("FK", {"<fkr err='0'>", "<node loc='40'>", "childTargets=yes", "[Manifest]",
                      "Name=Topic One", "Title=Cats &amp; dogs", "</node>", "<node loc='52'>",
                      "[Manifest]", "Name=Topic Two", "", "</node>", "</fkr>"});
    TPtr<CFindList> hits = new CFindList;
    // A hit already in the list shows that results are appended: 9 stays first, and item 2 is the
    // first node of the reply.
    hits->FindInsert(remote, new CRef(9), "", 0);
    EXPECT_TRUE(remote->FindBookKey('K', "cats", hits, false));
    EXPECT_EQ(lastLines(*remote),
              std::vector<std::string>{"<request op='fk' mark='K' key='cats' id='ID'/>"});
    EXPECT_EQ(locations(hits), (std::vector<uint32_t>{9, 40, 52}));
    EXPECT_EQ(hits->FindItem(2)->GetBook().Ptr(), remote.Ptr());
    EXPECT_FALSE(hits->FindItem(2)->HasName());

    const size_t sent = requests();
    EXPECT_EQ(partLines(remote->GetManifest(new CRef(40))),
              (std::vector<std::string>{"[Manifest]", "Name=Topic One", "Title=Cats & dogs"}));
    TPtr<CAtom> second = remote->GetManifest(new CRef(52));
    EXPECT_EQ(second->Ima(), iManifest);
    EXPECT_EQ(partLines(second), (std::vector<std::string>{"[Manifest]", "Name=Topic Two", ""}));
    // The key is matched with the cached names without regard to case or blanks, so "TOPICONE"
    // finds "Topic One". Topic Two is in the list without a childTargets line, so its answer is
    // false, also without a request.
    EXPECT_TRUE(remote->HasTargets('A', ":C.TOPICONE", false));
    EXPECT_FALSE(remote->HasTargets('A', ":C.topic two", false));
    EXPECT_EQ(requests(), sent);

    // What the list does not hold is asked for.
    stub.Reply("RP", {"<rpr type='3' err='0'/>", "[Manifest]", "Name=Other"});
    EXPECT_EQ(partLines(remote->GetManifest(new CRef(77))),
              (std::vector<std::string>{"[Manifest]", "Name=Other"}));
    EXPECT_EQ(last().Command(), "RP");
    // No cached node has this name, so the question goes to the server as an ordinary key test,
    // and the stub's default reply makes it true.
    EXPECT_TRUE(remote->HasTargets('A', ":C.Topic Three", false));
    EXPECT_EQ(lastLines(*remote),
              std::vector<std::string>{"<request op='ik' mark='A' key=':C.Topic Three' id='ID'/>"});

    // A list without hits: true for a search, false for a key (the list stays empty).
    stub.Reply("FK", {"<fkr err='0'>", "</fkr>"});
    EXPECT_FALSE(remote->FindBookKey('K', "none", new CFindList, false));
    // Error() of 0 is what tells "no such key" from a failed request, since both return false.
    EXPECT_EQ(remote->Error(), 0u);
    stub.Reply("SB", {"<sbr err='0'>", "</sbr>"});
    TPtr<CFindList> none = new CFindList;
    EXPECT_TRUE(remote->Search("", "mice", true, none));
    EXPECT_EQ(lastLines(*remote),
              std::vector<std::string>{"<request op='sb' dom='' exp='mice' txt='T' id='ID'/>"});
    EXPECT_EQ(none->Number(), 0);
    EXPECT_TRUE(remote->Close());
}

// A reply is accepted whole or not at all. In "a node not closed" the location 5 is readable, yet
// the hit list stays empty, so hits are added only after the entire reply has been checked. A
// location must be present, above 0 and within 32 bits: 4294967296 is one more than the largest
// such number and would wrap to 0 if cut down.
TEST_F(RemoteBooks, SearchRepliesAreReadAsXml) {
    TPtr<CRemoteBook> remote = opened();
    const struct {
        const char* name;
        std::vector<std::string> reply;
        bool answer;
        uint32_t error;
        std::vector<uint32_t> hits;
    } cases[] = {
        {"two hits",
         {"<sbr err='0'>", "<node loc='5'>", "Name=a", "</node>", "<node loc='6'>", "</node>",
          "</sbr>"},
         true,
         0,
         {5, 6}},
        // Manifest text is character data: it cannot close its node or open another.
        {"escaped markup stays text",
         {"<sbr err='0'>", "<node loc='5'>", "Name=&lt;/node&gt;&lt;node loc='9'&gt;", "</node>",
          "</sbr>"},
         true,
         0,
         {5}},
        {"unescaped text",
         {"<sbr err='0'>", "<node loc='5'>", "Name=Salt & <Pepper>", "</node>", "</sbr>"},
         false,
         errRemoteReply,
         {}},
        {"searches not allowed", {"<sbr err='2407'>", "</sbr>"}, false, errRemoteNoSearch, {}},
        {"location 0",
         {"<sbr err='0'>", "<node loc='0'>", "</node>", "</sbr>"},
         false,
         errRemoteReply,
         {}},
        {"no location",
         {"<sbr err='0'>", "<node>", "</node>", "</sbr>"},
         false,
         errRemoteReply,
         {}},
        {"a location beyond 32 bits",
         {"<sbr err='0'>", "<node loc='4294967296'>", "</node>", "</sbr>"},
         false,
         errRemoteReply,
         {}},
        {"a node not closed",
         {"<sbr err='0'>", "<node loc='5'>", "Name=a", "</sbr>"},
         false,
         errRemoteReply,
         {}},
        {"text between nodes",
         {"<sbr err='0'>", "Name=a", "<node loc='5'>", "</node>", "</sbr>"},
         false,
         errRemoteReply,
         {}},
        {"another list", {"<fkr err='0'>", "</fkr>"}, false, errRemoteReply, {}},
        {"another element",
         {"<sbr err='0'>", "<item loc='5'/>", "</sbr>"},
         false,
         errRemoteReply,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stub.Reply("SB", c.reply);
        TPtr<CFindList> hits = new CFindList;
        EXPECT_EQ(remote->Search("", "cats", false, hits), c.answer);
        EXPECT_EQ(remote->Error(), c.error);
        EXPECT_EQ(locations(hits), c.hits);
    }

    // The cache is the last list that was read whole.
    stub.Reply("SB", {"<sbr err='0'>", "<node loc='5'>", "Name=a", "</node>", "</sbr>"});
    EXPECT_TRUE(remote->Search("", "cats", false, new CFindList));
    // This list breaks off inside its node. It must neither replace nor empty the cache, so the
    // manifest of node 5 is still answered below without a request.
    stub.Reply("SB", {"<sbr err='0'>", "<node loc='6'>", "</sbr>"});
    EXPECT_FALSE(remote->Search("", "cats", false, new CFindList));
    const size_t sent = requests();
    EXPECT_EQ(partLines(remote->GetManifest(new CRef(5))), std::vector<std::string>{"Name=a"});
    EXPECT_EQ(requests(), sent);

    // An empty search expression is refused before sending, with the error used for empty keys.
    EXPECT_FALSE(remote->Search("", "", false, new CFindList));
    EXPECT_EQ(remote->Error(), errBookKeyEmpty);
    EXPECT_EQ(requests(), sent);
    EXPECT_TRUE(remote->Close());
}

// ---- touches and failures ----

TEST_F(RemoteBooks, TouchReportsItsOwnRequest) {
    TPtr<CRemoteBook> remote = opened();
    // The request before fails; the touch after it is still its own.
    stub.Reply("IK", {"<ikr err='0' ok='0'/>"});
    EXPECT_FALSE(remote->IfBookKey('N', "cats", false));
    EXPECT_TRUE(remote->Touch());
    EXPECT_EQ(remote->Error(), 0u);
    const size_t before = requests();
    // CallBack gives 1 when its touch was sent, and 0 on a closed book. The server does not answer
    // a touch, so the test waits for its arrival before looking at the last request.
    EXPECT_EQ(remote->CallBack(0), 1u);
    settled(before + 1);
    EXPECT_EQ(last().Command(), "TC");
    // No reply was waited for, so the next request reads its own.
    stub.Reply("IK", {"<ikr err='0' ok='1'/>"});
    EXPECT_TRUE(remote->IfBookKey('N', "cats", false));
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(remote->Close());
}

// Both threads use one book and so one connection. If their requests were mixed, or a touch took
// the reply meant for a key test, some answers would fail. The count of 20 touches also shows that
// a touch waits its turn when the book is busy and is not skipped.
TEST_F(RemoteBooks, TheWatchdogsTouchWaitsForARequestOnAnotherThread) {
    TPtr<CRemoteBook> remote = opened();
    std::atomic<int32_t> touched{0};
    std::thread watchdog([&] {
        for (int32_t i = 0; i < 20; ++i) touched += int32_t(remote->CallBack(0));
    });
    int32_t answered = 0;
    for (int32_t i = 0; i < 20; ++i) answered += remote->IfBookKey('N', "cats", false) ? 1 : 0;
    // The join comes before the count is read and before Close, since a touch on a closed book
    // would give 0.
    watchdog.join();
    EXPECT_EQ(answered, 20);
    EXPECT_EQ(touched.load(), 20);
    EXPECT_TRUE(remote->Close());
}

// Adds a system log in a scratch directory, for tests that check what a failed exchange writes
// there. SetUp and TearDown wrap those of RemoteBooks, so a class derived from this one must call
// them in the same order.
class RemoteBookLog : public RemoteBooks {
protected:
    // The log is there before the endpoint's threads start and until they have stopped.
    void SetUp() override {
        CArgs::NewArgs(0, nullptr);
        log_ = std::make_unique<SysLog>((dir_ / "system.log").c_str(), "");
        ASSERT_TRUE(log_->Create());
        for (char letter : {'Y', 'Z', 'D'}) CArgs::SetFArg(letter);
        RemoteBooks::SetUp();
    }
    void TearDown() override {
        RemoteBooks::TearDown();
        log_.reset();
        // The arguments are reached through static calls and so outlive the fixture; they are made
        // anew here so that the letters set in SetUp do not stay for later tests.
        CArgs::NewArgs(0, nullptr);
    }
    std::string logged() const { return ReadText(dir_ / "system.log"); }

    tltest::ScratchDir dir_;
    std::unique_ptr<SysLog> log_;
};

// An error status is treated more severely than an error inside a reply: the connection is given
// up, although IsOpen() still says true. Later calls fail with errCommSend and reach no server,
// Close among them. After that, Open is accepted, while on a book with a live session it gives
// errRemoteOpened.
TEST_F(RemoteBookLog, AFailedExchangeClosesTheSessionAndLaterOnesFail) {
    TPtr<CRemoteBook> remote = opened();
    stub.Status("MK", "400 Bad Request - Missing Key");
    EXPECT_FALSE(remote->MakeBookKey('N', "cats", new CRef(3), false));
    EXPECT_EQ(remote->Error(), errRemoteStatus);
    EXPECT_NE(logged().find("CRemoteBook.MakeBookKey request to the the remote Tamsel library "
                            "was in error (400)"),
              std::string::npos)
        << logged();
    // The book still reads as open; what follows fails at once, and nothing more is sent.
    EXPECT_TRUE(remote->IsOpen());
    const size_t sent = requests();
    EXPECT_FALSE(remote->IfBookKey('N', "cats", false));
    EXPECT_EQ(remote->Error(), errCommSend);
    EXPECT_NE(logged().find("CRemoteBook.IfBookKey failed to send request to the remote Tamsel "
                            "library (2205)"),
              std::string::npos);
    EXPECT_FALSE(remote->Touch());
    EXPECT_EQ(remote->Error(), errCommSend);
    EXPECT_FALSE(remote->Close());
    EXPECT_EQ(requests(), sent);
    // Open connects again.
    EXPECT_TRUE(remote->Open());
    // A key test is used here because the error status set for MK is still in force.
    EXPECT_TRUE(remote->IfBookKey('N', "cats", false));
    EXPECT_TRUE(remote->Close());
    // One connection for each successful Open: the failed calls in between did not connect again
    // by themselves.
    EXPECT_EQ(server.Connections(), 2);
}

TEST_F(RemoteBookLog, ASilentServerIsAReceiveFailure) {
    TPtr<CRemoteBook> remote = opened();
    // The reply never comes: the connection closes after the request.
    stub.Status("UL", "");
    EXPECT_FALSE(remote->Unlock(new CRef(4)));
    // The request did go out and only its answer is lacking, so the error differs from the
    // errCommSend of a session that is already closed.
    EXPECT_EQ(remote->Error(), errRemoteReceive);
    EXPECT_NE(logged().find("CRemoteBook.Unlock failed to receive response from the remote "
                            "Tamsel library"),
              std::string::npos)
        << logged();
}

// ---- opening a book by address ----

class NewBooks : public ::testing::Test {
protected:
    void SetUp() override {
        CArgs::NewArgs(0, nullptr);
        log_ = std::make_unique<SysLog>((dir / "system.log").c_str(), "");
        ASSERT_TRUE(log_->Create());
        for (char letter : {'Y', 'Z', 'D'}) CArgs::SetFArg(letter);
        // Each entry maps a book's name to a file. The second name contains both kinds of quotes,
        // so a lookup that builds a quoted expression from the name has to cope with either.
        WriteText(dir / "prefs.kpf",
                  "<preferences><books>"
                  "<book><name>library</name><filename>/data/lib/library.tov</filename></book>"
                  "<book><name>it's \"it\"</name><filename>/data/quoted.tov</filename></book>"
                  "</books></preferences>");
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load((dir / "prefs.kpf").c_str()));
    }
    void TearDown() override {
        // Removes the preferences so that the test without them, further down, really finds none.
        CPreferences::DeleteInstance();
        log_.reset();
        CArgs::NewArgs(0, nullptr);
    }
    std::string logged() const { return ReadText(dir / "system.log"); }

    tltest::ScratchDir dir;
    std::unique_ptr<SysLog> log_;
    // This endpoint is not opened: making a book from an address does not connect, so its presence
    // alone stands for being online.
    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
};

// Shows how an address is resolved. A name, with or without .tov, is looked up in the preferences;
// if it is not there, it becomes a file name ending in .tov. A dot in a directory is not taken for
// an extension, so "my.books/notes" gains .tov, while in "my.books/notes.old" the ending is
// replaced. An address with a host gives a remote book, which needs an endpoint and keeps its
// address unchanged, leading blank included.
TEST_F(NewBooks, AddressesGiveBooksOfTheirKind) {
    const std::string tooLong = "kiv://host:1/" + std::string(1011, 'n');
    const struct {
        const char* name;
        std::string address;
        bool withComm;
        int16_t type;  // 0: no book
        std::string path;
        const char* log;
    } cases[] = {
        {"plain name", "notes", true, iLocalBook, "notes.tov", nullptr},
        {"plain name with .tov", "  notes.tov ", true, iLocalBook, "notes.tov", nullptr},
        {"name in the preferences", "library", false, iLocalBook, "/data/lib/library.tov", nullptr},
        {"name with .tov in the preferences", "library.tov", true, iLocalBook,
         "/data/lib/library.tov", nullptr},
        {"quotes in a name", "it's \"it\"", true, iLocalBook, "/data/quoted.tov", nullptr},
        {"kiv:/// in the preferences", "kiv:///library", true, iLocalBook, "/data/lib/library.tov",
         nullptr},
        {"kiv:/// not in the preferences", "kiv:/// other.tov", false, iLocalBook, "other.tov",
         nullptr},
        {"dotted directory", "my.books/notes", true, iLocalBook, "my.books/notes.tov", nullptr},
        {"dotted directory and name", "my.books/notes.old", true, iLocalBook, "my.books/notes.tov",
         nullptr},
        {"remote", "kiv://host:4100/library", true, iRemoteBook, "kiv://host:4100/library",
         nullptr},
        {"remote without a port", "kiv://host/library", true, iRemoteBook, "kiv://host/library",
         nullptr},
        {"dotted host", " kiv://db.example.org:4100/library.tov", true, iRemoteBook,
         " kiv://db.example.org:4100/library.tov", nullptr},
        {"remote offline", "kiv://host:4100/library", false, 0, "",
         "Can't open a remote Tamsel for\n<kiv://host:4100/library>\nTolvane is not online"},
        {"badly formed", "books/kiv://host/library", true, 0, "",
         "Badly formed URI <books/kiv://host/library>"},
        {"empty", "", true, 0, "", "Badly formed URI <>"},
        {"too long", tooLong, true, 0, "", "Book address of 1024 characters refused"},
        {"just short enough", tooLong.substr(1), true, 0, "", "Badly formed URI <iv://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CBook> made =
            CBook::NewBook(c.withComm ? comm : TPtr<CComm>(), "ann", c.address.c_str());
        if (c.type == 0) {
            EXPECT_TRUE(made.Ptr() == nullptr);
        } else {
            ASSERT_TRUE(made);
            EXPECT_EQ(made->Ima(), c.type);
            EXPECT_EQ(made->Name(), c.path);
        }
        if (c.log) {
            // The log is not emptied between cases and is searched as a whole, so each expected
            // text has to name its own address to prove anything about its case.
            EXPECT_NE(logged().find(c.log), std::string::npos) << logged();
        }
    }
    TPtr<CBook> remote = CBook::NewBook(comm, "ann", "kiv://db.example.org:4100/library.tov");
    EXPECT_EQ(tlCast<CRemoteBook>(remote)->HostIP(), "db.example.org");
    // The name of a remote book is left as it stands in the address, with its .tov; the lookup and
    // the extension apply to local books only.
    EXPECT_EQ(tlCast<CRemoteBook>(remote)->BookName(), "library.tov");
    EXPECT_EQ(tlCast<CRemoteBook>(remote)->UserName(), "ann");
}

TEST(NewBooksWithoutPreferences, NamesGetTheExtension) {
    TPtr<CBook> made = CBook::NewBook(TPtr<CComm>(), "", "kiv:///library");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Ima(), iLocalBook);
    EXPECT_EQ(made->Name(), "library.tov");
}

}  // namespace
