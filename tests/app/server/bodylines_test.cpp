// What the server keeps of bodies and replies in place of line lists: a part written from its
// request's body writes what the list it stands for writes, and the few lines of a manifest that
// its rights stand on answer those rights as the whole manifest does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/server/bodylines.h"
#include "base/core/factory.h"
#include "base/core/file.h"
#include "base/core/strings.h"
#include "tests/support/scratch.h"

namespace {

using Lines = std::vector<std::string>;

class BodyLines : public ::testing::Test {
protected:
    // The factory exists for the length of one test. Objects local to a test body are released
    // before TearDown deletes it, since gtest calls TearDown after the body returns.
    void SetUp() override { CFactory::CreateInstance(); }
    void TearDown() override { CFactory::DeleteInstance(); }

    std::string path(const std::string& name) const { return dir / name; }
    // The counted form the book writes, in a file of its own.
    std::string counted(CAtom& part, const std::string& name, bool& written) {
        // Each name is a separate file in dir, so the two forms under comparison don't overwrite
        // each other. The file is closed before it is read back, and the result of WriteFile goes
        // out through written because the return value is the text.
        TPtr<CFile> file = new CFile(path(name).c_str());
        EXPECT_TRUE(file->OpenOutput());
        written = part.WriteFile(file, true);
        file->Close();
        return tltest::ReadText(path(name));
    }

    tltest::ScratchDir dir;
};

// The list the server used to make: the body's lines after its first (the request element), XML
// text decoded when asked.
TPtr<CStrList> oldList(const std::string& body, bool xmlText) {
    TPtr<CStrList> lines = new CStrList;
    lines->BlockTo(new CBlock(body.data(), uint32_t(body.size())));
    TPtr<CStrList> part = new CStrList;
    // StrItem counts from 1, so starting at 2 leaves out the request element. A body of just that
    // element gives an empty list.
    for (int32_t i = 2; i <= lines->Number(); ++i) {
        const std::string line = lines->StrItem(i);
        part->StrInsert((xmlText ? DecodedXML(line) : line).c_str(), atTail);
    }
    return part;
}

// Each case takes the same bytes two ways, through oldList and through aBodyPart, and compares
// size, counted form and saved form. The list is the reference, so no expected text is written
// out.
TEST_F(BodyLines, APartFromTheBodyWritesWhatItsListWrites) {
    const struct {
        const char* name;
        // The first case passes its length because a NUL byte inside the literal would otherwise
        // end the string early. The 28 bytes are 10 for the element, 2 for its CR LF and 16 for
        // the rest, so a change to the literal needs a new count.
        std::string body;
        bool xmlText;
    } cases[] = {
        {"line ends of every kind", std::string("<request/>\r\nab\n\rc\r\rd\0e\n\n\nf\n\n", 28),
         false},
        {"a line longer than a list line", "<request/>\n" + std::string(2500, 'L') + "\nz", false},
        {"no lines", "<request/>", false},
        {"only empty lines", "<request/>\n\n\n", false},
        {"XML text", "<request/>\n&lt;b&gt; &amp; &#233;\nplain &#0;cut", true},
        {"many empty lines kept by the last", "<request/>" + std::string(100000, '\n') + "x",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The added NUL is counted in the size, and both sides get it, so they split identical
        // bytes.
        const std::string body = c.body + std::string(1, '\0');
        TPtr<CStrList> old = oldList(body, c.xmlText);
        aBodyLines lines;
        ASSERT_TRUE(lines.Of(new CBlock(body.data(), uint32_t(body.size()))));
        // Reading one line moves past the request element. Offset() then tells where the part's
        // lines start, and the count passed on is one less because that element is not part of
        // them.
        aBlockLines first(lines.Bytes());
        std::string_view element;
        ASSERT_TRUE(first.Next(element));
        TPtr<aBodyPart> part = new aBodyPart(lines.Block(), lines.Bytes(),
                                             {first.Offset(), lines.Count() - 1}, c.xmlText);
        EXPECT_EQ(part->BookSize(), old->BookSize());
        bool oldWritten = false;
        bool written = false;
        // The calls to counted set both flags, so the flags can be checked only after this
        // comparison.
        EXPECT_EQ(counted(*part, "new", written), counted(*old, "old", oldWritten));
        EXPECT_TRUE(written && oldWritten);
        ASSERT_TRUE(old->Save(path("old.txt").c_str()));
        ASSERT_TRUE(part->Save(path("new.txt").c_str()));
        EXPECT_EQ(tltest::ReadText(path("new.txt")), tltest::ReadText(path("old.txt")));
    }
}

// A decoded line end would not read back as one line: refused as the list refuses it, a saved
// file left as it was.
TEST_F(BodyLines, APartWithALineThatWouldComeApartIsRefused) {
    // The body has four lines as sent, so the part gets three. The reference &#13; becomes a
    // carriage return only on decoding, which is why the part is built with true as its last
    // argument.
    const std::string body = "<request/>\nfine\nbroken&#13;here\nafter";
    aBodyLines lines;
    ASSERT_TRUE(lines.Of(new CBlock(body.data(), uint32_t(body.size()))));
    aBlockLines first(lines.Bytes());
    std::string_view element;
    ASSERT_TRUE(first.Next(element));
    TPtr<aBodyPart> part =
        new aBodyPart(lines.Block(), lines.Bytes(), {first.Offset(), lines.Count() - 1}, true);
    bool written = true;
    counted(*part, "counted", written);
    EXPECT_FALSE(written);
    EXPECT_EQ(part->Error(), errRecordLineEnd);
    // Existing content makes the difference visible between a refused save and one that has
    // already emptied or partly rewritten the file.
    tltest::WriteText(path("kept.txt"), "old\r\n");
    EXPECT_FALSE(part->Save(path("kept.txt").c_str()));
    EXPECT_EQ(part->Error(), errRecordLineEnd);
    EXPECT_EQ(tltest::ReadText(path("kept.txt")), "old\r\n");
}

// The manifest's fields and rights as the whole manifest gives them, wherever its lines stand.
TEST_F(BodyLines, TheFieldsOfAManifestAnswerAsTheWholeManifest) {
    const Lines filler(20000, "Note=more");
    // The first list is taken by value because it is extended in place and returned: before, then
    // the 20,000 filler lines, then after.
    const auto with = [&](Lines before, const Lines& after) {
        before.insert(before.end(), filler.begin(), filler.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    const struct {
        const char* name;
        Lines manifest;
    } cases[] = {
        {"keys after many lines", with({"[Manifest]", "Name=a"}, {"ReadKeys=|staff"})},
        {"the first line of a name counts",
         with({"[Manifest]", "ReadKeys=|boss", " readkeys = |staff"}, {"ReadKeys=|public"})},
        {"keys of another section", with({"[Other]", "ReadKeys=|boss", "[manifest]"},
                                         {"EditKeys=|staff", "[More]", "ReadKeys=|public"})},
        {"a header that opens no section", with({" [Manifest]", "ReadKeys=|boss"}, {})},
        {"a second section of the name",
         with({"[Manifest]", "Source=*a.txt"}, {"[Manifest]", "ReadKeys=|boss", "Form=b.xul"})},
        {"no section at all", with({"ReadKeys=|boss"}, {})},
    };
    // These are the same five names that picked is built with below; the two lists must change
    // together.
    const char* fields[] = {"EditKeys", "ReadKeys", "Name", "Source", "Form"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CManifest> whole = new CManifest;
        for (const std::string& line : c.manifest) whole->StrInsert(line.c_str(), atTail);
        ASSERT_TRUE(whole->Save(path("manifest").c_str()));
        TPtr<aManifestFields> picked =
            new aManifestFields({"EditKeys", "ReadKeys", "Name", "Source", "Form"});
        ASSERT_TRUE(picked->Load(path("manifest").c_str()));
        // One section line and the five requested fields make six lines at most, so none of the
        // 20,000 filler lines may be kept.
        EXPECT_LT(picked->Manifest().Number(), 7);
        for (const char* field : fields)
            EXPECT_EQ(picked->Manifest().GetManifestField(field), whole->GetManifestField(field))
                << field;
        // The rights expected are whatever the whole manifest answers, including for a caller with
        // no keys.
        for (const char* keys : {"|staff", "|public", "|boss", ""}) {
            EXPECT_EQ(picked->Manifest().CanRead(keys), whole->CanRead(keys)) << keys;
            EXPECT_EQ(picked->Manifest().CanEdit(keys), whole->CanEdit(keys)) << keys;
        }
    }
}

TEST_F(BodyLines, AReplyTextStopsAtItsBound) {
    // The second argument adds line ends. "head" takes 4 bytes and two line ends bring it to 6;
    // "abcdef" with two more would make 14, over 12, and leaves the text unchanged. "abcd" with
    // one makes 11, so "xy" would reach 13 and is refused. Cut(5) takes off the last 5 bytes, back
    // to 6, and "xy" then fits at 8.
    aReplyText text(12);
    EXPECT_TRUE(text.Add("head"));
    EXPECT_TRUE(text.Add("", 2));
    EXPECT_FALSE(text.Add("abcdef", 2));
    EXPECT_TRUE(text.Add("abcd", 1));
    EXPECT_FALSE(text.Add("xy"));
    text.Cut(5);
    EXPECT_TRUE(text.Add("xy"));
    // Taking the block empties the text, as the last check shows. The bytes are copied into a
    // string while the block is locked, with the size given explicitly.
    TPtr<CBlock> block = text.Block();
    EXPECT_EQ(std::string(block->Lock(), block->GetSize()), "head\n\nxy");
    block->Unlock();
    EXPECT_TRUE(text.Empty());
}

}  // namespace
