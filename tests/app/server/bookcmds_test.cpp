// The book commands, through the remote book that other instances use and as the bytes on the
// wire, each scenario on one connection.
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "base/book/findlist.h"
#include "base/book/remotebook.h"
#include "base/config/prefs.h"
#include "tests/app/server/servertest.h"
#include "tests/support/loopback.h"

namespace {

using servertest::Body;
using servertest::Connection;
using servertest::Kiv;
using servertest::ServerTest;
using servertest::Status;

std::vector<std::string> linesOfPart(TPtr<CAtom> part) {
    std::vector<std::string> lines;
    if (!part || !part->Isa(iStrList)) return {"(no list)"};
    CStrList* list = static_cast<CStrList*>(part.Ptr());
    for (CItem* item = list->HeadRaw(); item; item = item->NextRaw())
        lines.push_back(static_cast<CStrItem*>(item)->GetString());
    return lines;
}

TPtr<CStrList> listOf(const std::vector<std::string>& lines) {
    TPtr<CStrList> list = new CStrList;
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    return list;
}

TPtr<CManifest> manifestOf(const std::vector<std::string>& lines) {
    TPtr<CManifest> manifest = new CManifest;
    for (const std::string& line : lines) manifest->StrInsert(line.c_str(), atTail);
    return manifest;
}

std::vector<uint32_t> locationsOf(TPtr<CFindList> hits) {
    std::vector<uint32_t> found;
    for (int32_t i = 1; i <= hits->Number(); ++i)
        found.push_back(hits->FindItem(i)->GetRef()->Loc());
    return found;
}

// Lines of 1,000 bytes, each of its own, count of them.
std::vector<std::string> linesOfSize(size_t count) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) {
        std::string line = std::to_string(i) + ":";
        line.resize(1000, char('a' + i % 26));
        lines.push_back(std::move(line));
    }
    return lines;
}

// A link between a client and the book server that carries each request and its reply, but of a
// WP only its head: it hands the server's answer back and then hangs up on the client in the
// middle of the body, as a server does that refuses a body on a link slower than its patience.
// The client's send fails.
class CuttingLink {
public:
    explicit CuttingLink(uint16_t server)
        : server_(server),
          listener_(
              tltest::LoopbackListener::kInTurn,
              [this](tltest::LoopbackListener& listener, int client) { serve(listener, client); }) {
    }
    uint16_t Port() const { return listener_.Port(); }

private:
    void serve(tltest::LoopbackListener& listener, int client) {
        Connection upstream(server_);
        std::string pending;
        std::string head;
        std::string body;
        for (;;) {
            size_t end;
            while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                if (!listener.More(client, pending)) return;
            }
            const bool cut = pending.starts_with("KIV /WP ");
            if (cut) {
                upstream.Send(pending.substr(0, end + 4));
                upstream.EndOutput();
            } else {
                if (!listener.NextRequest(client, pending, head, body)) return;
                upstream.Send(head + "\r\n" + body);
            }
            const std::string reply = upstream.Reply();
            (void)!send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            if (cut) {
                // Closed with the body unread: the client is reset, never told the end.
                const linger reset{1, 0};
                setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                return;
            }
        }
    }

    uint16_t server_;
    // Last: it stops before what it serves with goes.
    tltest::LoopbackListener listener_;
};

class BookCommands : public ServerTest {
protected:
    TPtr<CRemoteBook> opened(const char* user = "ann", const std::string& book = "demo") {
        TPtr<CRemoteBook> remote = new CRemoteBook(client, user, address(book).c_str());
        EXPECT_TRUE(remote->Open()) << remote->Error();
        return remote;
    }
};

TEST_F(BookCommands, ARemoteBookWorksOnOneConnection) {
    TPtr<CRemoteBook> remote = opened();

    TPtr<CFindList> hits = new CFindList;
    ASSERT_TRUE(remote->Search("", "cats", true, hits)) << remote->Error();
    EXPECT_EQ(locationsOf(hits), (std::vector<uint32_t>{nodes["Home"], nodes["Staff"]}));
    EXPECT_TRUE(remote->HasTargets('A', ":C.Home", false));
    EXPECT_FALSE(remote->HasTargets('A', ":C.Staff", false));
    EXPECT_EQ(linesOfPart(remote->GetManifest(new CRef(nodes["Staff"]))),
              (std::vector<std::string>{"[Manifest]", "Name=Staff", "ReadKeys=|staff",
                                        "EditKeys=|staff"}));

    // Markup in a manifest and a body is text on the wire: it comes back as it went.
    const std::vector<std::string> fields = {"[Manifest]", "Name=Fresh",
                                             "Note=a & b < c </node> </manifest> &amp;"};
    const std::vector<std::string> content = {"x & y", "</body> stays", "<body>"};
    TPtr<CRef> fresh = new CRef;
    ASSERT_TRUE(remote->CreateNode(fresh, TPtr<CAtom>(manifestOf(fields)),
                                   TPtr<CAtom>(listOf(content)), ""))
        << remote->Error();
    ASSERT_NE(fresh->Loc(), 0u);
    ASSERT_TRUE(remote->MakeBookKey('N', "Fresh", fresh, false)) << remote->Error();
    TPtr<CRef> again = new CRef;
    EXPECT_FALSE(remote->CreateNode(again, TPtr<CAtom>(manifestOf(fields)),
                                    TPtr<CAtom>(listOf(content)), ""));
    EXPECT_EQ(remote->Error(), errBookKeyIndex);

    TPtr<CFindList> found = new CFindList;
    ASSERT_TRUE(remote->FindBookKey('N', "Fresh", found, false)) << remote->Error();
    EXPECT_EQ(locationsOf(found), std::vector<uint32_t>{fresh->Loc()});
    EXPECT_EQ(linesOfPart(remote->GetManifest(fresh)), fields);
    EXPECT_EQ(linesOfPart(remote->ReadPart(fresh, 1, "")), content);
    ASSERT_TRUE(remote->WritePart(fresh, 1, TPtr<CAtom>(listOf({"rewritten"})), ""))
        << remote->Error();
    EXPECT_EQ(linesOfPart(remote->ReadPart(fresh, 1, "")), std::vector<std::string>{"rewritten"});

    EXPECT_TRUE(remote->IfBookKey('N', "Fresh", false));
    ASSERT_TRUE(remote->RenameNode("Fresh", "Renamed", false)) << remote->Error();
    EXPECT_FALSE(remote->IfBookKey('N', "Fresh", false));
    EXPECT_TRUE(remote->IfBookKey('N', "Renamed", false));
    EXPECT_TRUE(remote->DeleteBookKey('N', "Renamed", fresh, false)) << remote->Error();
    EXPECT_FALSE(remote->IfBookKey('N', "Renamed", false));

    EXPECT_TRUE(remote->Lock(fresh, noWait)) << remote->Error();
    EXPECT_TRUE(remote->Unlock(fresh)) << remote->Error();
    EXPECT_TRUE(remote->Touch());
    EXPECT_TRUE(remote->IfBookKey('N', "Home", false));
    EXPECT_EQ(server->made.load(), 1);
    EXPECT_EQ(hartbeat->Count(), 1);

    // Closing ends the session, and with it the connection.
    ASSERT_TRUE(remote->Close()) << remote->Error();
    EXPECT_TRUE(idle());
    EXPECT_EQ(hartbeat->Count(), 0);
    EXPECT_EQ(server->made.load(), 1);
}

TEST_F(BookCommands, SearchesAsThePreferencesAllow) {
    const struct {
        const char* book;
        bool text;
        uint32_t error;
    } cases[] = {
        {"demo", true, 0},
        {"keyed", false, 0},
        {"plain", true, errRemoteNoSearch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        TPtr<CRemoteBook> remote = opened("ann", c.book);
        TPtr<CFindList> hits = new CFindList;
        EXPECT_EQ(remote->Search("", "cats", c.text, hits), c.error == 0);
        EXPECT_EQ(remote->Error(), c.error);
        EXPECT_EQ(hits->Number(), c.error == 0 ? 2 : 0);
        // A query the search refuses answers its code and no nodes.
        if (c.error == 0) {
            EXPECT_FALSE(remote->Search("", "(cats", c.text, hits));
            EXPECT_EQ(remote->Error(), errEvalNoClose);
        }
        EXPECT_TRUE(remote->Close());
    }
}

// Only SB and FK used to look at node rights: every command that reads or changes a node does.
TEST_F(BookCommands, TheSessionsKeysDecideWhatANodeAllows) {
    TPtr<CRemoteBook> bob = opened("bob");
    TPtr<CRef> home = new CRef(nodes["Home"]);
    TPtr<CRef> staff = new CRef(nodes["Staff"]);
    TPtr<CRef> notice = new CRef(nodes["Notice"]);

    TPtr<CFindList> hits = new CFindList;
    ASSERT_TRUE(bob->Search("", "cats", true, hits));
    EXPECT_EQ(locationsOf(hits), std::vector<uint32_t>{nodes["Home"]});
    TPtr<CFindList> found = new CFindList;
    EXPECT_FALSE(bob->FindBookKey('N', "Staff", found, false));
    EXPECT_EQ(bob->Error(), 0u);
    EXPECT_TRUE(bob->IfBookKey('N', "Staff", false));

    const struct {
        const char* name;
        std::function<bool()> act;
        bool allowed;
    } cases[] = {
        {"read a part anyone reads", [&] { return !!bob->ReadPart(notice, 1, ""); }, true},
        {"read a staff part", [&] { return !!bob->ReadPart(staff, 1, ""); }, false},
        {"write a part anyone edits",
         [&] { return bob->WritePart(home, 1, TPtr<CAtom>(listOf({"new"})), ""); }, true},
        {"write a part the boss edits",
         [&] { return bob->WritePart(notice, 1, TPtr<CAtom>(listOf({"new"})), ""); }, false},
        {"make a key to a node anyone edits",
         [&] { return bob->MakeBookKey('K', "TAG", home, false); }, true},
        {"make a key to a staff node", [&] { return bob->MakeBookKey('K', "TAG", staff, false); },
         false},
        {"delete a key of a staff node",
         [&] { return bob->DeleteBookKey('A', ":A.CATS", staff, false); }, false},
        {"delete the name of the boss's node by name",
         [&] { return bob->DeleteBookKey('N', "Notice", TPtr<CRef>(), false); }, false},
        {"rename the boss's node", [&] { return bob->RenameNode("Notice", "Mine", false); }, false},
        {"rename a node anyone edits", [&] { return bob->RenameNode("Home", "House", false); },
         true},
        // Making a node takes the edit right of the root topic.
        {"make a node",
         [&] {
             return bob->CreateNode(new CRef, TPtr<CAtom>(manifestOf({"[Manifest]", "Name=Bobs"})),
                                    TPtr<CAtom>(listOf({"mine"})), "");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.act(), c.allowed);
        EXPECT_EQ(bob->Error(), c.allowed ? 0u : errRemoteNoRight);
    }
    EXPECT_TRUE(bob->IfBookKey('N', "Notice", false));
    EXPECT_TRUE(bob->IfBookKey('N', "House", false));
    EXPECT_FALSE(bob->IfBookKey('N', "Bobs", false));

    // The staff's keys open what the public's do not.
    TPtr<CRemoteBook> ann = opened("ann");
    EXPECT_EQ(linesOfPart(ann->ReadPart(staff, 1, "")),
              std::vector<std::string>{"The Staff page."});
    EXPECT_TRUE(ann->MakeBookKey('K', "TAG", staff, false)) << ann->Error();
}

// Book and user names used to become part of a preferences path: "/" or "[" reached other
// entries, and the "*" entry matched a book's first user. A setting of a book's entry used to
// let in a user of its name, with the setting's text as his keys.
TEST_F(BookCommands, NamesSelectOnlyTheirOwnEntries) {
    const struct {
        const char* book;
        const char* user;
        const char* status;
    } cases[] = {
        {"demo", "ann", "200 OK"},
        {"demo", "someone", "200 OK"},
        {"keyed", "ann", "200 OK"},
        {"keyed", "*", "400 Bad Request - User name Not Recognized"},
        {"keyed", "bob", "400 Bad Request - User name Not Recognized"},
        {"keyed", "ann/..", "400 Bad Request - User name Not Recognized"},
        {"keyed", "*[1]", "400 Bad Request - User name Not Recognized"},
        {"keyed", "remotesearch", "400 Bad Request - User name Not Recognized"},
        {"demo", "remotesearch", "400 Bad Request - User name Not Recognized"},
        {"demo", "anyone", "400 Bad Request - User name Not Recognized"},
        {"demo", "Anyone", "200 OK"},
        {"*", "ann", "400 Bad Request - Book Name Not Recognized"},
        {"demo/..", "ann", "400 Bad Request - Book Name Not Recognized"},
        {"demo|//keyed", "ann", "400 Bad Request - Book Name Not Recognized"},
        {"demo]|books/*[1", "ann", "400 Bad Request - Book Name Not Recognized"},
        {"it's \"x\"", "ann", "400 Bad Request - Book Name Not Recognized"},
        {"", "ann", "400 Bad Request - Book Name Not Recognized"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.book) + " / " + c.user);
        Connection connection(port);
        ASSERT_TRUE(connection.Send(
            Kiv("OB", {"<request op='ob' book='" + RemoteLink::AttributeText(c.book) + "' user='" +
                       RemoteLink::AttributeText(c.user) + "' id='i'/>"})));
        EXPECT_EQ(Status(connection.Reply()), std::string("HTTP/1.0 ") + c.status);
    }
}

// CR used to make a node for any user, and answered a manifest without its section with 2308,
// as if the name were taken.
TEST_F(BookCommands, MakingANode) {
    const struct {
        const char* name;
        const char* user;
        std::vector<std::string> manifest;
        const char* reply;  // a pattern
    } cases[] = {
        {"with the root topic's edit right",
         "ann",
         {"[Manifest]", "Name=ByAnn"},
         "<crr loc='[1-9][0-9]*' err='0' ok='1'/>"},
        {"without it", "bob", {"[Manifest]", "Name=ByBob"}, "<crr loc='0' err='2414' ok='0'/>"},
        {"of a name taken", "ann", {"[Manifest]", "Name=Home"}, "<crr loc='0' err='2308' ok='0'/>"},
        {"without the manifest's first line",
         "ann",
         {"Name=Headless", "Title=x"},
         "<crr loc='0' err='2380' ok='0'/>"},
        {"without the line or the right",
         "bob",
         {"Name=Headless"},
         "<crr loc='0' err='2414' ok='0'/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection wire(port);
        ASSERT_TRUE(wire.Send(Kiv(
            "OB", {std::string("<request op='ob' book='demo' user='") + c.user + "' id='m'/>"})));
        ASSERT_EQ(Body(wire.Reply()), "<obr err='0' ok='1'/>");
        std::vector<std::string> lines = {"<request op='cr' type='49' name='' id='m'>",
                                          "<manifest>"};
        lines.insert(lines.end(), c.manifest.begin(), c.manifest.end());
        lines.insert(lines.end(), {"</manifest>", "<body>", "text", "</body>", "</request>"});
        ASSERT_TRUE(wire.Send(Kiv("CR", lines)));
        const std::string created = Body(wire.Reply());
        EXPECT_TRUE(std::regex_match(created, std::regex(c.reply))) << created;
    }
}

// An editor's WP of part 0 as a string list or an INI list used to be stored: the node's
// manifest then read as no manifest, and the sample's pages answered 500 until it was written
// back. Part 0 is written only as a manifest; other parts take any list.
TEST_F(BookCommands, PartZeroIsWrittenOnlyAsAManifest) {
    Connection wire(port);
    ASSERT_TRUE(wire.Send(Kiv("OB", {"<request op='ob' book='demo' user='ann' id='z'/>"})));
    ASSERT_EQ(Body(wire.Reply()), "<obr err='0' ok='1'/>");
    const std::string home = std::to_string(nodes["Home"]);
    const auto write = [&](const std::string& part, const std::string& type,
                           const std::vector<std::string>& lines) {
        std::vector<std::string> body = {"<request op='wp' loc='" + home + "' part='" + part +
                                         "' type='" + type + "' name='' id='z'/>"};
        body.insert(body.end(), lines.begin(), lines.end());
        EXPECT_TRUE(wire.Send(Kiv("WP", body)));
        return Body(wire.Reply());
    };
    const std::vector<std::string> fields = {"[Manifest]", "Name=Home", "Title=At home"};
    const struct {
        const char* part;
        const char* type;
        const char* reply;
    } cases[] = {
        {"0", "49", "<wpr err='2411' ok='0'/>"},  // a string list
        {"0", "28", "<wpr err='2411' ok='0'/>"},  // an INI list
        {"0", "6", "<wpr err='2411' ok='0'/>"},   // a block, no list at all
        {"0", "3", "<wpr err='0' ok='1'/>"},     {"1", "49", "<wpr err='0' ok='1'/>"},
        {"1", "3", "<wpr err='0' ok='1'/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " as " + c.type);
        EXPECT_EQ(write(c.part, c.type, fields), c.reply);
        ASSERT_TRUE(wire.Send(
            Kiv("RP", {"<request op='rp' loc='" + home + "' part='0' name='' id='z'/>"})));
        const std::string manifest = Body(wire.Reply());
        EXPECT_TRUE(manifest.starts_with("<rpr type='3' err='0'/>\n[Manifest]\nName=Home"))
            << manifest;
    }
    TPtr<CLocalBook> local = new CLocalBook((dir / "demo.tov").c_str());
    ASSERT_TRUE(local->Open()) << local->Error();
    TPtr<CAtom> manifest = local->GetManifest(new CRef(nodes["Home"]));
    ASSERT_TRUE(manifest && manifest->Isa(iManifest)) << local->Error();
    EXPECT_EQ(static_cast<CManifest*>(manifest.Ptr())->Title(), "At home");
    EXPECT_TRUE(local->Close());
}

// A part may be as large as the book keeps one, far over the 2,500,000 bytes of a request: the
// client used to refuse the server's reply and answer that none came. A part file larger than a
// client reads is refused by the server; a part over the server's bound is refused as a write.
TEST_F(BookCommands, PartsOverTheRequestBoundAreReadWholeAndRefusedAsWrites) {
    const std::vector<std::string> part = linesOfSize(3200);
    const TPtr<CRef> home = new CRef(nodes["Home"]);
    {
        TPtr<CLocalBook> local = new CLocalBook((dir / "demo.tov").c_str());
        ASSERT_TRUE(local->Open()) << local->Error();
        ASSERT_TRUE(local->WritePart(home, 1, TPtr<CAtom>(listOf(part)), "")) << local->Error();
        ASSERT_TRUE(local->Close());
    }
    std::string huge;
    for (const std::string& line : linesOfSize(CSession::maxReplySize / 1000)) huge += line + "\n";
    tltest::WriteText(dir / "huge.txt", huge);

    TPtr<CRemoteBook> remote = opened();
    // Compared whole, and shown only by its outcome: the part is 3,200 lines long.
    EXPECT_TRUE(linesOfPart(remote->ReadPart(home, 1, "")) == part) << remote->Error();
    EXPECT_FALSE(remote->ReadPart(home, 1, "huge.txt"));
    EXPECT_EQ(remote->Error(), errBookPartSize);

    std::vector<std::string> changed = part;
    changed[0] = "changed";
    EXPECT_FALSE(remote->WritePart(home, 1, TPtr<CAtom>(listOf(changed)), ""));
    EXPECT_EQ(remote->Error(), errRemoteStatus);
    ASSERT_TRUE(remote->Open()) << remote->Error();
    EXPECT_TRUE(linesOfPart(remote->ReadPart(home, 1, "")) == part) << remote->Error();
    EXPECT_TRUE(remote->Close()) << remote->Error();
}

// The server answers a body over its bound before reading it, then closes: on a slow link the
// client's send fails, and the client used to report that failure (errCommSend), not the
// refusal.
TEST_F(BookCommands, AWriteRefusedWhileItsBodyIsSentIsReportedAsRefused) {
    CuttingLink link(port);
    TPtr<CRemoteBook> remote = new CRemoteBook(
        client, "ann", ("kiv://127.0.0.1:" + std::to_string(link.Port()) + "/demo").c_str());
    ASSERT_TRUE(remote->Open()) << remote->Error();
    const TPtr<CRef> home = new CRef(nodes["Home"]);
    EXPECT_EQ(linesOfPart(remote->ReadPart(home, 1, "")),
              std::vector<std::string>{"The Home page."});
    EXPECT_FALSE(remote->WritePart(home, 1, TPtr<CAtom>(listOf(linesOfSize(8000))), ""));
    EXPECT_EQ(remote->Error(), errRemoteStatus);
    TPtr<CRemoteBook> direct = opened();
    EXPECT_EQ(linesOfPart(direct->ReadPart(home, 1, "")),
              std::vector<std::string>{"The Home page."});
}

// A remote editor used to write a module into the book's folder, which is on the server's module
// search path: part files that hold code are written only for a peer whose host is trusted.
TEST_F(BookCommands, CodeInPartFilesOnlyFromATrustedPeer) {
    const struct {
        const char* file;
        bool code;
    } parts[] = {{"evil.kiv", true}, {"EVIL.KOB", true}, {"form.xul", true}, {"notes.txt", false}};
    const std::string home = std::to_string(nodes["Home"]);
    for (const char* trusted : {"example.org", "example.org;127.0.0.1"}) {
        const bool trustedPeer = std::string(trusted).find("127.0.0.1") != std::string::npos;
        ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("remote", "trusted", trusted));
        Connection wire(port);
        ASSERT_TRUE(wire.Send(Kiv("OB", {"<request op='ob' book='demo' user='ann' id='c'/>"})));
        ASSERT_EQ(Body(wire.Reply()), "<obr err='0' ok='1'/>");
        for (const auto& p : parts) {
            const std::string pass = trustedPeer ? "trusted-" : "untrusted-";
            SCOPED_TRACE(pass + p.file);
            const bool allowed = trustedPeer || !p.code;
            const std::string written = "wp-" + pass + p.file;
            ASSERT_TRUE(
                wire.Send(Kiv("WP", {"<request op='wp' loc='" + home +
                                         "' part='1' type='49' name='" + written + "' id='c'/>",
                                     "x"})));
            EXPECT_EQ(Body(wire.Reply()),
                      allowed ? "<wpr err='0' ok='1'/>" : "<wpr err='2414' ok='0'/>");
            EXPECT_EQ(std::filesystem::exists(dir / written), allowed);

            const std::string created = "cr-" + pass + p.file;
            ASSERT_TRUE(
                wire.Send(Kiv("CR", {"<request op='cr' type='49' name='" + created + "' id='c'>",
                                     "<manifest>", "[Manifest]", "Name=" + created, "</manifest>",
                                     "<body>", "x", "</body>", "</request>"})));
            const std::string reply = Body(wire.Reply());
            const char* expected = allowed ? "<crr loc='[1-9][0-9]*' err='0' ok='1'/>"
                                           : "<crr loc='0' err='2414' ok='0'/>";
            EXPECT_TRUE(std::regex_match(reply, std::regex(expected))) << reply;
            EXPECT_EQ(std::filesystem::exists(dir / created), allowed);
        }
    }
}

// LL used to lock any byte of the book file for any client: "LL loc='0'" took the book's own
// lock, and every writer, page and open of the book then waited for as long as the client
// touched its session. A peer locks and unlocks only a node its keys may edit.
TEST_F(BookCommands, APeerLocksOnlyANodeItMayEdit) {
    Connection wire(port);
    ASSERT_TRUE(wire.Send(Kiv("OB", {"<request op='ob' book='demo' user='bob' id='l'/>"})));
    ASSERT_EQ(Body(wire.Reply()), "<obr err='0' ok='1'/>");
    const auto ask = [&](const std::string& code, const std::string& element) {
        EXPECT_TRUE(wire.Send(Kiv(code, {element})));
        return Body(wire.Reply());
    };
    const struct {
        const char* name;
        uint32_t loc;
        const char* err;
    } refused[] = {
        {"the book lock", 0, "2311"},
        {"the journal's lock", 1, "2311"},
        {"the header", 40, "2311"},
        {"past the file", 4000000000u, "2311"},
        {"a node the keys may not edit", nodes["Notice"], "2414"},
        {"a node the keys may not read", nodes["Staff"], "2414"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string loc = std::to_string(c.loc);
        for (const char* wait : {"0", "1"}) {
            EXPECT_EQ(ask("LL", "<request op='ll' loc='" + loc + "'  wait='" + wait + "' id='l'/>"),
                      std::string("<llr err='") + c.err + "' ok='0'/>");
        }
        EXPECT_EQ(ask("UL", "<request op ='ul' loc='" + loc + "' id='l'/>"),
                  std::string("<ulr err='") + c.err + "' ok='0'/>");
    }
    // The book's own lock stays free for its other users.
    TPtr<CLocalBook> local = new CLocalBook((dir / "demo.tov").c_str());
    ASSERT_TRUE(local->Open()) << local->Error();
    EXPECT_TRUE(local->Lock(new CRef(0), noWait)) << local->Error();
    EXPECT_TRUE(local->Unlock(new CRef(0)));

    // A node the keys may edit is locked against other users until it is unlocked.
    const std::string home = std::to_string(nodes["Home"]);
    EXPECT_EQ(ask("LL", "<request op='ll' loc='" + home + "'  wait='0' id='l'/>"),
              "<llr err='0' ok='1'/>");
    EXPECT_FALSE(local->Lock(new CRef(nodes["Home"]), noWait));
    EXPECT_EQ(local->Error(), errBookLocked);
    EXPECT_EQ(ask("UL", "<request op ='ul' loc='" + home + "' id='l'/>"), "<ulr err='0' ok='1'/>");
    EXPECT_TRUE(local->Lock(new CRef(nodes["Home"]), noWait)) << local->Error();
    EXPECT_TRUE(local->Close());
}

TEST_F(BookCommands, TheWireFormOfEachCommand) {
    Connection wire(port);
    ASSERT_TRUE(wire.Connected());
    const auto ask = [&](const std::string& code, const std::vector<std::string>& lines) {
        EXPECT_TRUE(wire.Send(Kiv(code, lines)));
        const std::string reply = wire.Reply();
        EXPECT_EQ(Status(reply), "HTTP/1.0 200 OK") << reply;
        EXPECT_EQ(servertest::Field(reply, "Content-Type"), "text/xml");
        EXPECT_EQ(servertest::Field(reply, "Connection"), "keep-alive");
        return Body(reply);
    };
    const std::string home = std::to_string(nodes["Home"]);
    EXPECT_EQ(ask("OB", {"<request op='ob' book='demo' user='ann' id='w'/>"}),
              "<obr err='0' ok='1'/>");

    const std::string created =
        ask("CR", {"<request op='cr' type='49' name='' id='w'>", "<manifest>", "[Manifest]",
                   "Name=Wire", "Note=&lt;/node&gt; &amp; &lt;", "</manifest>", "<body>",
                   "line one", "</body>", "</request>"});
    std::smatch match;
    ASSERT_TRUE(std::regex_match(created, match, std::regex("<crr loc='(\\d+)' err='0' ok='1'/>")))
        << created;
    const std::string wireLoc = match[1];
    EXPECT_EQ(ask("MK", {"<request op='mk' mark='N' key='Wire' loc='" + wireLoc + "' id='w'/>"}),
              "<mkr err='0' ok='1'/>");
    EXPECT_EQ(ask("CR", {"<request op='cr' type='49' name='' id='w'>", "<manifest>", "[Manifest]",
                         "Name=Wire", "</manifest>", "<body>", "</body>", "</request>"}),
              "<crr loc='0' err='2308' ok='0'/>");
    // TC sends nothing back: the next reply on the connection is the next request's.
    EXPECT_TRUE(wire.Send(Kiv("TC", {"<request op='tc' id='w'/>"})));
    EXPECT_EQ(ask("IK", {"<request op='ik' mark='N' key='Wire' id='w'/>"}),
              "<ikr err='0' ok='1'/>");
    EXPECT_EQ(ask("SB", {"<request op='sb' dom='' exp='cats' txt='T' id='w'/>"}),
              "<sbr err='0'>\n<node loc='" + home +
                  "'>\nchildTargets=yes\n[Manifest]\nName=Home\n</node>\n<node loc='" +
                  std::to_string(nodes["Staff"]) +
                  "'>\n[Manifest]\nName=Staff\nReadKeys=|staff\nEditKeys=|staff\n</node>\n</sbr>");
    EXPECT_EQ(ask("FK", {"<request op='fk' mark='N' key='Wire' id='w'/>"}),
              "<fkr err='0'>\n<node loc='" + wireLoc +
                  "'>\n[Manifest]\nName=Wire\nNote=&lt;/node&gt; &amp; &lt;\n</node>\n</fkr>");
    EXPECT_EQ(ask("RP", {"<request op='rp' loc='" + wireLoc + "' part='1' name='' id='w'/>"}),
              "<rpr type='49' err='0'/>\nline one");
    EXPECT_EQ(
        ask("WP", {"<request op='wp' loc='" + wireLoc + "' part='1' type='49' name='' id='w'/>",
                   "first", "<second>"}),
        "<wpr err='0' ok='1'/>");
    EXPECT_EQ(ask("RP", {"<request op='rp' loc='" + wireLoc + "' part='1' name='' id='w'/>"}),
              "<rpr type='49' err='0'/>\nfirst\n<second>");
    // A line longer than 64 KiB, an escape in it: all of it is kept, though the reply breaks it
    // into shorter lines.
    const std::string longLine(70000, 'y');
    const std::string longCreated = ask(
        "CR", {"<request op='cr' type='49' name='' id='w'>", "<manifest>", "[Manifest]",
               "Name=Long", "</manifest>", "<body>", "&lt;" + longLine, "</body>", "</request>"});
    ASSERT_TRUE(
        std::regex_match(longCreated, match, std::regex("<crr loc='(\\d+)' err='0' ok='1'/>")))
        << longCreated;
    std::string longRead =
        ask("RP", {"<request op='rp' loc='" + match[1].str() + "' part='1' name='' id='w'/>"});
    std::erase(longRead, '\n');
    EXPECT_EQ(longRead, "<rpr type='49' err='0'/><" + longLine);
    EXPECT_EQ(ask("RN", {"<request op='rn' old='Wire' new='Cable' id='w'/>"}),
              "<rnr err='0' ok='1'/>");
    EXPECT_EQ(ask("LL", {"<request op='ll' loc='" + home + "'  wait='0' id='w'/>"}),
              "<llr err='0' ok='1'/>");
    EXPECT_EQ(ask("UL", {"<request op ='ul' loc='" + home + "' id='w'/>"}),
              "<ulr err='0' ok='1'/>");
    EXPECT_EQ(ask("UL", {"<request op ='ul' loc='" + home + "' id='w'/>"}),
              "<ulr err='2325' ok='0'/>");
    EXPECT_EQ(ask("DK", {"<request op='dk' mark='N' key='Cable' loc='" + wireLoc + "' id='w'/>"}),
              "<dkr err='0' ok='1'/>");
    EXPECT_EQ(ask("IK", {"<request op='ik' mark='N' key='Cable' id='w'/>"}),
              "<ikr err='0' ok='0'/>");
    // The target may also be written "TOLVANE?" and the code, in any case.
    std::string tolvane = Kiv("IK", {"<request op='ik' mark='N' key='Home' id='w'/>"});
    tolvane.replace(0, tolvane.find(' ', 4), "KIV TOLVANE?ik/x");
    EXPECT_TRUE(wire.Send(tolvane));
    EXPECT_EQ(Body(wire.Reply()), "<ikr err='0' ok='1'/>");
    EXPECT_EQ(ask("CB", {"<request op='cb' id='w'/>"}), "<cbr err='0' ok='1'/>");
    EXPECT_TRUE(wire.Closed());
    EXPECT_EQ(server->made.load(), 1);

    // A book without remote searches answers every SB with no nodes.
    Connection plain(port);
    EXPECT_TRUE(plain.Send(Kiv("OB", {"<request op='ob' book='plain' user='ann' id='p'/>"})));
    EXPECT_EQ(Body(plain.Reply()), "<obr err='0' ok='1'/>");
    EXPECT_TRUE(plain.Send(Kiv("SB", {"<request op='sb' dom='' exp='cats' txt='T' id='p'/>"})));
    EXPECT_EQ(Body(plain.Reply()), "<sbr err='2407'>\n</sbr>");
}

}  // namespace
