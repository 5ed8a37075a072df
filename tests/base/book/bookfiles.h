// Helpers of the book store's tests: hash and reference files in a scratch folder, and keys
// passed as the library takes them (buffers it may cut in place).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/book/ref.h"
#include "base/book/refs.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace booktest {

// A scratch folder in memory where the machine has one: book files flush every change, and
// there the flushes cost nothing while every byte still goes through the same system calls.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            std::filesystem::is_directory("/dev/shm")
                ? "/dev/shm/tolvane-book-XXXXXX"
                : (std::filesystem::temp_directory_path() / "tolvane-book-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A table made with the sizes and opened.
template <class Table>
TPtr<Table> Made(TPtr<Table> table, int32_t slots, int32_t sizeKey, int32_t keys) {
    EXPECT_TRUE(table->SetSizes(slots, sizeKey, keys));
    EXPECT_TRUE(table->Create());
    EXPECT_TRUE(table->Open());
    return table;
}

inline TPtr<CHash> MakeHash(const std::string& path, int32_t slots, int32_t sizeKey, int32_t keys,
                            uint32_t reserve = 0) {
    return Made(TPtr<CHash>(new CHash(reserve, path.c_str())), slots, sizeKey, keys);
}

inline TPtr<CRefs> MakeRefs(const std::string& path, int32_t refs, int32_t slots, int32_t sizeKey,
                            int32_t keys) {
    TPtr<CRefs> table = new CRefs(512, path.c_str());
    EXPECT_TRUE(table->SetSizes(refs, slots, sizeKey, keys));
    EXPECT_TRUE(table->Create());
    EXPECT_TRUE(table->Open());
    return table;
}

inline bool Insert(CHash& table, const std::string& key, uint32_t location) {
    std::string buffer = key;
    return table.InsertKey(buffer.data(), new CRef(location));
}

// The key's location, 0 when it is not found.
inline uint32_t Find(CHash& table, const std::string& key) {
    std::string buffer = key;
    TPtr<CRef> ref = new CRef(77);
    return table.FindKey(buffer.data(), ref) ? ref->Loc() : 0;
}

inline bool Delete(CHash& table, const std::string& key) {
    std::string buffer = key;
    return table.DeleteKey(buffer.data(), new CRef);
}

inline bool Update(CHash& table, const std::string& key, uint32_t location) {
    std::string buffer = key;
    return table.UpdateKey(buffer.data(), new CRef(location));
}

// The nodes of a chain in walk order.
inline std::vector<uint32_t> Chain(CRefs& refs, uint32_t chain) {
    std::vector<uint32_t> nodes;
    TPtr<CRef> ref = new CRef;
    for (bool more = refs.GetFirstRef(chain, ref); more; more = refs.GetNextRef(ref)) {
        nodes.push_back(ref->Loc());
    }
    return nodes;
}

}  // namespace booktest
