/*
 * Exercises text nodes: how they store, cut, edit and split their characters, and which code the
 * document records when a call is refused. Edits and Splits are table-driven; both start from a
 * fresh "abc" and compare the call's answer, the recorded code and the text left behind. The other
 * tests take long, empty, read-only and block-built nodes, and a listener on root that collects
 * the mutation events sent by a text below element a. The document, the elements and code() come
 * from DomFixture, which gtest builds anew for each test.
 */
#include "tests/support/domtest.h"

namespace {

using CharacterData = DomFixture;

TEST_F(CharacterData, NoFixedBufferLimitsAText) {
    for (const size_t n : {1022u, 1023u, 5000u}) {
        const std::string text(n, 'x');
        TPtr<CText> node = doc->CreateTextNode(text.c_str());
        // Comparing with an engaged optional makes a node without data fail here instead of being
        // dereferenced.
        EXPECT_EQ(node->Data(), std::optional<std::string>(text)) << n;
    }
    TPtr<CText> node = doc->CreateTextNode(std::string(3000, 'y').c_str());
    EXPECT_EQ(node->SubstringData(0, 1024)->size(), 1024u);
    EXPECT_EQ(node->SubstringData(0, 2999)->size(), 2999u);
    // A count beyond the end is cut to what is left and is no error: 3000 characters less the
    // offset 10 give 2990.
    EXPECT_EQ(node->SubstringData(10, 100000)->size(), 2990u);
    EXPECT_EQ(code(), 0u);
}

// The edits of one three-letter text: the call, the code, and the text afterwards.
struct EditCase {
    const char* name;
    std::function<bool(CCharacterData&)> edit;
    uint32_t code;
    const char* text;
};

// gtest finds this by argument-dependent lookup and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds just the parameter, because DomFixture already brings the
// ::testing::Test base that TEST_P needs.
class Edits : public DomFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Edits, OnAbc) {
    const EditCase& c = GetParam();
    TPtr<CText> node = doc->CreateTextNode("abc");
    // An edit has to answer true exactly when its row expects code 0, so the return value and the
    // recorded code cannot drift apart.
    EXPECT_EQ(c.edit(*node), c.code == 0) << c.name;
    EXPECT_EQ(code(), c.code) << c.name;
    EXPECT_EQ(*node->Data(), c.text) << c.name;
}

// An offset equal to the length, 3, is valid; 4 gives INDEX_SIZE_ERR. Deleting past the end is
// refused, not shortened, unlike a substring. In the overflow row, 1 + 0xFFFFFFFF wraps to 0 in 32
// bits, so a bounds check on that plain sum would let it through. The literal after \xBC is split
// because b and c are hex digits and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, Edits,
    ::testing::Values(
        EditCase{"substring at the end",
                 [](CCharacterData& n) { return n.SubstringData(3, 5) == std::string(); }, 0,
                 "abc"},
        EditCase{"substring past the end",
                 [](CCharacterData& n) { return !!n.SubstringData(4, 1); }, INDEX_SIZE_ERR, "abc"},
        EditCase{"insert at the end", [](CCharacterData& n) { return n.InsertData(3, "d"); }, 0,
                 "abcd"},
        EditCase{"insert inside", [](CCharacterData& n) { return n.InsertData(1, "\xC3\xBC"); }, 0,
                 "a\xC3\xBC"
                 "bc"},
        EditCase{"insert past the end", [](CCharacterData& n) { return n.InsertData(4, "d"); },
                 INDEX_SIZE_ERR, "abc"},
        EditCase{"delete inside", [](CCharacterData& n) { return n.DeleteData(1, 2); }, 0, "a"},
        EditCase{"delete past the end", [](CCharacterData& n) { return n.DeleteData(1, 3); },
                 INDEX_SIZE_ERR, "abc"},
        EditCase{"delete with an overflowing count",
                 [](CCharacterData& n) { return n.DeleteData(1, 0xFFFFFFFFu); }, INDEX_SIZE_ERR,
                 "abc"},
        EditCase{"replace", [](CCharacterData& n) { return n.ReplaceData(0, 1, "xy"); }, 0, "xybc"},
        EditCase{"replace past the end", [](CCharacterData& n) { return n.ReplaceData(2, 2, "x"); },
                 INDEX_SIZE_ERR, "abc"},
        EditCase{"append", [](CCharacterData& n) { return n.AppendData("de"); }, 0, "abcde"},
        EditCase{"append nothing", [](CCharacterData& n) { return n.AppendData(""); }, 0, "abc"},
        EditCase{"set",
                 [](CCharacterData& n) {
                     // The setter's outcome is not looked at; the lambda returns true to fit the
                     // table, and the code and text checks do the judging.
                     n.Data("new");
                     return true;
                 },
                 0, "new"}));

TEST_F(CharacterData, ReadOnlyNodes) {
    TPtr<CText> node = doc->CreateTextNode("abc");
    node->ReadOnly(true);
    // Appending nothing changes nothing, so it succeeds even on a read-only node; one character
    // more is refused.
    EXPECT_TRUE(node->AppendData(""));
    EXPECT_EQ(code(), 0u);
    EXPECT_FALSE(node->AppendData("x"));
    EXPECT_EQ(code(), NO_MODIFICATION_ALLOWED_ERR);
    EXPECT_FALSE(node->DeleteData(0, 1));
    EXPECT_EQ(code(), NO_MODIFICATION_ALLOWED_ERR);
    EXPECT_FALSE(node->SplitText(1));
    EXPECT_EQ(code(), NO_MODIFICATION_ALLOWED_ERR);
    // Setting the whole value is expected to go through on a read-only node, unlike the partial
    // edits above.
    node->Data("new");
    EXPECT_EQ(*node->Data(), "new");
}

TEST_F(CharacterData, FromABlock) {
    // The stored value always ends with a NUL, whether or not the block held one.
    TPtr<CBlock> bytes = new CBlock("abc", 3);
    TPtr<CText> node = new CText(bytes);
    EXPECT_EQ(*node->Data(), "abc");
    // Length() counts the closing NUL, so three letters give 4.
    EXPECT_EQ(node->Length(), 4u);
    TPtr<CText> terminated = new CText(TPtr<CBlock>(new CBlock("xy", 0)));
    EXPECT_EQ(*terminated->Data(), "xy");
    EXPECT_EQ(terminated->Length(), 3u);
}

TEST_F(CharacterData, EmptyNodes) {
    TPtr<CText> node = doc->CreateTextNode(nullptr);
    EXPECT_EQ(node->Data(), std::nullopt);
    // With no data at all, an offset of 5 still answers an empty string, where "abc" refuses
    // offset 4.
    EXPECT_EQ(node->SubstringData(5, 5), std::optional<std::string>(""));
    EXPECT_TRUE(node->InsertData(0, "x"));
    EXPECT_EQ(*node->Data(), "x");
}

struct SplitCase {
    uint32_t offset;
    uint32_t code;
    const char* left;
    const char* right;  // null: no new node
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << "offset " << c.offset; }

class Splits : public DomFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Splits, SplitText) {
    const SplitCase& c = GetParam();
    TPtr<CText> node = doc->CreateTextNode("abc");
    a->AppendChild(node.Ptr());
    // The trailing comment makes the position visible: a new node appended at the end of a would
    // come after it.
    a->AppendChild(doc->CreateComment("end").Ptr());
    TPtr<CText> split = node->SplitText(c.offset);
    EXPECT_EQ(code(), c.code);
    EXPECT_EQ(*node->Data(), c.left);
    if (!c.right) {
        EXPECT_FALSE(split);
        EXPECT_EQ(children(a), "#text #comment");
        return;
    }
    ASSERT_TRUE(split);
    // The right half may hold no data when the cut is at the end; that counts as an empty text.
    EXPECT_EQ(split->Data().value_or(""), c.right);
    EXPECT_EQ(node->NextSiblingPtr(), split.Ptr());
    EXPECT_EQ(split->OwnerDocumentPtr(), doc.Ptr());
    EXPECT_EQ(children(a), "#text #text #comment");
}

// Offset 4 is still accepted and leaves the right half empty, as 3 does; 5 is the first refused.
// That limit equals the 4 that Length() gives for three letters in FromABlock.
INSTANTIATE_TEST_SUITE_P(Offsets, Splits,
                         ::testing::Values(SplitCase{1, 0, "a", "bc"}, SplitCase{0, 0, "", "abc"},
                                           SplitCase{3, 0, "abc", ""}, SplitCase{4, 0, "abc", ""},
                                           SplitCase{5, INDEX_SIZE_ERR, "abc", nullptr}));

TEST_F(CharacterData, SplitWithoutParentStillAnswers) {
    TPtr<CText> node = doc->CreateTextNode("abc");
    TPtr<CText> split = node->SplitText(2);
    ASSERT_TRUE(split);
    EXPECT_EQ(*split->Data(), "c");
    EXPECT_FALSE(split->ParentPtr());
    // The new half takes the type of the node that was split, here a CDATA section.
    EXPECT_EQ(doc->CreateCDATASection("xy")->SplitText(1)->NodeType(), CDATA_SECTION_NODE);
}

TEST_F(CharacterData, ChangesSendMutationEvents) {
    std::vector<std::string> log;
    std::vector<std::string> values;
    TPtr<Recorder> listener = new Recorder(log, "root");
    // The lambda holds values by reference, so values must outlive the text changes made below.
    listener->action = [&](CDOMEvent& e) {
        auto& m = static_cast<CMutationEvent&>(e);
        values.push_back(std::string(m.PrevValuePtr()) + ">" + m.NewValuePtr() + " " +
                         m.AttrNamePtr() + " " + std::to_string(m.AttrChange()) + " " +
                         m.Target()->NodeName());
        // The new text is stored before the event is sent.
        EXPECT_EQ(m.RelatedNode()->NodeValuePtr(), std::string(m.NewValuePtr()));
    };
    root->AddEventListener(evtCharacterDataModified, listener.Ptr(), false);
    TPtr<CText> text = doc->CreateTextNode("abc");
    a->AppendChild(text.Ptr());
    text->AppendData("d");
    text->DeleteData(0, 1);
    text->ReplaceData(0, 1, "X");
    text->Data("z");
    EXPECT_FALSE(text->InsertData(9, "q"));
    // Four changes give four events: the insert at 9 is refused and sends none, and a replace
    // sends one, not a delete and an insert.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "root:3:DOMCharacterDataModifed");
    EXPECT_EQ(values[0], "abc>abcd #text 1 #text");
    EXPECT_EQ(values[1], "abcd>bcd #text 1 #text");
    EXPECT_EQ(values[2], "bcd>Xcd #text 1 #text");
    EXPECT_EQ(values[3], "Xcd>z #text 1 #text");
}

}  // namespace
