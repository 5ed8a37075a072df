#include "platform/os/library.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/syscallfault.h"

// Declared for a table's slot type and never defined: no library has it.
extern "C" int tl_no_such_function(int);

namespace {

// The C library, which every process has mapped.
struct CLibrary {
    static constexpr const char* kName = "libc.so.6";
#define TL_TEST_C_FUNCTIONS(F) F(strlen) F(atoi)
    TL_TEST_C_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_TEST_C_FUNCTIONS(TL_LIBRARY_BIND); }
};

// A library that is there but lacks one of the table's functions.
struct LackingLibrary {
    static constexpr const char* kName = "libc.so.6";
#define TL_TEST_LACKING_FUNCTIONS(F) F(strlen) F(tl_no_such_function)
    TL_TEST_LACKING_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) {
        return true TL_TEST_LACKING_FUNCTIONS(TL_LIBRARY_BIND);
    }
};

struct MissingLibrary {
    static constexpr const char* kName = "libtolvane-missing.so.0";
#define TL_TEST_MISSING_FUNCTIONS(F) F(strlen)
    TL_TEST_MISSING_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) {
        return true TL_TEST_MISSING_FUNCTIONS(TL_LIBRARY_BIND);
    }
};

// Opened while every dlopen fails, as on a machine without the package.
struct RefusedLibrary {
    static constexpr const char* kName = "libm.so.6";
#define TL_TEST_REFUSED_FUNCTIONS(F) F(strlen)
    TL_TEST_REFUSED_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) {
        return true TL_TEST_REFUSED_FUNCTIONS(TL_LIBRARY_BIND);
    }
};

namespace viac {
TL_LIBRARY_CALL(CLibrary, strlen)
TL_LIBRARY_CALL(CLibrary, atoi)
}  // namespace viac

namespace viamissing {
TL_LIBRARY_CALL(MissingLibrary, strlen)
}  // namespace viamissing

TEST(Library, ATableIsMadeOnceAndCallsReachTheLibrary) {
    const CLibrary* table = os::LibraryTable<CLibrary>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(os::LibraryTable<CLibrary>(), table);
    EXPECT_EQ(table->strlen("four"), 4u);
    EXPECT_EQ(viac::strlen("twelve bytes"), 12u);
    // The call's own parameter types: the text converts as it would for atoi itself.
    EXPECT_EQ(viac::atoi("-17"), -17);
}

TEST(Library, ALibraryOrAFunctionThatIsMissingLeavesNoTable) {
    EXPECT_EQ(os::LibraryTable<MissingLibrary>(), nullptr);
    EXPECT_EQ(os::LibraryTable<LackingLibrary>(), nullptr);
    {
        tltest::SyscallFault<&os::Syscalls::dlopen> refused;
        refused.FailFrom(1, ENOENT);
        EXPECT_EQ(os::LibraryTable<RefusedLibrary>(), nullptr);
    }
    // Asked once: the answer stands for the rest of the process.
    EXPECT_EQ(os::LibraryTable<RefusedLibrary>(), nullptr);
}

TEST(Library, ACallWithoutItsLibraryEndsTheProcessNamingIt) {
    EXPECT_EXIT(viamissing::strlen("x"), ::testing::ExitedWithCode(127),
                "cannot load libtolvane-missing.so.0");
}

TEST(Library, MappedAnswersWithoutLoading) {
    EXPECT_TRUE(os::LibraryMapped("libc.so.6"));
    EXPECT_FALSE(os::LibraryMapped("libtolvane-missing.so.0"));
    // Not loaded by the question: a library no test here uses stays out.
    EXPECT_FALSE(os::LibraryMapped("libpcre.so.3"));
    EXPECT_FALSE(os::LibraryMapped("libpcre.so.3"));
}

// Threads that meet a table first at the same time all get the one table.
struct RacedLibrary {
    static constexpr const char* kName = "libc.so.6";
#define TL_TEST_RACED_FUNCTIONS(F) F(strlen)
    TL_TEST_RACED_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_TEST_RACED_FUNCTIONS(TL_LIBRARY_BIND); }
};

TEST(Library, ThreadsThatMeetATableFirstTogetherShareIt) {
    constexpr int kThreads = 8;
    std::vector<const RacedLibrary*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&seen, i] { seen[size_t(i)] = os::LibraryTable<RacedLibrary>(); });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (const RacedLibrary* table : seen) EXPECT_EQ(table, seen[0]);
}

}  // namespace
