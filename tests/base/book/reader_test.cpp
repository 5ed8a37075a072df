// The key index as an independent reader sees it: tests/data/book_reader.py reads the file from
// its byte layout alone and must list exactly the keys and chains the library holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/core/record.h"
#include "tests/base/book/bookfiles.h"

namespace {

using booktest::Chain;
using booktest::Delete;
using booktest::Find;
using booktest::Insert;

// Splits the script's standard output at each newline, so text after the last newline is dropped
// and empty output gives an empty list.
std::vector<std::string> ReaderLines(const std::string& path) {
    const std::string out =
        tltest::CommandOutput("python3 " TL_TEST_DATA "/book_reader.py '" + path + "' 512");
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(out.substr(at, end - at));
    }
    return lines;
}

// What the library holds: the keys its walk gives, each with its chain walked.
std::vector<std::string> LibraryLines(CRefs& refs) {
    std::vector<std::string> lines;
    TPtr<CRecord> record = new CRecord;
    for (bool more = refs.GetFirstKey(record); more; more = refs.GetNextKey(record)) {
        const std::string key = record->GetField(1);
        // The expected list has no entry for this key, so the walk must leave it out.
        if (key == "*") continue;
        lines.push_back("KEY|" + key + "|" + record->GetField(2));
    }
    // The loop runs over a copy because its body appends to lines, which could reallocate the
    // vector and invalidate the iterators.
    for (std::string& line : std::vector<std::string>(lines)) {
        // Cuts the key out between the four characters of "KEY|" and the last bar: "KEY|AALSO4|9"
        // has that bar at 10, so six characters from 4 give "AALSO4".
        const std::string key = line.substr(4, line.rfind('|') - 4);
        // Keys starting with these letters store a plain number, not the head of a chain, so there
        // is nothing to walk.
        if (key[0] == 'N' || key[0] == '<') continue;
        std::string nodes;
        for (uint32_t node : Chain(refs, Find(refs, key))) {
            nodes += (nodes.empty() ? "" : ",") + std::to_string(node);
        }
        lines.push_back("CHAIN|" + key + "|" + nodes);
    }
    // Chain lines were appended after all the key lines; the test sorts its expected list too, so
    // both compare in one order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(BookReader, AnIndependentReaderListsTheSameKeysAndChains) {
    booktest::ScratchDir dir;
    const std::string path = dir / "book.tov";
    TPtr<CRefs> refs = booktest::MakeRefs(path, 4, 4, 20, 60);
    // The test's own model of each chain, kept in step with every insert and delete below.
    std::map<std::string, std::vector<uint32_t>> chains;
    ASSERT_TRUE(Insert(*refs, "<Book>", 600));
    for (uint32_t i = 1; i <= 600; ++i)
        ASSERT_TRUE(Insert(*refs, "NNODE " + std::to_string(i), 1000 + i));
    for (uint32_t k = 1; k <= 40; ++k) {
        const std::string key = (k % 4 ? "KWORD" : "AALSO") + std::to_string(k);
        uint32_t chain = 0;
        // Lengths run from 1 to 13: k = 13 gives one node, k = 12 gives thirteen.
        for (uint32_t n = 0; n < k % 13 + 1; ++n) {
            const uint32_t node = 1000 + k * 7 + n;
            const uint32_t at = refs->InsertRef(chain, new CRef(node));
            ASSERT_NE(at, 0u);
            // The first insert passes 0 and its result becomes the head, which later inserts pass
            // in and the key finally stores.
            if (chain == 0) chain = at;
            chains[key].push_back(node);
        }
        ASSERT_TRUE(Insert(*refs, key, chain));
    }
    for (uint32_t i = 3; i <= 600; i += 3) ASSERT_TRUE(Delete(*refs, "NNODE " + std::to_string(i)));
    for (auto& [key, nodes] : chains) {
        // With three or more nodes, the second is neither head nor tail: k = 2 holds 1014, 1015,
        // 1016 and loses 1015.
        if (nodes.size() < 3) continue;
        ASSERT_FALSE(refs->DeleteRef(Find(*refs, key), new CRef(nodes[1])));
        nodes.erase(nodes.begin() + 1);
    }

    std::vector<std::string> expected = {"KEY|<Book>|600"};
    for (uint32_t i = 1; i <= 600; ++i) {
        if (i % 3)
            expected.push_back("KEY|NNODE " + std::to_string(i) + "|" + std::to_string(1000 + i));
    }
    for (const auto& [key, nodes] : chains) {
        // The head's value is asked of the library, as the test can't predict it; this needs refs
        // still open.
        expected.push_back("KEY|" + key + "|" + std::to_string(Find(*refs, key)));
        std::string list;
        for (uint32_t node : nodes) list += (list.empty() ? "" : ",") + std::to_string(node);
        expected.push_back("CHAIN|" + key + "|" + list);
    }
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(LibraryLines(*refs), expected);
    // The library's view is taken while the index is open; the script reads the file only after
    // Close.
    refs->Close();
    EXPECT_EQ(ReaderLines(path), expected);
}

}  // namespace
