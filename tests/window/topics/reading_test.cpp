// Manifests and bodies read from and written to a book; failures recorded, logged and never
// shown as a box off the GUI thread or without a display.
#include <stdlib.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/core/args.h"
#include "base/core/syslog.h"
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
    // As long as a manifest line can hold.
    const std::string longNote(1010, 'n');
    EXPECT_TRUE(topic->GetManifest()->PutManifestField("Note", longNote.c_str()));
    EXPECT_EQ(topic->GetNote(), longNote);
}

}  // namespace
