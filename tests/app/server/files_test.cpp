// The file transfers, through the remote file that other instances use and as the bytes on the
// wire, and the names a peer may not reach.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/book/remotefile.h"
#include "base/config/prefs.h"
#include "base/core/args.h"
#include "platform/os/fileops.h"
#include "tests/app/server/servertest.h"
#include "tests/support/syscallfault.h"

namespace {

namespace fs = std::filesystem;
using servertest::Body;
using servertest::Connection;
using servertest::Kiv;
using servertest::ServerTest;
using servertest::Status;
using tltest::ReadText;
using tltest::WriteText;

// Bytes of every value, in an order of their own.
std::string bytesOf(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return bytes;
}

// What the file holds; "(none)" when there is none (also at the end of a dangling link).
std::string contentOf(const std::string& path) {
    return fs::exists(path) ? ReadText(path) : "(none)";
}

// An RF request of the body's bytes.
std::string rfBody(const std::string& body, const std::string& connection = "keep-alive") {
    return "KIV /RF HTTP/1.0\r\nConnection: " + connection +
           "\r\nContent-Type: APPLICATION/BINARY\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// An RF request as the remote file makes it: the request element, a zero byte and the data.
std::string rfRequest(const std::string& element, const std::string& data,
                      const std::string& connection = "keep-alive") {
    return rfBody(element + std::string(1, '\0') + data, connection);
}

class FileTransfers : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        fs::create_directories(dir / "client/bin");
        const std::string program = dir / "client/bin/tolvane";
        const char* argv[] = {program.c_str()};
        ASSERT_TRUE(CArgs::CreateInstance(1, argv));
    }
    void TearDown() override {
        CArgs::DeleteInstance();
        ServerTest::TearDown();
    }
    TPtr<CRemoteFile> remote(const std::string& name, const char* user = "ann") {
        return new CRemoteFile(client, user, fileUrl(name).c_str());
    }
};

TEST_F(FileTransfers, SentAndReceivedByteIdentical) {
    for (size_t size : {size_t(0), size_t(64000), size_t(150000)}) {
        SCOPED_TRACE(size);
        const std::string name = "file" + std::to_string(size) + ".bin";
        const std::string bytes = bytesOf(size, uint32_t(size));
        WriteText(dir / name, bytes);
        TPtr<CRemoteFile> down = remote(name);
        ASSERT_TRUE(down->ReceiveFile(("copy" + name).c_str(), (dir / "client").c_str()))
            << down->Error();
        EXPECT_EQ(ReadText(dir / ("client/copy" + name)), bytes);

        // Up again under another name, over a file of that name, which becomes its backup.
        const std::string back = "back" + std::to_string(size) + ".dat";
        WriteText(dir / back, "old");
        TPtr<CRemoteFile> up = remote(back);
        ASSERT_TRUE(up->SendFile(("copy" + name).c_str(), (dir / "client").c_str())) << up->Error();
        EXPECT_EQ(ReadText(dir / back), bytes);
        EXPECT_EQ(ReadText(dir / (back + ".bak")), "old");
    }
    EXPECT_TRUE(idle());
}

TEST_F(FileTransfers, OneBlockPerRequestOnOneConnection) {
    const std::string bytes = bytesOf(150000, 3);
    WriteText(dir / "big.bin", bytes);
    WriteText(dir / "even.bin", bytes.substr(0, 64000));
    const struct {
        const char* name;
        std::vector<size_t> blocks;
    } cases[] = {{"big.bin", {64000, 64000, 22000}}, {"even.bin", {64000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection(port);
        std::string got;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            ASSERT_TRUE(connection.Send(
                Kiv("SF", {std::string("<request  op='sf' file='") + c.name + "' user='ann'/>"})));
            const std::string reply = connection.Reply();
            EXPECT_EQ(Status(reply), "HTTP/1.0 200 OK");
            EXPECT_EQ(servertest::Field(reply, "Content-Type"), "application/binary");
            EXPECT_EQ(servertest::Field(reply, "Connection"),
                      i + 1 < c.blocks.size() ? "keep-alive" : "close");
            EXPECT_EQ(Body(reply).size(), c.blocks[i]);
            got += Body(reply);
        }
        EXPECT_EQ(got, bytes.substr(0, got.size()));
        EXPECT_TRUE(connection.Closed());
    }

    // Blocks written one by one; the last one ("Connection: close") ends the session.
    Connection upload(port);
    const std::string element = "<request op='rf' file='up.bin' user='ann'/>";
    const std::vector<std::pair<std::string, std::string>> blocks = {
        {"hel", "keep-alive"}, {"", "keep-alive"}, {"lo", "close"}};
    for (const auto& [data, connection] : blocks) {
        ASSERT_TRUE(upload.Send(rfRequest(element, data, connection)));
        const std::string reply = upload.Reply();
        EXPECT_EQ(Status(reply), "HTTP/1.0 200 OK");
        EXPECT_EQ(servertest::Field(reply, "Connection"), connection);
        EXPECT_EQ(Body(reply), "");
    }
    EXPECT_TRUE(upload.Closed());
    EXPECT_EQ(ReadText(dir / "up.bin"), "hello");
}

// An upload cut between its blocks used to leave its first blocks under the file's name, served
// whole, and the old file only in its ".bak".
TEST_F(FileTransfers, AnUploadCutShortLeavesTheFileAsItWas) {
    const auto files = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
            if (entry.is_regular_file()) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    WriteText(dir / "kept.txt", "the old text");
    const std::vector<std::string> before = files();
    const auto served = [&](const char* copy) {
        TPtr<CRemoteFile> down = remote("kept.txt");
        EXPECT_TRUE(down->ReceiveFile(copy, (dir / "client").c_str())) << down->Error();
        return ReadText(dir / (std::string("client/") + copy));
    };
    {
        Connection upload(port);
        ASSERT_TRUE(upload.Send(
            rfRequest("<request op='rf' file='kept.txt' user='ann'/>", "the new beginning")));
        EXPECT_EQ(Status(upload.Reply()), "HTTP/1.0 200 OK");
        EXPECT_EQ(served("during.txt"), "the old text");
    }
    EXPECT_TRUE(idle());
    EXPECT_EQ(ReadText(dir / "kept.txt"), "the old text");
    EXPECT_EQ(served("after.txt"), "the old text");
    // Nothing of the upload is left beside the file, no backup made.
    EXPECT_EQ(files(), before);
}

// An upload's backup took the file's name with its extension replaced: "sample.kpf.txt" sent
// twice replaced "sample.kpf.bak", the operator's backup of the preferences (every user's keys),
// and "notes.txt" and "notes.md" shared "notes.bak". The backup takes the whole name with ".bak"
// added: it is only ever that of a file a peer may write.
TEST_F(FileTransfers, AnUploadsBackupIsNamedAfterItsWholeName) {
    const std::vector<std::pair<std::string, std::string>> kept = {
        {"sample.kpf.bak", "the operator's keys"},
        {"notes.bak", "a backup of its own"},
        {"sample.tov.bak", "a book's backup"},
    };
    for (const auto& [name, text] : kept) WriteText(dir / name, text);
    for (const char* name :
         {"sample.kpf.txt", "notes.txt", "notes.md", "sample.tov.txt", "README"}) {
        SCOPED_TRACE(name);
        for (const char* text : {"first", "second", "third"}) {
            Connection rf(port);
            ASSERT_TRUE(rf.Send(rfRequest(std::string("<request file='") + name + "' user='ann'/>",
                                          text, "close")));
            EXPECT_EQ(Status(rf.Reply()), "HTTP/1.0 200 OK");
        }
        EXPECT_EQ(ReadText(dir / name), "third");
        EXPECT_EQ(ReadText(dir / (std::string(name) + ".bak")), "second");
    }
    for (const auto& [name, text] : kept) EXPECT_EQ(ReadText(dir / name), text) << name;
}

// An upload's landing moved the file to its backup, then the new file to its name: stopped
// between the two (a kill, a failing disk), the name stood empty, and the next server swept the
// new file away. The two files swap names in one step; each rename failing in turn leaves the
// name holding the old file or the new one, whole, as the reply says.
TEST_F(FileTransfers, AnUploadsLandingNeverLeavesItsNameEmpty) {
    using Renames = tltest::SyscallFault<&os::Syscalls::renameat2>;
    const struct {
        const char* name;
        std::function<void(Renames&)> fault;
        bool lands;
        const char* backup;
    } cases[] = {
        {"the swap fails", [](Renames& r) { r.Fail(1, EIO); }, false, "an older backup"},
        {"the backup fails", [](Renames& r) { r.Fail(2, EIO); }, false, "an older backup"},
        // Landed, and no way back: the new file keeps the name, the backup stays the older one.
        {"everything after the swap fails", [](Renames& r) { r.FailFrom(2, EIO); }, true,
         "an older backup"},
        {"a file system that cannot swap", [](Renames& r) { r.Fail(1, EINVAL); }, true,
         "the old text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(dir / "land.txt", "the old text");
        WriteText(dir / "land.txt.bak", "an older backup");
        Connection rf(port);
        {
            Renames renames;
            c.fault(renames);
            ASSERT_TRUE(rf.Send(
                rfRequest("<request file='land.txt' user='ann'/>", "the new text", "close")));
            EXPECT_EQ(Status(rf.Reply()) == "HTTP/1.0 200 OK", c.lands);
        }
        EXPECT_TRUE(idle());
        const std::string now = ReadText(dir / "land.txt");
        EXPECT_EQ(now, c.lands ? "the new text" : "the old text");
        EXPECT_EQ(ReadText(dir / "land.txt.bak"), c.backup);
    }
}

// A server killed at an upload's last block left the upload's fresh file beside the file after
// its restart. The next server removes what uploads left in its folders, and nothing else: not
// an upload that another server on the folder still writes, nor a book's own fresh part file,
// nor a link, nor anything out of the folder.
TEST_F(FileTransfers, WhatUploadsLeftIsRemovedWhenTheNextServerStarts) {
    tltest::ScratchDir outside;
    fs::create_directories(dir / "sub/deep");
    fs::create_symlink(outside.Path(), dir / "away");
    const std::string id = "0123456789ABCDEF0123456789";
    const std::vector<std::string> left = {"notes.txt.upload" + id + ".new",
                                           "sub/deep/x.bin.upload" + id + ".new"};
    const std::vector<std::string> others = {
        "notes.txt.0123456789ABCDEF0123456789ABCDEF.new",  // a book's fresh part file
        "notes.txt.upload" + id + ".old",
        "away/y.txt.upload" + id + ".new",
    };
    for (const std::string& name : left) WriteText(dir / name, "left");
    for (const std::string& name : others) WriteText(dir / name, "other");
    WriteText(outside / "z.txt", "outside");
    fs::create_symlink(outside / "z.txt", dir / ("link.txt.upload" + id + ".new"));
    // An upload under way here, on another server: its fresh file beside its file.
    Connection upload(port);
    const std::string element = "<request op='rf' file='sub/kept.txt' user='ann'/>";
    ASSERT_TRUE(upload.Send(rfRequest(element, "new ")));
    ASSERT_EQ(Status(upload.Reply()), "HTTP/1.0 200 OK");
    const auto fresh = [&] {
        int32_t count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir / "sub"))
            count += entry.path().filename().string().starts_with("kept.txt.upload");
        return count;
    };
    ASSERT_EQ(fresh(), 1);
    // The sweep leaves what changed since it began (the next server's own uploads): what was
    // left lies in an earlier tick of the clock that stamps changes.
    for (const std::string& name : left) {
        os::FileInfo info;
        int32_t error = 0;
        ASSERT_TRUE(os::GetEntryInfo((dir / name).c_str(), info, error));
        for (os::StampTime now = os::StampClock();
             std::pair(info.changed.seconds, info.changed.nanos) >=
             std::pair(now.seconds, now.nanos);
             now = os::StampClock())
            std::this_thread::yield();
    }

    TPtr<CCommA> next = OpenBookServer("tester", 0, 100, dir.Path().c_str(), "");
    next->EndSweep(false);
    CloseBookServer(next);
    for (const std::string& name : left) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : others) EXPECT_EQ(ReadText(dir / name), "other") << name;
    EXPECT_TRUE(fs::is_symlink(dir / ("link.txt.upload" + id + ".new")));
    EXPECT_EQ(ReadText(outside / "z.txt"), "outside");
    EXPECT_EQ(fresh(), 1);
    ASSERT_TRUE(upload.Send(rfRequest(element, "block", "close")));
    EXPECT_EQ(Status(upload.Reply()), "HTTP/1.0 200 OK");
    EXPECT_EQ(ReadText(dir / "sub/kept.txt"), "new block");
    EXPECT_EQ(fresh(), 0);
}

// A peer used to reach any path: absolute names, "..", links out of the folder, and the files
// that hold the preferences, the books and the scripts.
TEST_F(FileTransfers, NamesOutsideTheFolderOrOfGuardedFilesAreRefused) {
    tltest::ScratchDir outside;
    WriteText(outside / "secret.txt", "secret");
    WriteText(dir / "m.kiv", "source");
    WriteText(dir / "m.kob", "module");
    fs::create_directory(dir / "sub");
    fs::create_symlink(outside / "secret.txt", dir / "out.txt");
    fs::create_symlink(outside.Path(), dir / "away");
    fs::create_symlink(dir / "tolvane.kpf", dir / "prefs.txt");
    fs::create_symlink(outside / "new.txt", dir / "dangling.txt");
    const std::vector<std::string> names = {
        "../x",
        "/etc/passwd",
        "a/../../x",
        "sub/../../x",
        "sub\\..\\..\\x",
        "C:x",
        "out.txt",
        "away/secret.txt",
        "prefs.txt",
        "dangling.txt",
        "demo.tov",
        "tolvane.kpf",
        "TOLVANE.KPF",
        "m.kiv",
        "m.kob",
        "sub",
        "",
        "nothere/x.txt",
    };
    const std::string before = ReadText(dir / "tolvane.kpf");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string element =
            "<request op='sf' file='" + RemoteLink::AttributeText(name) + "' user='ann'/>";
        const std::string expected = "HTTP/1.0 400 Bad Request - Couldn't Open the File";
        Connection sf(port);
        ASSERT_TRUE(sf.Send(Kiv("SF", {element})));
        EXPECT_EQ(Status(sf.Reply()), expected);
        EXPECT_TRUE(sf.Closed());
        Connection rf(port);
        ASSERT_TRUE(rf.Send(rfRequest(element, "written", "close")));
        EXPECT_EQ(Status(rf.Reply()), expected);
        EXPECT_TRUE(rf.Closed());
    }
    EXPECT_EQ(ReadText(outside / "secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_FALSE(fs::exists(outside / "x"));
    EXPECT_EQ(ReadText(dir / "tolvane.kpf"), before);
    EXPECT_EQ(ReadText(dir / "m.kiv"), "source");

    // Names inside the folder, also through a link that stays inside, are served.
    fs::create_symlink(dir / "sub/in.txt", dir / "inside.txt");
    WriteText(dir / "sub/in.txt", "inner");
    for (const char* name : {"sub/in.txt", "./sub//in.txt", "inside.txt"}) {
        SCOPED_TRACE(name);
        Connection sf(port);
        ASSERT_TRUE(sf.Send(Kiv("SF", {std::string("<request file='") + name + "' user='ann'/>"})));
        EXPECT_EQ(Body(sf.Reply()), "inner");
    }
}

// Anyone who could connect used to move files under any user name: a user needs keys of his own
// under a served book, never the "anyone" fallback, and a setting is no user.
TEST_F(FileTransfers, OnlyUsersThatAServedBookListsMoveFiles) {
    WriteText(dir / "a.txt", "aaa");
    const struct {
        const char* user;
        bool listed;
    } cases[] = {
        {"ann", true},                             // keys of his own under "demo"
        {"kim", true},                             // under "keyed" only
        {"bob", false},                            // the "anyone" keys of "demo"
        {"anyone", false},                         // settings
        {"remotesearch", false}, {"dave", false},  // keys under an entry that names no served book
    };
    const std::string refused = "HTTP/1.0 400 Bad Request - User name Not Recognized";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const std::string user = c.user;
        Connection sf(port);
        ASSERT_TRUE(sf.Send(Kiv("SF", {"<request file='a.txt' user='" + user + "'/>"})));
        const std::string sent = sf.Reply();
        EXPECT_EQ(Status(sent), c.listed ? "HTTP/1.0 200 OK" : refused);
        EXPECT_EQ(Body(sent), c.listed ? "aaa" : "");
        EXPECT_TRUE(sf.Closed());
        const std::string name = "by-" + user + ".txt";
        Connection rf(port);
        ASSERT_TRUE(
            rf.Send(rfRequest("<request file='" + name + "' user='" + user + "'/>", "x", "close")));
        EXPECT_EQ(Status(rf.Reply()), c.listed ? "HTTP/1.0 200 OK" : refused);
        EXPECT_TRUE(rf.Closed());
        EXPECT_EQ(fs::exists(dir / name), c.listed);
    }
    // Another instance's remote file under a user the books do not list.
    WriteText(dir / "client/up.txt", "up");
    EXPECT_FALSE(remote("a.txt", "bob")->ReceiveFile("down.txt", (dir / "client").c_str()));
    EXPECT_FALSE(remote("up.txt", "bob")->SendFile("up.txt", (dir / "client").c_str()));
    EXPECT_FALSE(fs::exists(dir / "up.txt"));
}

// RF used to replace forms (whose inline scripts run when a user opens them), the word index and
// anything in the scripts folder, and SF handed out the word index, which holds the words of
// topics the reader may not read, and backups. A peer trusted with code writes no such file
// either.
TEST_F(FileTransfers, WhatASendAndAWriteMayReach) {
    fs::create_directories(dir / "kivs");
    fs::create_directories(dir / "cache");
    fs::create_symlink(dir / "kivs", dir / "scripts");
    const struct {
        const char* name;
        bool sent;
        bool written;
    } cases[] = {
        {"notes.txt", true, true},
        {"sub.dir/notes", true, true},
        {"form.xul", true, false},
        {"Form.XUL", true, false},
        {"m.lst", true, false},
        {"old.bak", false, false},
        // The form of a file being made, as the book store and the uploads name theirs.
        {"notes.txt.0123456789ABCDEF0123456789ABCDEF.new", true, false},
        {"notes.txt.upload0123456789ABCDEF0123456789.new", true, false},
        // Its backup would take the name of a journal set aside.
        {"demo.tov-journal.1", true, false},
        {"Demo.TOV-Journal.12", true, false},
        {"notes.txt.1", true, true},
        {"demo.ndx", false, false},
        {"DEMO.NDX", false, false},
        {"kivs/a.txt", true, false},
        {"./kivs//b.txt", true, false},
        {"cache/page.txt", true, false},
        {"scripts/c.txt", true, false},  // a link to the language folder
    };
    fs::create_directories(dir / "sub.dir");
    const std::string refused = "HTTP/1.0 400 Bad Request - Couldn't Open the File";
    for (const char* trusted : {"example.org", "127.0.0.1"}) {
        ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("remote", "trusted", trusted));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " trusting " + trusted);
            const std::string element = std::string("<request file='") + c.name + "' user='ann'/>";
            WriteText(dir / c.name, "before");
            Connection sf(port);
            ASSERT_TRUE(sf.Send(Kiv("SF", {element})));
            const std::string sent = sf.Reply();
            EXPECT_EQ(Status(sent), c.sent ? "HTTP/1.0 200 OK" : refused);
            EXPECT_EQ(Body(sent), c.sent ? "before" : "");
            Connection rf(port);
            ASSERT_TRUE(rf.Send(rfRequest(element, "after", "close")));
            EXPECT_EQ(Status(rf.Reply()), c.written ? "HTTP/1.0 200 OK" : refused);
            EXPECT_TRUE(rf.Closed());
            EXPECT_EQ(ReadText(dir / c.name), c.written ? "after" : "before");
        }
    }
}

// A planted journal used to rewrite its book the next time it was opened (RF of
// "demo.tov-journal" by any listed user), SF of a journal handed out the old bytes of parts, and
// RP read the preferences' backup with every user's keys, the logs, and whatever a link in the
// book's folder led to: no name a peer gives reaches a file the program keeps for itself, judged
// on the file's whole name in any case, once its links are followed, whatever the command.
TEST_F(FileTransfers, NoPeerNameReachesAFileTheProgramKeeps) {
    tltest::ScratchDir outside;
    WriteText(outside / "secret.txt", "secret");
    fs::create_symlink(dir / "tolvane.kpf", dir / "lnk-kpf.txt");
    fs::create_symlink(outside / "secret.txt", dir / "lnk-out.txt");
    fs::create_symlink(dir / "demo.tov-journal", dir / "lnk-journal.txt");
    const struct {
        std::string name;
        bool served;
    } cases[] = {
        {"demo.tov-journal", false},  // the book's journal, and any other book's
        {"Demo.TOV-JOURNAL", false},
        {"other.tov-journal", false},
        {"notes-journal", false},
        {"demo.tov", false},  // books, word indexes, preferences
        {"Other.TOV", false},
        {"demo.ndx", false},
        {"tolvane.kpf", false},
        {"tolvane.kpf.bak", false},  // backups, whatever comes before ".bak"
        {"kpf.bak", false},
        {"notes.txt.BAK", false},
        {"tolvane.log", false},  // the program's logs and debug dumps
        {"kivrun.log", false},
        {"rmtfind.log", false},
        {"Visits.Log", false},
        {"a\x01"
         "b.txt",
         false},  // control bytes
        {"a\x1f"
         "b.txt",
         false},
        {"a\x7f"
         "b.txt",
         false},
        {"a\nb.txt", false},
        {"notes.txt.", false},  // a dot at the end
        {"tolvane.kpf.", false},
        {"lnk-kpf.txt", false},  // links to a kept file or out of the folder
        {"lnk-journal.txt", false},
        {"lnk-out.txt", false},
        {"notes.txt", true},  // the whole name counts, not a part of it
        {"journal.txt", true},
        {"demo.tov-journal.txt", true},
        {"old.bak.txt", true},
        {"tolvane.log.txt", true},
    };
    const std::string home = std::to_string(nodes["Home"]);
    Connection book(port);
    ASSERT_TRUE(book.Send(Kiv("OB", {"<request op='ob' book='demo' user='ann' id='k'/>"})));
    ASSERT_EQ(Body(book.Reply()), "<obr err='0' ok='1'/>");
    int32_t made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The book's own journal is not made: the book would put it back.
        if (!fs::exists(fs::symlink_status(dir / c.name)) && c.name != "demo.tov-journal")
            WriteText(dir / c.name, "kept");
        const std::string before = contentOf(dir / c.name);
        const std::string name = RemoteLink::AttributeText(c.name);
        const std::string refused = "HTTP/1.0 400 Bad Request - Couldn't Open the File";
        const std::string element = "<request op='sf' file='" + name + "' user='ann'/>";
        Connection sf(port);
        ASSERT_TRUE(sf.Send(Kiv("SF", {element})));
        EXPECT_EQ(Status(sf.Reply()), c.served ? "HTTP/1.0 200 OK" : refused);
        EXPECT_TRUE(sf.Closed());
        Connection rf(port);
        ASSERT_TRUE(rf.Send(rfRequest(element, "planted", "close")));
        EXPECT_EQ(Status(rf.Reply()), c.served ? "HTTP/1.0 200 OK" : refused);
        EXPECT_TRUE(rf.Closed());
        EXPECT_EQ(contentOf(dir / c.name), c.served ? "planted" : before);

        const std::string partName = " part='1' name='" + name + "' id='k'";
        ASSERT_TRUE(
            book.Send(Kiv("RP", {"<request op='rp' loc='" + home + "'" + partName + "/>"})));
        EXPECT_EQ(Body(book.Reply()),
                  c.served ? "<rpr type='49' err='0'/>\nplanted" : "<rpr type='0' err='2322'/>");
        ASSERT_TRUE(book.Send(
            Kiv("WP", {"<request op='wp' loc='" + home + "' type='49'" + partName + "/>", "x"})));
        EXPECT_EQ(Body(book.Reply()),
                  c.served ? "<wpr err='0' ok='1'/>" : "<wpr err='2322' ok='0'/>");
        const std::string node = "Made" + std::to_string(++made);
        ASSERT_TRUE(book.Send(Kiv("CR", {"<request op='cr' type='49' name='" + name + "' id='k'>",
                                         "<manifest>", "[Manifest]", "Name=" + node, "</manifest>",
                                         "<body>", "y", "</body>", "</request>"})));
        const std::string created = Body(book.Reply());
        if (c.served) {
            EXPECT_TRUE(created.ends_with("err='0' ok='1'/>")) << created;
            EXPECT_EQ(contentOf(dir / c.name), "y\r\n");
        } else {
            EXPECT_EQ(created, "<crr loc='0' err='2322' ok='0'/>");
            EXPECT_EQ(contentOf(dir / c.name), before);
        }
    }
    EXPECT_EQ(ReadText(outside / "secret.txt"), "secret");
}

// A part file's name used to reach any plain file of the book's folder for any reader of the
// node at the location: an unnamed reader read what a listed user had just sent with RF (which
// SF refuses him), the forms and the images. Named part files are for the users the transfers
// serve; an unnamed reader reads only a file the node itself names, as its Source or its Form.
TEST_F(FileTransfers, AnUnnamedReaderReadsOnlyTheFilesANodeNames) {
    {
        TPtr<CLocalBook> local = new CLocalBook((dir / "demo.tov").c_str());
        ASSERT_TRUE(local->Open()) << local->Error();
        for (const auto& [name, fields] :
             std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"Sourced", {"Source=notes.txt", "Form=view.xul"}},
                 {"Marked", {"Source=* marked.txt "}}})
            addNode(*local, name, fields);
        ASSERT_TRUE(local->Close());
    }
    WriteText(dir / "notes.txt", "notes");
    WriteText(dir / "view.xul", "<form/>");
    WriteText(dir / "marked.txt", "marked");
    WriteText(dir / "picture.bmp", "BM");
    Connection upload(port);
    ASSERT_TRUE(upload.Send(
        rfRequest("<request op='rf' file='upload.txt' user='ann'/>", "uploaded", "close")));
    ASSERT_EQ(Status(upload.Reply()), "HTTP/1.0 200 OK");

    const auto opened = [&](Connection& wire, const std::string& user) {
        EXPECT_TRUE(
            wire.Send(Kiv("OB", {"<request op='ob' book='demo' user='" + user + "' id='n'/>"})));
        EXPECT_EQ(Body(wire.Reply()), "<obr err='0' ok='1'/>");
    };
    const auto readPart = [](Connection& wire, uint32_t node, const std::string& name) {
        EXPECT_TRUE(wire.Send(Kiv("RP", {"<request op='rp' loc='" + std::to_string(node) +
                                         "' part='1' name='" + name + "' id='n'/>"})));
        return Body(wire.Reply());
    };
    const std::string refused = "<rpr type='0' err='2414'/>";
    const struct {
        const char* node;
        const char* name;
        std::string unnamed;  // what an unnamed reader gets
    } cases[] = {
        {"Sourced", "notes.txt", "<rpr type='49' err='0'/>\nnotes"},   // its Source
        {"Sourced", "view.xul", "<rpr type='49' err='0'/>\n<form/>"},  // its Form
        {"Marked", "marked.txt", "<rpr type='49' err='0'/>\nmarked"},  // after the Source's mark
        {"Sourced", "", "<rpr type='49' err='0'/>\nThe Sourced page."},
        {"Sourced", "upload.txt", refused},
        {"Sourced", "picture.bmp", refused},
        {"Sourced", "NOTES.TXT", refused},
        {"Home", "notes.txt", refused},  // another node's file
        {"Home", "view.xul", refused},
        {"Sourced", "tolvane.kpf", "<rpr type='0' err='2322'/>"},  // kept, whoever asks
    };
    Connection bob(port);
    opened(bob, "bob");
    Connection ann(port);
    opened(ann, "ann");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.name);
        EXPECT_EQ(readPart(bob, nodes[c.node], c.name), c.unnamed);
    }
    // A listed user reads the other files with the right of the node.
    EXPECT_EQ(readPart(ann, nodes["Home"], "upload.txt"), "<rpr type='49' err='0'/>\nuploaded");
    EXPECT_EQ(readPart(ann, nodes["Home"], "picture.bmp"), "<rpr type='49' err='0'/>\nBM");

    // Only a listed user writes a part file, even the one the node names.
    const auto writePart = [](Connection& wire, uint32_t node, const std::string& name) {
        EXPECT_TRUE(wire.Send(Kiv("WP", {"<request op='wp' loc='" + std::to_string(node) +
                                             "' part='1' type='49' name='" + name + "' id='n'/>",
                                         "written"})));
        return Body(wire.Reply());
    };
    EXPECT_EQ(writePart(bob, nodes["Sourced"], "notes.txt"), "<wpr err='2414' ok='0'/>");
    EXPECT_EQ(ReadText(dir / "notes.txt"), "notes");
    EXPECT_EQ(writePart(bob, nodes["Sourced"], ""), "<wpr err='0' ok='1'/>");
    EXPECT_EQ(writePart(ann, nodes["Home"], "upload.txt"), "<wpr err='0' ok='1'/>");
    EXPECT_EQ(ReadText(dir / "upload.txt"), "written\r\n");

    // Nor does an unnamed user with the root topic's edit right make a node in a file.
    ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("demo", "anyone", "|staff"));
    Connection carl(port);
    opened(carl, "carl");
    const auto create = [&](const std::string& node, const std::string& name) {
        EXPECT_TRUE(carl.Send(Kiv("CR", {"<request op='cr' type='49' name='" + name + "' id='n'>",
                                         "<manifest>", "[Manifest]", "Name=" + node, "</manifest>",
                                         "<body>", "made", "</body>", "</request>"})));
        return Body(carl.Reply());
    };
    EXPECT_EQ(create("InAFile", "made.txt"), "<crr loc='0' err='2414' ok='0'/>");
    EXPECT_FALSE(fs::exists(dir / "made.txt"));
    EXPECT_TRUE(create("InTheBook", "").ends_with("err='0' ok='1'/>"));
}

// A hard link to a kept file is a plain file of the folder under an innocent name: RP, WP and
// SF used to read and rewrite the preferences through one. RF puts a new file in its place.
TEST_F(FileTransfers, AHardLinkToAKeptFileIsNeitherReadNorWritten) {
    WriteText(dir / "keys.kpf", "every user's keys");
    fs::create_hard_link(dir / "keys.kpf", dir / "hard.txt");
    const std::string home = std::to_string(nodes["Home"]);
    Connection book(port);
    ASSERT_TRUE(book.Send(Kiv("OB", {"<request op='ob' book='demo' user='ann' id='h'/>"})));
    ASSERT_EQ(Body(book.Reply()), "<obr err='0' ok='1'/>");
    ASSERT_TRUE(book.Send(
        Kiv("RP", {"<request op='rp' loc='" + home + "' part='1' name='hard.txt' id='h'/>"})));
    EXPECT_EQ(Body(book.Reply()), "<rpr type='0' err='2322'/>");
    ASSERT_TRUE(book.Send(Kiv(
        "WP", {"<request op='wp' loc='" + home + "' part='1' type='49' name='hard.txt' id='h'/>",
               "written"})));
    EXPECT_EQ(Body(book.Reply()), "<wpr err='2322' ok='0'/>");
    ASSERT_TRUE(book.Send(
        Kiv("CR", {"<request op='cr' type='49' name='hard.txt' id='h'>", "<manifest>", "[Manifest]",
                   "Name=Hard", "</manifest>", "<body>", "made", "</body>", "</request>"})));
    EXPECT_EQ(Body(book.Reply()), "<crr loc='0' err='2322' ok='0'/>");
    Connection sf(port);
    ASSERT_TRUE(sf.Send(Kiv("SF", {"<request op='sf' file='hard.txt' user='ann'/>"})));
    EXPECT_EQ(Status(sf.Reply()), "HTTP/1.0 400 Bad Request - Couldn't Open the File");
    EXPECT_EQ(ReadText(dir / "keys.kpf"), "every user's keys");

    Connection rf(port);
    ASSERT_TRUE(
        rf.Send(rfRequest("<request op='rf' file='hard.txt' user='ann'/>", "new", "close")));
    EXPECT_EQ(Status(rf.Reply()), "HTTP/1.0 200 OK");
    EXPECT_EQ(ReadText(dir / "hard.txt"), "new");
    EXPECT_EQ(ReadText(dir / "keys.kpf"), "every user's keys");
}

// A name checked as a plain file and then opened by name: a link swapped in between was
// followed, and RP handed out a kept file's bytes while WP, RF and SF read and wrote it. A thread
// swaps the name between a plain file and a link to a kept file while the client asks.
TEST_F(FileTransfers, ALinkSwappedInIsNeverFollowed) {
    const std::string keys = "every user's keys";
    WriteText(dir / "keys.kpf", keys);
    WriteText(dir / "x.txt", "plain");
    // Stopped and joined however the test ends.
    struct Swapper {
        std::atomic<bool> stop{false};
        std::thread thread;
        ~Swapper() {
            stop.store(true);
            thread.join();
        }
    } swapper;
    swapper.thread = std::thread([&] {
        std::error_code ignored;
        while (!swapper.stop.load()) {
            fs::create_symlink(dir / "keys.kpf", dir / "swap.lnk", ignored);
            fs::rename(dir / "swap.lnk", dir / "x.txt", ignored);
            WriteText(dir / "swap.tmp", "plain");
            fs::rename(dir / "swap.tmp", dir / "x.txt", ignored);
        }
    });
    const std::string home = std::to_string(nodes["Home"]);
    Connection book(port);
    ASSERT_TRUE(book.Send(Kiv("OB", {"<request op='ob' book='demo' user='ann' id='s'/>"})));
    ASSERT_EQ(Body(book.Reply()), "<obr err='0' ok='1'/>");
    for (int32_t round = 0; round < 300; ++round) {
        ASSERT_TRUE(book.Send(
            Kiv("RP", {"<request op='rp' loc='" + home + "' part='1' name='x.txt' id='s'/>"})));
        const std::string read = Body(book.Reply());
        ASSERT_EQ(read.find("keys"), std::string::npos) << "round " << round;
        ASSERT_TRUE(book.Send(Kiv(
            "WP", {"<request op='wp' loc='" + home + "' part='1' type='49' name='x.txt' id='s'/>",
                   "written"})));
        ASSERT_NE(Body(book.Reply()), "");
        if (round % 10 != 0) continue;
        Connection sf(port);
        ASSERT_TRUE(sf.Send(Kiv("SF", {"<request op='sf' file='x.txt' user='ann'/>"})));
        ASSERT_EQ(sf.Reply().find("keys"), std::string::npos) << "round " << round;
        Connection rf(port);
        ASSERT_TRUE(
            rf.Send(rfRequest("<request op='rf' file='x.txt' user='ann'/>", "planted", "close")));
        ASSERT_NE(rf.Reply(), "");
        ASSERT_EQ(ReadText(dir / "keys.kpf"), keys) << "round " << round;
    }
    EXPECT_EQ(ReadText(dir / "keys.kpf"), keys);
}

TEST_F(FileTransfers, RefusedRequests) {
    WriteText(dir / "a.txt", "aaa");
    WriteText(dir / "b.txt", "bbb");
    const struct {
        const char* name;
        std::vector<std::string> requests;  // all but the last answered "200 OK"
        const char* status;
    } cases[] = {
        {"SF without file",
         {Kiv("SF", {"<request user='ann'/>"})},
         "400 Bad Request - Missing File Name"},
        {"SF without user",
         {Kiv("SF", {"<request file='a.txt'/>"})},
         "400 Bad Request - Missing User Name"},
        {"SF of another file while one goes",
         {Kiv("SF", {"<request file='big.bin' user='ann'/>"}),
          Kiv("SF", {"<request file='a.txt' user='ann'/>"})},
         "400 Bad Request - Incorrect File Name"},
        {"SF by another user",
         {Kiv("SF", {"<request file='big.bin' user='ann'/>"}),
          Kiv("SF", {"<request file='big.bin' user='bob'/>"})},
         "400 Bad Request - Incorrect User Na.me"},
        {"SF after a book opened by another user",
         {Kiv("OB", {"<request book='demo' user='ann' id='1'/>"}),
          Kiv("SF", {"<request file='a.txt' user='bob'/>"})},
         "400 Bad Request - Incorrect User Na.me"},
        {"RF by another user",
         {rfRequest("<request file='c.txt' user='ann'/>", "x"),
          rfRequest("<request file='c.txt' user='bob'/>", "y")},
         "400 Bad Request - Incorrect User Name"},
        {"RF of a block that is no request",
         {rfRequest("<req file='c.txt' user='ann'/>", "x")},
         "400 Bad Request - Missing Command Element"},
        {"RF whose first '>' has no zero byte after it",
         {rfBody("<request file='c.txt' user='ann'/>data")},
         "400 Bad Request - Missing Command Element"},
        // Used to write -1 bytes.
        {"RF whose body ends at its '>'",
         {rfBody("<request file='c.txt' user='ann'/>")},
         "400 Bad Request - Missing Command Element"},
        {"RF with an element of 1,024 characters",
         {rfRequest("<request file='c.txt' user='ann' note='" + std::string(982, 'n') + "'/>",
                    "x")},
         "400 Bad Request - Missing Command Element"},
        {"RF of lines",
         {Kiv("RF", {"<request file='c.txt' user='ann'/>"})},
         "400 Bad Request - Missing Command Element"},
        {"RF without a body", {"KIV /RF HTTP/1.0\r\n\r\n"}, "415 Unsupported Media Type"},
    };
    WriteText(dir / "big.bin", bytesOf(100000, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection(port);
        for (size_t i = 0; i + 1 < c.requests.size(); ++i) {
            ASSERT_TRUE(connection.Send(c.requests[i]));
            EXPECT_EQ(Status(connection.Reply()), "HTTP/1.0 200 OK");
        }
        ASSERT_TRUE(connection.Send(c.requests.back()));
        EXPECT_EQ(connection.Reply(), std::string("HTTP/1.0 ") + c.status + "\r\n\r\n");
        EXPECT_TRUE(connection.Closed());
    }
    // The uploads refused after their first block leave no file where there was none.
    EXPECT_FALSE(fs::exists(dir / "c.txt.bak"));
    EXPECT_FALSE(fs::exists(dir / "c.txt"));
}

}  // namespace
