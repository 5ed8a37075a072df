/*
 * Writes compiled modules to RIFF files and examines them in three ways: as raw chunks through
 * RiffDescribe, as tables read back by aModImage, and as the text listing made by CDeZintra. The
 * ModuleFile fixture builds the Shapes module with BuildShapes and saves it before each of its
 * tests, so the expected names, sizes and numbers follow from that module. One test assembles a
 * smaller module by hand, finishing its procedures before it ships the tables, to show what is
 * left out when tables are empty.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "language/compiler/dezintra.h"
#include "language/compiler/modfile.h"
#include "tests/language/moduletest.h"
#include "tests/support/riffreader.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::ScratchDir;
using tltest::WriteText;
using zintratest::BuildShapes;
using zintratest::testCompiler;

std::string hex(const std::string& bytes) {
    std::string out;
    char two[3];
    // The unsigned loop variable keeps each byte at two digits, which with the terminator just
    // fill the buffer. A negative char would print as eight.
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// A file that cannot be opened gives an empty list and no error, so callers must check for that
// themselves.
std::vector<std::string> modLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Dropping the carriage return lets files with either kind of line end compare equal.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class ModuleFile : public ::testing::Test {
protected:
    void SetUp() override {
        rif_ = new CRifList(kFormModule);
        BuildShapes(compiler_, *rif_);
        kob_ = scratch_ / "SHAPES.kob";
        // A failure here keeps the test body from running, so the tests can rely on the file being
        // there.
        ASSERT_TRUE(rif_->Save(kob_.c_str()));
    }

    ScratchDir scratch_;
    // Stays alive for the whole test because its procTable is the reference for the tables read
    // back from the file.
    testCompiler compiler_;
    TPtr<CRifList> rif_;
    std::string kob_;
};

TEST_F(ModuleFile, ChunksInWriterOrderWithTheirBytes) {
    const std::vector<std::string> parts = tltest::RiffDescribe(kob_);
    std::vector<std::string> ids;
    for (const std::string& part : parts) {
        // rfind with position 0 asks whether the part starts with the prefix. The four characters
        // after "CHUNK|" are the chunk's id.
        if (part.rfind("CHUNK|", 0) == 0) ids.push_back(part.substr(6, 4));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"NAME", "MPRT", "XPRC", "XVAR", "PRCS", "PC01", "PC02",
                                             "PC03", "PC00", "DBUG"}));
    // Gives the "size|hex" part of a chunk: 11 characters go for "CHUNK|", the id and the bar. A
    // chunk that is absent gives an empty string, which fails the comparison.
    auto chunk = [&](const std::string& id) {
        for (const std::string& part : parts) {
            if (part.rfind("CHUNK|" + id + "|", 0) == 0) return part.substr(11);
        }
        return std::string();
    };
    // The length is passed because the constructor would otherwise stop at the zero byte, which
    // belongs to the chunk's 17 bytes.
    EXPECT_EQ(chunk("NAME"), "17|" + hex(std::string("|Shapes|4|Figure\0", 17)));
    // Count line, names joined by LF, zeros up to 1 + per line its length + 2.
    EXPECT_EQ(chunk("MPRT"), "20|" + hex(std::string("2\nGeometry\nText\0\0\0\0\0", 20)));
    // A procedure without a result leaves its type field empty.
    const std::string exports = "2\n|area,#,#|#|1\n|show,$||2";
    // The lines have 1, 13 and 10 characters, so the size is 1 + 3 + 15 + 12 = 31, and zeros fill
    // what the text leaves over.
    EXPECT_EQ(chunk("XPRC"), "31|" + hex(exports + std::string(31 - exports.size(), '\0')));
    const std::string vars = "1\n|count|#|2";
    // Here the lines have 1 and 10 characters: 1 + 3 + 12 = 16.
    EXPECT_EQ(chunk("XVAR"), "16|" + hex(vars + std::string(16 - vars.size(), '\0')));
    EXPECT_EQ(chunk("PRCS").substr(0, 3), "80|");
    // 858 bytes over six records is 143 for each.
    EXPECT_EQ(chunk("DBUG").substr(0, 4), "858|");  // records 0 to 5
    EXPECT_EQ(parts.back(), "TAIL|00");
    // Procedure 1's first words: lin 8, lod 0xFF -1.
    EXPECT_EQ(chunk("PC01").substr(0, 19), "24|010008000effffff");
}

TEST_F(ModuleFile, SmallModuleWithoutTables) {
    testCompiler c;
    TPtr<CRifList> rif = new CRifList(kFormModule);
    c.rif = rif;
    // Procedure 0 is finished last, and its chunk therefore follows those of 1 to 3 in the file.
    for (int16_t nr : {1, 2, 3, 0}) {
        c.begin(nr, 1);
        // One instruction without inline words makes each code chunk 4 bytes long.
        c.emit(opOpi, 0, 0);
        c.finish(nr, nr == 0 ? 2 : 0, 1);
    }
    c.header = modName{"Util", 2, ""};
    c.shipName();
    // With nothing imported, exported or named for debugging, these calls add no chunk. That
    // leaves the head, NAME, PRCS, four code chunks and the tail: eight parts.
    c.shipImports();
    c.shipExports();
    c.shipProcs();
    c.shipNames();
    const std::string path = scratch_ / "UTIL.kob";
    ASSERT_TRUE(rif->Save(path.c_str()));
    const std::vector<std::string> parts = tltest::RiffDescribe(path);
    ASSERT_EQ(parts.size(), 8u);
    // The size counts the form type and, for each chunk, an 8-byte header plus its data: 4 + 17 +
    // 88 + 48 = 157. The odd length of NAME adds no pad byte.
    EXPECT_EQ(parts[0],
              "HEAD|RIFF|" + std::to_string(4 + (8 + 9) + (8 + 80) + 4 * (8 + 4)) + "|MOD ");
    EXPECT_EQ(parts[1], "CHUNK|NAME|9|" + hex(std::string("|Util|2|\0", 9)));
    EXPECT_EQ(parts[2].substr(0, 14), "CHUNK|PRCS|80|");
    EXPECT_EQ(parts[3].substr(0, 10), "CHUNK|PC01");
    EXPECT_EQ(parts[6].substr(0, 10), "CHUNK|PC00");

    CDeZintra dumper;
    const std::string list = scratch_ / "util.lst";
    ASSERT_TRUE(dumper.DeZintraer(path.c_str(), list.c_str(), ""));
    const std::vector<std::string> lines = modLines(list);
    for (const char* absent :
         {"No imports", "No exported procs", "No exported vars", "No debug names"}) {
        // The search compares whole lines, so each notice must stand on a line of its own.
        EXPECT_NE(std::find(lines.begin(), lines.end(), absent), lines.end()) << absent;
    }
}

TEST(ModuleFileIds, CodeChunkNames) {
    EXPECT_EQ(CodeChunkID(0), RiffID("PC00"));
    // The number becomes two lowercase hex digits after "PC": 26 is 1 * 16 + 10, hence "1a". 255
    // is the largest that two digits can hold.
    EXPECT_EQ(CodeChunkID(10), RiffID("PC0a"));
    EXPECT_EQ(CodeChunkID(26), RiffID("PC1a"));
    EXPECT_EQ(CodeChunkID(255), RiffID("PCff"));
}

TEST_F(ModuleFile, ReadBackGivesTheTables) {
    // A new list loaded from disk, not rif_, so the check covers what was really saved.
    TPtr<CRifList> loaded = new CRifList(kFormModule);
    ASSERT_TRUE(loaded->Load(kob_.c_str()));
    aModImage image;
    ASSERT_TRUE(image.Read(*loaded)) << image.Message();
    EXPECT_EQ(image.name.name, "Shapes");
    EXPECT_EQ(image.name.size, 4);
    EXPECT_EQ(image.name.base, "Figure");
    // The size checks stop the test because the lines after them index into the vectors.
    ASSERT_EQ(image.imports.size(), 2u);
    EXPECT_EQ(image.imports[1].name, "Text");
    ASSERT_EQ(image.exports.size(), 2u);
    EXPECT_EQ(image.exports[0].name, "area,#,#");
    EXPECT_EQ(image.exports[0].type, "#");
    EXPECT_EQ(image.exports[1].type, "");
    EXPECT_EQ(image.exports[1].procNr, 2);
    ASSERT_EQ(image.exportVars.size(), 1u);
    EXPECT_EQ(image.exportVars[0].offset, 2);
    ASSERT_EQ(image.procs.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const modProc& written = compiler_.procTable[size_t(n)];
        const modProc& read = image.procs[size_t(n)];
        EXPECT_EQ(read.begLn, written.begLn);
        EXPECT_EQ(read.endLn, written.endLn);
        EXPECT_EQ(read.prcSz, written.prcSz);
        EXPECT_EQ(read.dtaSz, written.dtaSz);
        EXPECT_EQ(read.stkSz, written.stkSz);
        EXPECT_EQ(read.myNam, written.myNam);
        ASSERT_TRUE(image.HasCode(n));
    }
    ASSERT_EQ(image.debugNames.size(), 6u);
    EXPECT_STREQ(image.debugNames[5].name, "w");
    // The negative offset must keep its sign through the file.
    EXPECT_EQ(image.debugNames[5].Offset(), -1);
    EXPECT_EQ(image.debugNames[5].Count(), 1);
}

TEST_F(ModuleFile, ListingMatchesTheGoldenFile) {
    const std::string source = scratch_ / "shapes.kiv";
    std::string text;
    for (const char* line : zintratest::kShapesSource) text += std::string(line) + "\n";
    WriteText(source, text);
    const std::string list = scratch_ / "SHAPES.lst";
    CDeZintra dumper;
    ASSERT_TRUE(dumper.DeZintraer(kob_.c_str(), list.c_str(), source.c_str()));
    const std::vector<std::string> got = modLines(list);
    const std::vector<std::string> expected = modLines(TL_TEST_DATA "/language/shapes.lst");
    // A missing golden file would read as an empty list; stopping here avoids reporting every line
    // as different.
    ASSERT_FALSE(expected.empty());
    for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        EXPECT_EQ(i < got.size() ? got[i] : "<none>", i < expected.size() ? expected[i] : "<none>")
            << "line " << i + 1;
    }
}

TEST_F(ModuleFile, NoListingWithoutAModule) {
    CDeZintra dumper;
    const std::string list = scratch_ / "none.lst";
    EXPECT_FALSE(dumper.DeZintraer((scratch_ / "missing.kob").c_str(), list.c_str(), ""));
    // A file without its NAME chunk.
    rif_->FindChunk(kChunkName);
    TPtr<CRifList> nameless = new CRifList(kFormModule);
    // Chunks are numbered from 1. Everything but NAME is copied at the tail, which keeps the
    // original order.
    for (int n = 1; n <= rif_->Number(); ++n) {
        rif_->GotoChunk(n);
        if (rif_->GetChunkID() != kChunkName) {
            nameless->InsertChunk(rif_->GetChunkID(), rif_->GetChunkSize(), rif_->GetChunkData(),
                                  atTail);
            // Releases the chunk only after InsertChunk has used the data pointer.
            rif_->GetChunk()->Unlock();
        }
    }
    const std::string path = scratch_ / "NAMELESS.kob";
    ASSERT_TRUE(nameless->Save(path.c_str()));
    EXPECT_FALSE(dumper.DeZintraer(path.c_str(), list.c_str(), ""));
    // Both failed calls were given the same listing path, so this one check shows that neither
    // left a file there.
    EXPECT_FALSE(std::ifstream(list).good());
}

}  // namespace
