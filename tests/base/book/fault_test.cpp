// The key index under failing and ending system calls: whatever write, flush or close fails or
// ends the process, the file still opens and every key and chain node committed before is found.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/base/book/bookfiles.h"
#include "tests/support/syscallfault.h"

namespace {

using booktest::Chain;
using booktest::Find;
using booktest::Insert;
using os::Syscalls;
using tltest::SyscallFault;

const char kChainKey[] = "KWORD";

// What a run has committed: keys with their locations (0: any, for the chain's key) and the
// nodes of the one chain.
struct BookModel {
    bool made = false;
    std::map<std::string, uint32_t> keys;
    std::vector<uint32_t> nodes;
};

// A step that failed or never ended may still have reached the disk: its undone form says
// what is then no longer certain.
struct Step {
    std::function<bool(CRefs&, uint32_t& chain)> run;
    std::function<void(BookModel&)> commit;
    std::function<void(BookModel&)> undone = [](BookModel&) {};
};

Step InsertStep(const std::string& key, uint32_t location) {
    return {[=](CRefs& r, uint32_t&) { return Insert(r, key, location); },
            [=](BookModel& m) { m.keys[key] = location; }};
}

// A node added to the chain; a new one (InsertNewRef) from what the index knows of the chain.
Step NodeStep(uint32_t node, bool fresh = false) {
    return {[=](CRefs& r, uint32_t& chain) {
                const uint32_t at = fresh ? r.InsertNewRef(chain, new CRef(node))
                                          : r.InsertRef(chain, new CRef(node));
                if (chain == 0) chain = at;
                return at != 0;
            },
            [=](BookModel& m) { m.nodes.push_back(node); }};
}

// Small buckets, so that overflow buckets and chain buckets are appended along the way.
// The first step makes the table.
std::vector<Step> Workload() {
    std::vector<Step> steps;
    steps.push_back(
        {[](CRefs& r, uint32_t&) { return r.SetSizes(2, 2, 12, 2) && r.Create() && r.Open(); },
         [](BookModel& m) { m.made = true; }});
    for (uint32_t i = 1; i <= 5; ++i)
        steps.push_back(InsertStep("Nk" + std::to_string(i), 100 + i));
    steps.push_back(NodeStep(500));
    steps.push_back({[](CRefs& r, uint32_t& chain) { return chain && Insert(r, kChainKey, chain); },
                     [](BookModel& m) { m.keys[kChainKey] = 0; }});
    for (uint32_t node : {501u, 502u, 503u}) steps.push_back(NodeStep(node));
    for (uint32_t node : {504u, 505u, 506u}) steps.push_back(NodeStep(node, true));
    steps.push_back({[](CRefs& r, uint32_t&) { return booktest::Delete(r, "Nk1"); },
                     [](BookModel& m) { m.keys.erase("Nk1"); },
                     [](BookModel& m) { m.keys.erase("Nk1"); }});
    steps.push_back({[](CRefs& r, uint32_t&) { return r.Close() && r.Open(); }, [](BookModel&) {}});
    for (uint32_t i = 6; i <= 8; ++i)
        steps.push_back(InsertStep("Nk" + std::to_string(i), 100 + i));
    for (uint32_t node : {507u, 508u}) steps.push_back(NodeStep(node, true));
    return steps;
}

// Runs the steps; results[i] becomes 1 or 0 as step i answers (for a child to hand over).
void RunSteps(CRefs& refs, int32_t* results) {
    uint32_t chain = 0;
    const std::vector<Step> steps = Workload();
    for (size_t i = 0; i < steps.size(); ++i) {
        results[i] = (i == 0 || refs.FileIsOpen()) && steps[i].run(refs, chain) ? 1 : 0;
    }
}

BookModel CommittedModel(const int32_t* results) {
    BookModel model;
    const std::vector<Step> steps = Workload();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (results[i] == 1) {
            steps[i].commit(model);
        } else {
            steps[i].undone(model);
        }
    }
    return model;
}

// A table whose making failed may refuse to open, but cleanly.
void ExpectIntact(const std::string& path, const BookModel& model) {
    TPtr<CRefs> refs = new CRefs(512, path.c_str());
    if (!model.made) {
        if (!refs->Open()) {
            EXPECT_NE(refs->Error(), 0u);
        }
        return;
    }
    ASSERT_TRUE(refs->Open());
    for (const auto& [key, location] : model.keys) {
        const uint32_t found = Find(*refs, key);
        EXPECT_NE(found, 0u) << key;
        if (location) {
            EXPECT_EQ(found, location) << key;
        }
    }
    if (!model.nodes.empty() && model.keys.count(kChainKey)) {
        const std::vector<uint32_t> chain = Chain(*refs, Find(*refs, kChainKey));
        for (uint32_t node : model.nodes) {
            EXPECT_NE(std::find(chain.begin(), chain.end(), node), chain.end()) << node;
        }
    }
    EXPECT_TRUE(Insert(*refs, "Nafter", 999));
    EXPECT_EQ(Find(*refs, "Nafter"), 999u);
}

template <auto Entry>
uint32_t CallsOfWorkload() {
    booktest::ScratchDir dir;
    TPtr<CRefs> refs = new CRefs(512, (dir / "b").c_str());
    int32_t results[32] = {};
    SyscallFault<Entry> count;
    RunSteps(*refs, results);
    return count.Calls();
}

struct FaultCase {
    std::string name;
    uint32_t calls;
    // Runs the body with the fault armed at call n.
    std::function<void(uint32_t n, const std::function<void()>& body)> armed;
};

// The nth call fails; with cut, it first ends short and the call after it finds the disk full.
template <auto Entry>
FaultCase Failing(const char* name, bool cut) {
    return {name, CallsOfWorkload<Entry>(), [cut](uint32_t n, const std::function<void()>& body) {
                SyscallFault<Entry> fault;
                if (cut) {
                    fault.Short(n, 7).Fail(n + 1, ENOSPC);
                } else {
                    fault.Fail(n, EIO);
                }
                body();
            }};
}

// The process ends at the nth call.
template <auto Entry>
FaultCase Ending(const char* name) {
    return {name, CallsOfWorkload<Entry>(), [](uint32_t n, const std::function<void()>& body) {
                SyscallFault<Entry> fault;
                fault.Exit(n, 9);
                body();
            }};
}

// The table is made with sequential writes, a flush and a close; keys and chains are written
// in place with positioned writes.
TEST(BookFaults, AFailingCallLosesNothingCommittedBefore) {
    const FaultCase cases[] = {
        Failing<&Syscalls::write>("a write while making fails", false),
        Failing<&Syscalls::write>("a write while making ends short", true),
        Failing<&Syscalls::pwrite>("a bucket write fails", false),
        Failing<&Syscalls::pwrite>("a bucket write ends short", true),
        Failing<&Syscalls::fsync>("a flush fails", false),
        Failing<&Syscalls::close>("a close fails", false),
    };
    for (const FaultCase& c : cases) {
        ASSERT_GT(c.calls, 0u) << c.name;
        for (uint32_t n = 1; n <= c.calls; ++n) {
            SCOPED_TRACE(c.name + " at call " + std::to_string(n));
            booktest::ScratchDir dir;
            TPtr<CRefs> refs = new CRefs(512, (dir / "b").c_str());
            int32_t results[32] = {};
            c.armed(n, [&] { RunSteps(*refs, results); });
            if (refs->FileIsOpen()) refs->Close();
            ExpectIntact(dir / "b", CommittedModel(results));
        }
    }
}

// The process ends right at a write or a flush: what the steps before it committed is there.
TEST(BookFaults, AProcessEndingMidwayLosesNothingCommittedBefore) {
    auto* results = static_cast<int32_t*>(mmap(
        nullptr, 32 * sizeof(int32_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(results, MAP_FAILED);
    const FaultCase cases[] = {
        Ending<&Syscalls::write>("write"),
        Ending<&Syscalls::pwrite>("pwrite"),
        Ending<&Syscalls::fsync>("fsync"),
    };
    for (const FaultCase& c : cases) {
        for (uint32_t n = 1; n <= c.calls; ++n) {
            SCOPED_TRACE(c.name + " " + std::to_string(n));
            booktest::ScratchDir dir;
            std::fill(results, results + 32, -1);
            const int code = tltest::RunInChild([&] {
                TPtr<CRefs> refs = new CRefs(512, (dir / "b").c_str());
                c.armed(n, [&] { RunSteps(*refs, results); });
                return 0;
            });
            EXPECT_EQ(code, 9);
            ExpectIntact(dir / "b", CommittedModel(results));
        }
    }
    munmap(results, 32 * sizeof(int32_t));
}

// A process that ends between writing a new overflow bucket and linking it leaves the chain
// unlinked: bytes appended later by other writers never pass for keys.
TEST(BookFaults, AnOverflowBucketIsWrittenBeforeTheLinkToIt) {
    booktest::ScratchDir dir;
    const std::string path = dir / "h";
    TPtr<CHash> made = booktest::MakeHash(path, 1, 8, 1);
    ASSERT_TRUE(Insert(*made, "a", 1));
    made->Close();
    for (uint32_t nth : {1u, 2u}) {
        SCOPED_TRACE(nth);
        const int code = tltest::RunInChild([&] {
            TPtr<CHash> table = new CHash(0, path.c_str());
            if (!table->Open()) return 1;
            (new SyscallFault<&Syscalls::pwrite>)->Exit(nth, 9);
            Insert(*table, "b", 2);
            return 0;
        });
        EXPECT_EQ(code, 9);
        TPtr<CHash> table = new CHash(0, path.c_str());
        ASSERT_TRUE(table->Open());
        // Bytes that read as a bucket holding a key, where the new bucket was to go.
        ASSERT_TRUE(table->Seek(0, fromEnd));
        const std::string other("\0\0\0\0\0\0\0\0\x05\0\0\0ghost\0\0\0", 20);
        ASSERT_TRUE(table->WriteBlock(other.data(), uint32_t(other.size())));
        EXPECT_EQ(Find(*table, "a"), 1u);
        EXPECT_EQ(Find(*table, "b"), 0u);
        EXPECT_EQ(Find(*table, "ghost"), 0u);
    }
}

}  // namespace
