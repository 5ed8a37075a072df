#include <cstdio>

#include "base/core/file.h"
#include "tests/support/docio.h"
#include "tests/support/domtest.h"
#include "tests/support/scratch.h"

namespace {

using Markup = DomFixture;

std::string blockText(TPtr<CBlock> block) { return block->ToString(); }

TEST_F(Markup, ElementsTextsAndEscapes) {
    TPtr<CElement> e = doc->CreateElement("a");
    e->SetAttribute("v", "x<y");
    e->SetAttribute("empty", "");
    e->AppendChild(doc->CreateTextNode("1 & 2 \"q\" 'a' &amp; &#65; \xC3\xA9").Ptr());
    e->AppendChild(doc->CreateElement("b").Ptr());
    e->AppendChild(doc->CreateCDATASection("<raw>").Ptr());
    e->AppendChild(doc->CreateComment(" note ").Ptr());
    e->AppendChild(doc->CreateProcessingInstruction("pi", "data").Ptr());
    TPtr<CBlock> block = new CBlock;
    EXPECT_TRUE(e->SaveEx(block));
    // Entity texts that stand in the text are text: their ampersands are escaped too.
    EXPECT_EQ(blockText(block),
              "<a v=\"x&lt;y\" empty=\"\">1 &amp; 2 &quot;q&quot; &apos;a&apos; &amp;amp; "
              "&amp;#65; \xC3\xA9<b/><![CDATA[<raw>]]><!-- note --><?pi data?></a>");
    EXPECT_FALSE(block->IsDirty());
}

TEST_F(Markup, DeepTreesAreWrittenWithoutRecursion) {
    // Built from the bottom up, so that no insertion walks a long chain of ancestors.
    constexpr int32_t kDepth = 100000;
    TPtr<CElement> top = doc->CreateElement("d");
    for (int32_t i = 1; i < kDepth; ++i) {
        TPtr<CElement> parent = doc->CreateElement("d");
        parent->AppendChild(top.Ptr());
        top = parent;
    }
    b->AppendChild(top.Ptr());
    TPtr<CBlock> block = new CBlock;
    EXPECT_TRUE(root->SaveEx(block));
    const std::string text = blockText(block);
    EXPECT_EQ(text.size(), 13 + 3 * size_t(kDepth - 1) + 4 + 4 * size_t(kDepth - 1) + 11);
    EXPECT_EQ(text.substr(0, 15), "<root><a/><b><d");
    EXPECT_EQ(text.substr(text.size() - 19), "</d></d></b></root>");
}

TEST_F(Markup, StringListHoldsTheLines) {
    a->AppendChild(doc->CreateTextNode("one\ntwo").Ptr());
    TPtr<CStrList> list = new CStrList;
    list->StrInsert("old", atTail);
    EXPECT_TRUE(root->SaveEx(list));
    ASSERT_EQ(list->Number(), 2);
    EXPECT_EQ(list->StrItem(1), "<root><a>one");
    EXPECT_EQ(list->StrItem(2), "two</a><b/></root>");
}

// A line break after an instruction inside an element would become text: every save and load
// would add one more.
TEST_F(Markup, InstructionsGetALineBreakOnlyOutsideElements) {
    doc->InsertBefore(doc->CreateProcessingInstruction("top", "1").Ptr(), root.Ptr());
    root->InsertBefore(doc->CreateProcessingInstruction("x", "y").Ptr(), a.Ptr());
    a->AppendChild(doc->CreateProcessingInstruction("in", "z").Ptr());
    a->AppendChild(doc->CreateTextNode("after").Ptr());
    EXPECT_EQ(docio::saved(*doc),
              "<?xml version=\"1.0\"?>\n<?top 1?>\n<root><?x y?><a><?in z?>after</a><b/></root>");
    TPtr<CDocument> again = new CDocument;
    again->PreserveWhiteSpace(true);
    ASSERT_TRUE(again->LoadEx(docio::blockOf(docio::saved(*doc))));
    EXPECT_EQ(docio::saved(*again), docio::saved(*doc));
}

TEST_F(Markup, FileForms) {
    const tltest::ScratchDir dir;
    const std::string name = dir / "out.xml";
    EXPECT_TRUE(root->Save(name.c_str()));
    EXPECT_EQ(tltest::ReadText(name), "<root><a/><b/></root>");
    // A file that cannot be opened is a failure with the file's code.
    const std::string missing = dir / "no/such/dir/out.xml";
    EXPECT_FALSE(root->Save(missing.c_str()));
    EXPECT_NE(root->Error(), 0u);
}

}  // namespace
