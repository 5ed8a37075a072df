// Manifests and bodies read from and written to a book; failures recorded, logged and never
// shown as a box off the GUI thread or without a display.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/core/args.h"
#include "base/core/syslog.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"
#include "tests/window/topics/topictest.h"

namespace {

using topictest::Lines;
using topictest::LinesOf;
using topictest::TopicTest;

// The log reaches standard error only when the debugger output is asked for before first use.
const bool kTopicDebugOutputOn = setenv("TOLVANE_DEBUG_OUTPUT", "1", 1) == 0;

class TopicReading : public TopicTest {
protected:
    // A node written straight into the book with the manifest's fields.
    TPtr<CRef> Node(const std::vector<std::string>& fields, TPtr<CAtom> body = TPtr<CAtom>()) {
        std::vector<std::string> lines{"[Manifest]"};
        lines.insert(lines.end(), fields.begin(), fields.end());
        TPtr<CManifest> manifest = new CManifest;
        for (const std::string& line : lines) manifest->StrInsert(line.c_str(), atTail);
        TPtr<CRef> ref = new CRef;
        EXPECT_TRUE(book->CreateNode(ref, TPtr<CAtom>(manifest), body, "")) << book->Error();
        return ref;
    }
};

TEST_F(TopicReading, AMissingManifestReadsAsCorrupt) {
    // A book that answers no manifest and no error.
    TPtr<CBook> empty = new CBook("empty");
    empty->SetManifestTemplate(topictest::Template());
    TPtr<CTopic> topic = Maker(empty)->ReadTopic(TPtr<CBook>(), "", new CRef(40));
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->GetText(), CTopic::kCorrupt);
    EXPECT_EQ(topic->GetTitle(), CTopic::kCorrupt);
    EXPECT_EQ(topic->GetName(), CTopic::kCorrupt);
    EXPECT_TRUE(topic->IsVisible());
    EXPECT_FALSE(topic->IsOpen());
}

TEST_F(TopicReading, SortOnNamesTheFieldThatSorts) {
    const struct {
        const char* name;
        std::vector<std::string> fields;
        std::string sort;
    } cases[] = {
        {"no sort field", {"Name=a", "Title=Zebra"}, ""},
        {"by title", {"Name=b", "Title=Yak", "SortOn=Title"}, "Yak"},
        {"by another field", {"Name=c", "Title=Xu", "SortOn=Rank", "Rank=001"}, "001"},
    };
    TPtr<CTopic> parent = Maker();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CTopic> topic = Maker()->ReadTopic(TPtr<CBook>(), "", Node(c.fields));
        ASSERT_TRUE(topic);
        EXPECT_EQ(topic->GetSort(), c.sort);
        parent->InsertChild(TPtr<CTree>(topic), atSorted);
    }
    // "001" sorts before the titles of the other two.
    std::vector<std::string> order;
    for (TPtr<CItem> child = parent->GetHeadItem(); child; child = child->NextSibItem())
        order.push_back(static_cast<CTopic*>(child.Ptr())->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(TopicReading, BodiesComeFromEitherFolderAndGoBackWhereTheyCameFrom) {
    tltest::ScratchDir shared;
    system->BookPath(shared.Path().c_str());
    tltest::WriteText(dir / "OWN.TXT", "own one\nown two\n");
    tltest::WriteText(shared / "SHARED.TXT", "shared one\n");
    const struct {
        const char* name;
        const char* source;
        std::vector<std::string> lines;
        std::string file;
    } cases[] = {
        {"the book's folder", "own.txt", {"own one", "own two"}, dir / "OWN.TXT"},
        {"the process-wide folder", "  ./shared.txt", {"shared one"}, shared / "SHARED.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CTopic> topic = Maker()->ReadTopic(
            TPtr<CBook>(), "", Node({"Name=n", std::string("Source=") + c.source}, Lines({})));
        ASSERT_TRUE(topic);
        ASSERT_TRUE(topic->ReadTopicRaw(TPtr<CBook>()));
        EXPECT_EQ(LinesOf(topic->GetBody(false)), c.lines);
        const std::string name = topic->GetBodyName();
        ASSERT_TRUE(topic->WriteBody(TPtr<CBook>(), name.c_str(), Lines({"edited"})));
        EXPECT_EQ(tltest::ReadText(c.file).substr(0, 6), "edited");
        ASSERT_TRUE(topic->ReadTopicRaw(TPtr<CBook>()));
        EXPECT_EQ(LinesOf(topic->GetBody(false)), std::vector<std::string>{"edited"});
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "SHARED.TXT"));
}

// A body kept in the process-wide book folder was saved in place, emptied and written line by
// line without a sync: a kill during the save left a part of the new text, or none. It is saved
// whole, under a fresh name beside it, synced, and moved over the old file: a writer killed at
// each call of the save leaves the old text whole or the new one, and one whose call fails
// answers false and leaves the old text, with no fresh file beside it.
TEST_F(TopicReading, ABodyInTheProcessWideFolderIsSavedWhole) {
    namespace fs = std::filesystem;
    tltest::ScratchDir shared;
    system->BookPath(shared.Path().c_str());
    const std::string file = shared / "SHARED.TXT";
    tltest::WriteText(file, "first\n");
    std::vector<std::string> oldLines;
    std::vector<std::string> newLines;
    for (int i = 0; i < 40; ++i) {
        oldLines.push_back("old line " + std::to_string(i));
        newLines.push_back("the new line " + std::to_string(i));
    }
    TPtr<CTopic> topic =
        Maker()->ReadTopic(TPtr<CBook>(), "", Node({"Name=n", "Source=shared.txt"}, Lines({})));
    ASSERT_TRUE(topic);
    const std::string name = topic->GetBodyName();
    const auto save = [&] {
        return topic->WriteBody(TPtr<CBook>(), name.c_str(), Lines(newLines));
    };
    const auto others = [&] {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(shared.Path())) {
            if (entry.path() != file) left.push_back(entry.path().filename().string());
        }
        return left;
    };
    ASSERT_TRUE(topic->WriteBody(TPtr<CBook>(), name.c_str(), Lines(oldLines)));
    const std::string oldText = tltest::ReadText(file);
    ASSERT_TRUE(save());
    const std::string newText = tltest::ReadText(file);
    ASSERT_NE(oldText, newText);
    struct Count {
        uint32_t writes = 0;
        uint32_t syncs = 0;
        uint32_t folderSyncs = 0;
        uint32_t renames = 0;
    } count;
    {
        tltest::WriteText(file, oldText);
        tltest::SyscallFault<&os::Syscalls::write> writes;
        tltest::SyscallFault<&os::Syscalls::fdatasync> syncs;
        tltest::SyscallFault<&os::Syscalls::fsync> folderSyncs;
        tltest::SyscallFault<&os::Syscalls::renameat2> renames;
        ASSERT_TRUE(save());
        count = {writes.Calls(), syncs.Calls(), folderSyncs.Calls(), renames.Calls()};
    }
    ASSERT_GT(count.writes, 0u);
    ASSERT_GT(count.syncs + count.folderSyncs, 0u);
    ASSERT_GT(count.renames, 0u);
    const auto at = [&](auto fault, uint32_t calls, const char* call) {
        for (uint32_t nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE(std::string(call) + " " + std::to_string(nth));
            tltest::WriteText(file, oldText);
            const int code = tltest::RunInChild([&] {
                typename decltype(fault)::type kill;
                kill.Exit(nth, 9);
                return save() ? 0 : 2;
            });
            EXPECT_EQ(code, 9);
            const std::string text = tltest::ReadText(file);
            EXPECT_TRUE(text == oldText || text == newText) << text.size() << " bytes";
            for (const std::string& left : others()) fs::remove(shared / left);

            tltest::WriteText(file, oldText);
            bool saved = false;
            {
                typename decltype(fault)::type failing;
                failing.Fail(nth, EIO);
                saved = save();
            }
            // A failed sync of the folder comes after the move: the new text stands.
            if (!saved && tltest::ReadText(file) == newText) {
                EXPECT_EQ(topic->Error(), errFileFlush);
            } else {
                EXPECT_TRUE(tltest::ReadText(file) == (saved ? newText : oldText));
                EXPECT_EQ(topic->Error() != 0, !saved);
            }
            EXPECT_EQ(others(), std::vector<std::string>{});
        }
    };
    at(std::type_identity<tltest::SyscallFault<&os::Syscalls::write>>(), count.writes, "write");
    at(std::type_identity<tltest::SyscallFault<&os::Syscalls::fdatasync>>(), count.syncs,
       "fdatasync");
    at(std::type_identity<tltest::SyscallFault<&os::Syscalls::fsync>>(), count.folderSyncs,
       "fsync");
    at(std::type_identity<tltest::SyscallFault<&os::Syscalls::renameat2>>(), count.renames,
       "rename");
}

// The new file keeps the permissions of the one it replaces: a private body stays private.
TEST_F(TopicReading, ABodySavedWholeKeepsItsFilesPermissions) {
    namespace fs = std::filesystem;
    tltest::ScratchDir shared;
    system->BookPath(shared.Path().c_str());
    const fs::path file = shared / "PRIVATE.TXT";
    tltest::WriteText(file, "first\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    TPtr<CTopic> topic =
        Maker()->ReadTopic(TPtr<CBook>(), "", Node({"Name=n", "Source=private.txt"}, Lines({})));
    ASSERT_TRUE(topic);
    ASSERT_TRUE(topic->WriteBody(TPtr<CBook>(), topic->GetBodyName().c_str(), Lines({"second"})));
    EXPECT_EQ(tltest::ReadText(file).substr(0, 6), "second");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(TopicReading, ABodyNameMustBeAPlainFileName) {
    tltest::ScratchDir outside;
    std::filesystem::create_directories(dir / "A");
    tltest::WriteText(outside / "X", "secret\n");
    for (const char* source : {"a/../../x", "x/..", "a\\b"}) {
        SCOPED_TRACE(source);
        TPtr<CTopic> topic = Maker()->ReadTopic(
            TPtr<CBook>(), "", Node({"Name=n", std::string("Source=") + source}, Lines({"kept"})));
        ASSERT_TRUE(topic);
        EXPECT_FALSE(topic->ReadBody(TPtr<CBook>(), topic->GetBodyName().c_str()));
        EXPECT_FALSE(
            topic->WriteBody(TPtr<CBook>(), topic->GetBodyName().c_str(), Lines({"overwritten"})));
        EXPECT_EQ(topic->Error(), 0u);
    }
    EXPECT_EQ(tltest::ReadText(outside / "X"), "secret\n");
    // A body without a file of its own is part of the node.
    TPtr<CTopic> plain =
        Maker()->ReadTopic(TPtr<CBook>(), "", Node({"Name=p"}, Lines({"in the book"})));
    ASSERT_TRUE(plain->ReadTopicRaw(TPtr<CBook>()));
    EXPECT_EQ(LinesOf(plain->GetBody(false)), std::vector<std::string>{"in the book"});
}

// A topic whose Source named its book's own file saved its text over the book, through the store,
// and answered true: every node was gone and the book opened no more. Another book went the same
// way, in the book's folder or, written by the topic itself, in the process-wide book folder.
// Such a body is never written: error 2322, and every file stays as it was. Only the book's own
// file is refused for reading too. (Sources are upper-cased: the books here are named so.)
TEST_F(TopicReading, ABodyNeverTakesTheNameOfABook) {
    tltest::ScratchDir shared;
    system->BookPath(shared.Path().c_str());
    TPtr<CLocalBook> upper = MakeBook(dir / "NOTES.TOV");
    ASSERT_TRUE(MakeBook(dir / "OTHER.TOV")->Close());
    ASSERT_TRUE(MakeBook(shared / "SHARED.TOV")->Close());
    const auto folders = [&] {
        return std::make_pair(booktest::FolderEntries(dir.Path()),
                              booktest::FolderEntries(shared.Path()));
    };
    for (const char* source : {"notes.tov", "other.tov", "shared.tov"}) {
        SCOPED_TRACE(source);
        TPtr<CManifest> manifest = new CManifest;
        for (const std::string& line :
             std::vector<std::string>{"[Manifest]", "Name=n", std::string("Source=") + source})
            manifest->StrInsert(line.c_str(), atTail);
        TPtr<CRef> ref = new CRef;
        ASSERT_TRUE(upper->CreateNode(ref, TPtr<CAtom>(manifest), Lines({"in the book"}), ""));
        TPtr<CTopic> topic = Maker(upper)->ReadTopic(TPtr<CBook>(), "", ref);
        ASSERT_TRUE(topic);
        const std::string name = topic->GetBodyName();
        const auto before = folders();
        EXPECT_FALSE(topic->WriteBody(TPtr<CBook>(), name.c_str(), Lines({"overwritten"})));
        EXPECT_EQ(topic->Error(), errBookPartName);
        topic->ReadBody(TPtr<CBook>(), name.c_str());
        EXPECT_EQ(topic->Error() == errBookPartName, name == "NOTES.TOV");
        EXPECT_EQ(folders(), before);
    }
    ASSERT_TRUE(upper->Close());
    for (const std::string& book : {dir / "NOTES.TOV", dir / "OTHER.TOV", shared / "SHARED.TOV"})
        EXPECT_TRUE(booktest::OpenBook(book)) << book;
}

// Topic bodies the last release kept under their Source upper-cased, as "CHANGES.LOG",
// "TRAVEL-JOURNAL", "NOTES.BAK" or "A.TOV", opened with "Error 2322 encountered while reading
// content" and could not be saved, in the book's folder as in the process-wide book folder.
// They are read and saved as then.
TEST_F(TopicReading, BodiesTheLastReleaseKeptUnderAnyNameAreReadAndSaved) {
    namespace fs = std::filesystem;
    booktest::ScratchDir folder;
    booktest::CopyOldNamesBook(folder.Path());
    tltest::ScratchDir shared;
    system->BookPath(shared.Path().c_str());
    for (const char* name : {"NOTES.BAK", "A.TOV"}) {
        fs::copy_file(folder / name, shared / name);
        fs::remove(folder / name);
    }
    TPtr<CLocalBook> old = booktest::OpenBook(folder / "old.tov");
    ASSERT_TRUE(old);
    old->SetManifestTemplate(topictest::Template());
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"CHANGES.LOG", folder / "CHANGES.LOG"},
        {"TRAVEL-JOURNAL", folder / "TRAVEL-JOURNAL"},
        {"NOTES.BAK", shared / "NOTES.BAK"},
        {"A.TOV", shared / "A.TOV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CTopic> topic = Named(c.name, TPtr<CBook>(old));
        ASSERT_TRUE(topic);
        ASSERT_TRUE(topic->ReadTopicRaw(TPtr<CBook>()));
        EXPECT_EQ(topic->Error(), 0u);
        EXPECT_EQ(LinesOf(topic->GetBody(false)),
                  std::vector<std::string>{std::string("text of ") + c.name});
        EXPECT_TRUE(topic->WriteBody(TPtr<CBook>(), c.name, Lines({"saved"})));
        EXPECT_EQ(topic->Error(), 0u);
        EXPECT_EQ(tltest::ReadText(c.file), "saved\r\n");
    }
    ASSERT_TRUE(old->Close());
}

// A body file that is a hard link or a symbolic link to a file of its folder was read by earlier
// releases and then refused with 2322 and no log line; in the process-wide book folder a link was
// followed wherever it led. Both folders read such a body, and the book's folder saves it as the
// store writes part files, giving the name a file of its own. A link that leads out of its folder
// is refused, read or saved, with 2322 and a line in the log.
TEST_F(TopicReading, BodyFilesAreReadThroughLinksThatEndInTheirFolder) {
    namespace fs = std::filesystem;
    booktest::LoggedLines log;
    tltest::ScratchDir shared;
    tltest::ScratchDir outside;
    system->BookPath(shared.Path().c_str());
    tltest::WriteText(outside / "SECRET.TXT", "secret\n");
    for (const std::string& folder : {dir.Path(), shared.Path()}) {
        tltest::WriteText(folder + "/KEYS.TXT", "keys\n");
        const std::string prefix = folder == dir.Path() ? "/" : "/SHARED-";
        fs::create_hard_link(folder + "/KEYS.TXT", folder + prefix + "HARD.TXT");
        fs::create_symlink("KEYS.TXT", folder + prefix + "SOFT.TXT");
        fs::create_symlink(outside / "SECRET.TXT", folder + prefix + "OUT.TXT");
    }
    const struct {
        const char* source;
        bool inBook;
        bool refused;
    } cases[] = {
        {"hard.txt", true, false},         {"soft.txt", true, false},
        {"out.txt", true, true},           {"shared-hard.txt", false, false},
        {"shared-soft.txt", false, false}, {"shared-out.txt", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        TPtr<CTopic> topic = Maker()->ReadTopic(
            TPtr<CBook>(), "", Node({"Name=n", std::string("Source=") + c.source}, Lines({})));
        ASSERT_TRUE(topic);
        const std::string name = topic->GetBodyName();
        topic->ReadBody(TPtr<CBook>(), name.c_str());
        EXPECT_EQ(topic->Error(), c.refused ? errBookPartName : 0u);
        EXPECT_EQ(LinesOf(topic->GetBody(false)),
                  c.refused ? std::vector<std::string>{} : std::vector<std::string>{"keys"});
        if (c.refused) {
            EXPECT_FALSE(topic->WriteBody(TPtr<CBook>(), name.c_str(), Lines({"saved"})));
            EXPECT_EQ(topic->Error(), errBookPartName);
            EXPECT_TRUE(log.Holds(name, "a symbolic link that leads out of its folder"))
                << log.Text();
            continue;
        }
        if (!c.inBook) continue;
        EXPECT_TRUE(topic->WriteBody(TPtr<CBook>(), name.c_str(), Lines({"saved"})));
        EXPECT_FALSE(fs::is_symlink(dir / name));
        EXPECT_EQ(tltest::ReadText(dir / name), "saved\r\n");
        EXPECT_EQ(tltest::ReadText(dir / "KEYS.TXT"), "keys\n");
    }
    EXPECT_EQ(tltest::ReadText(outside / "SECRET.TXT"), "secret\n");
}

TEST_F(TopicReading, AFailingBookIsRecordedAndLoggedWithoutABox) {
    ASSERT_TRUE(kTopicDebugOutputOn);
    const char* argv[] = {"test", "-D"};
    CArgs::NewArgs(2, const_cast<char**>(argv));
    SysLog log;
    TPtr<CRef> ref = Node({"Name=n", "Title=t"});
    TPtr<CTopic> topic = Maker();
    QueueSentinel();
    ::testing::internal::CaptureStderr();
    {
        tltest::SyscallFault<&os::Syscalls::pread> disk;
        disk.FailFrom(1, EIO);
        tltest::SyscallFault<&os::Syscalls::read> stream;
        stream.FailFrom(1, EIO);
        EXPECT_FALSE(topic->ReadTopic(TPtr<CBook>(), "", ref));
    }
    const std::string output = ::testing::internal::GetCapturedStderr();
    CArgs::NewArgs(0, nullptr);
    const uint32_t code = topic->Error();
    EXPECT_NE(code, 0u);
    EXPECT_EQ(topic->Error(), 0u);
    const std::string manifestLine =
        "Error " + std::to_string(code) + " encountered while reading the manifest";
    const std::string topicLine =
        "Error " + std::to_string(code) + " encountered while reading a topic";
    EXPECT_NE(output.find(manifestLine), std::string::npos) << output;
    EXPECT_NE(output.find(topicLine), std::string::npos) << output;
    EXPECT_EQ(output.find("Reading manifest"), std::string::npos) << output;
    EXPECT_FALSE(SentinelTaken());
}

TEST_F(TopicReading, AccessorsWorkOnTheCachedManifest) {
    TPtr<CTopic> topic = new CTopic(nullptr, "Tree text", "", new CRef, "");
    EXPECT_EQ(topic->GetTitle(), "Tree text");
    EXPECT_EQ(topic->GetName(), "");
    EXPECT_EQ(topic->SourceType("open"), "book");
    EXPECT_FALSE(topic->SetTitle("New"));
    EXPECT_EQ(topic->GetText(), "New");
    topic->NewManifest(book, "Title", "", "$notes.txt");
    EXPECT_EQ(topic->GetName().size(), 32u);
    EXPECT_EQ(topic->GetTitle(), "Title");
    EXPECT_EQ(topic->GetBodyName(), "NOTES.TXT");
    EXPECT_TRUE(topic->SetFormA("Form1"));
    EXPECT_EQ(topic->GetFormA(), "Form1");
    topic->SetBody(TPtr<CAtom>());
    EXPECT_TRUE(topic->GetBody(false)->IsEmpty());
    // The note is "Note" alone.
    EXPECT_TRUE(topic->GetManifest()->PutManifestField("Notes", "plural"));
    EXPECT_EQ(topic->GetNote(), "");
    // As long as a manifest line can hold.
    const std::string longNote(1010, 'n');
    EXPECT_TRUE(topic->GetManifest()->PutManifestField("Note", longNote.c_str()));
    EXPECT_EQ(topic->GetNote(), longNote);
}

// Topics read inside one read of the book share the manifest the book keeps; a change made
// through one topic, by each way a topic changes its manifest, reaches neither the book's kept
// manifest nor another topic, and the book's own copy stays as written until it is written.
TEST_F(TopicReading, AChangeThroughOneTopicReachesNoOtherReader) {
    TPtr<CRef> ref = Node({"Name=shared", "Title=Before", "Form=F0", "Note=n0"});
    const struct {
        const char* change;
        std::function<void(CTopic&)> make;
        std::function<std::string(CTopic&)> read;
        std::string before;
    } cases[] = {
        {"title", [](CTopic& t) { t.SetTitle("After"); }, [](CTopic& t) { return t.GetTitle(); },
         "Before"},
        {"form", [](CTopic& t) { t.SetFormA("F1"); }, [](CTopic& t) { return t.GetFormA(); }, "F0"},
        {"manifest handed out", [](CTopic& t) { t.GetManifest()->PutManifestField("Note", "n1"); },
         [](CTopic& t) { return t.GetNote(); }, "n0"},
    };
    CBookReading reading{TPtr<CBook>(book)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TPtr<CTopic> changed = Maker()->ReadTopic(TPtr<CBook>(), "", ref);
        TPtr<CTopic> other = Maker()->ReadTopic(TPtr<CBook>(), "", ref);
        ASSERT_TRUE(changed && other);
        c.make(*changed);
        EXPECT_NE(c.read(*changed), c.before);
        EXPECT_EQ(c.read(*other), c.before);
        EXPECT_EQ(c.read(*Maker()->ReadTopic(TPtr<CBook>(), "", ref)), c.before);
        TPtr<CAtom> kept = book->ReadSharedManifest(ref);
        ASSERT_TRUE(kept && kept->Isa(iManifest));
        EXPECT_EQ(static_cast<CManifest*>(kept.Ptr())->FieldText("Title"), "Before");
        EXPECT_EQ(static_cast<CManifest*>(kept.Ptr())->FieldText("Form"), "F0");
        EXPECT_EQ(static_cast<CManifest*>(kept.Ptr())->FieldText("Note"), "n0");
    }
    // Written, the change is what every reader then sees.
    TPtr<CTopic> written = Maker()->ReadTopic(TPtr<CBook>(), "", ref);
    written->SetTitle("Written");
    ASSERT_TRUE(written->WriteManifest(TPtr<CBook>()));
    EXPECT_EQ(Maker()->ReadTopic(TPtr<CBook>(), "", ref)->GetTitle(), "Written");
}

// The manifest's writing-free reader finds what the cursor's lookup finds, frozen or not.
TEST_F(TopicReading, FieldViewFindsWhatTheCursorFinds) {
    TPtr<CManifest> manifest = new CManifest;
    for (const char* line :
         {"Title=outside", "[Other]", "Title=other", "[ Manifest ]", "Title=not this section",
          "[manifest]", "  title =  spaced  ", "Title=second", "Empty=", "NoSeparator",
          "[Manifest]", "Name=in a second section", "[Last]", "Name=last"})
        manifest->StrInsert(line, atTail);
    // Frozen, it answers from its index alike; a setter forgets the index.
    TPtr<CManifest> frozen = new CManifest(manifest);
    frozen->Freeze();
    for (const char* name : {"Title", "TITLE", "Empty", "NoSeparator", "Name", "Missing", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(manifest->FieldText(name), manifest->GetManifestField(name));
        EXPECT_EQ(frozen->FieldText(name), manifest->GetManifestField(name));
    }
    EXPECT_EQ(manifest->FieldText("Title"), "spaced");
    EXPECT_EQ(manifest->FieldText("Name"), "");
    ASSERT_TRUE(frozen->PutManifestField("Title", "changed"));
    EXPECT_EQ(frozen->FieldText("Title"), "changed");
}

}  // namespace
