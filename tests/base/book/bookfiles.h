// Helpers of the book store's tests: hash and reference files in a scratch folder, and keys
// passed as the library takes them (buffers it may cut in place).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/book/findlist.h"
#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/book/ref.h"
#include "base/book/refs.h"
#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/factory.h"
#include "base/core/syslog.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace booktest {

// Book files flush every change: their tests keep them in memory where the machine can.
class ScratchDir : public tltest::ScratchDir {
public:
    ScratchDir() : tltest::ScratchDir(tltest::ScratchPlace::memory) {}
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

// ---- local books ----

// A book made with the sizes the main program uses by default (2 parts, 8 references, 16 hash
// slots, keys of 48 bytes) for the expected keys, and opened.
inline TPtr<CLocalBook> MakeBook(const std::string& path, int32_t keys = 100) {
    CFactory::CreateInstance();
    TPtr<CLocalBook> book = new CLocalBook(path.c_str());
    EXPECT_TRUE(book->Create(2, 8, 16, 48, keys)) << book->Error();
    EXPECT_TRUE(book->Open()) << book->Error();
    return book;
}

inline TPtr<CLocalBook> OpenBook(const std::string& path) {
    TPtr<CLocalBook> book = new CLocalBook(path.c_str());
    return book->Open() ? book : TPtr<CLocalBook>();
}

// A manifest whose section holds the name.
inline TPtr<CManifest> Manifest(const std::string& name) {
    TPtr<CManifest> manifest = new CManifest;
    manifest->StrInsert("[Manifest]", atTail);
    manifest->StrInsert(("Name=" + name).c_str(), atTail);
    return manifest;
}

inline TPtr<CStrList> Lines(int32_t count, size_t width, char fill = 'x') {
    TPtr<CStrList> lines = new CStrList;
    for (int32_t i = 0; i < count; ++i) lines->StrInsert(std::string(width, fill).c_str(), atTail);
    return lines;
}

// A block whose stored form takes n bytes (its size field and n - 4 bytes).
inline TPtr<CBlock> StoredBlock(uint32_t n, char fill = 'b') {
    const std::string bytes(n - 4, fill);
    return new CBlock(bytes.data(), uint32_t(bytes.size()));
}

inline std::string Text(TPtr<CAtom> part) {
    if (!part) return "(none)";
    if (part->Isa(iStrList)) return static_cast<CStrList*>(part.Ptr())->ToString();
    if (part->Isa(iBlock)) {
        TPtr<CBlock> block = static_cast<CBlock*>(part.Ptr());
        return std::string(static_cast<const char*>(block->Handle()), block->GetSize());
    }
    return "(other)";
}

// A descriptor entry as GetDesc gives it.
struct Entry {
    int32_t type = -1;
    uint32_t where = 0;
    uint32_t reserve = 0;
};

inline Entry PartEntry(CLocalBook& book, uint32_t node, int16_t part) {
    TPtr<CRecord> record = new CRecord;
    Entry entry;
    if (!book.GetDesc(node, record)) return entry;
    const std::string field = record->GetField(int16_t(part + 1));
    std::sscanf(field.c_str(), "%d;%u;%u", &entry.type, &entry.where, &entry.reserve);
    return entry;
}

// The book's journal holds a journal, of a writer alive or gone: its file is kept from one run
// of writes to the next, with its header cleared when the run landed.
inline bool JournalHot(const std::string& book) {
    const std::string head = tltest::ReadText(book + "-journal").substr(0, 8);
    return head.size() == 8 && head != std::string(8, '\0');
}

// Every entry of the folder with what stands there: a file's bytes, "link to " and a link's
// target, "folder" for a folder. Links are not followed.
inline std::map<std::string, std::string> FolderEntries(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "folder";
        } else {
            entries[name] = tltest::ReadText(entry.path().string());
        }
    }
    return entries;
}

// A book the release before part file names were ruled wrote, with its part files: topic bodies
// and parts kept under names it took ("CHANGES.LOG", "TRAVEL-JOURNAL", "A.TOV", "notes.log",
// ...), each node keyed by its part file's name and holding "text of " and the name. Copied to
// the folder; its book is "old.tov".
inline void CopyOldNamesBook(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(TL_TEST_DATA "/partnames")) {
        if (entry.path().extension() == ".md") continue;
        std::filesystem::copy_file(entry.path(), folder + "/" + entry.path().filename().string());
    }
}

// The names the old book keeps its parts under.
inline const std::vector<std::string>& OldPartNames() {
    static const std::vector<std::string> names = {
        "CHANGES.LOG", "TRAVEL-JOURNAL", "NOTES.BAK", "A.TOV", "notes.log", "x.bak", "prefs.kpf"};
    return names;
}

// The process log in a file of its own while the object lives, with the lines of level D
// written at once.
class LoggedLines {
public:
    LoggedLines() {
        CArgs::NewArgs(0, nullptr);
        log_ = std::make_unique<SysLog>((dir_ / "system.log").c_str(), "");
        EXPECT_TRUE(log_->Create());
        for (char letter : {'Y', 'Z', 'D'}) CArgs::SetFArg(letter);
    }
    ~LoggedLines() {
        log_.reset();
        CArgs::NewArgs(0, nullptr);
    }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    std::string Text() const { return tltest::ReadText(dir_ / "system.log"); }
    // A line logged holds both texts.
    bool Holds(const std::string& one, const std::string& other) const {
        const std::string text = Text();
        for (size_t at = 0, end = 0; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            if (line.find(one) != std::string::npos && line.find(other) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    tltest::ScratchDir dir_;
    std::unique_ptr<SysLog> log_;
};

// The nodes a key names, in order.
inline std::vector<uint32_t> Hits(CBook& book, char kind, const std::string& key) {
    TPtr<CFindList> hits = new CFindList;
    book.FindBookKey(kind, key.c_str(), hits, true);
    std::vector<uint32_t> nodes;
    for (CItem* p = hits->HeadRaw(); p; p = p->NextRaw()) {
        nodes.push_back(static_cast<CFindItem*>(p)->GetRef()->Loc());
    }
    return nodes;
}

}  // namespace booktest
