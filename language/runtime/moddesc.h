// CModDesc, the descriptor of a loaded module, and CModDict, the dictionary of loaded modules.
//
// A runtime's script modules are private to it; built-in modules (a negative size), loaded
// once, stand in one process-wide list that every runtime's dictionary also searches. Keys are
// module names in upper case.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/core/hshlist.h"
#include "base/core/riff.h"
#include "base/core/strlist.h"
#include "language/compiler/modfile.h"
#include "language/runtime/fusion.h"
#include "language/runtime/typecodes.h"

class aFrame;

// The word after the last of every procedure's code: an instruction no file may hold, so that
// code running past its end stops at it instead of reading on.
constexpr uint8_t kCodeEnd = 0xFE;

// What a method call instruction found the last time it ran: for an object of class cls, the
// export of holder (cls or one of its bases) that it calls, and how many arguments a binding
// takes. A script class's descriptor goes when its module is released, and a descriptor loaded
// later may get its address: the site serves only the descriptor whose serial (CAtom::Id, unique
// in the process) it saw. While that one lives it holds its bases, and so holder and method.
struct aCallSite {
    CModDesc* cls = nullptr;
    uint32_t clsId = 0;
    int32_t params = 0;
    CModDesc* holder = nullptr;
    const modExport* method = nullptr;
};

// The item text is the key. The tables are the module file's loaded entries; procs[n].code
// points into code[n].
class CModDesc : public CStrItem {
    TL_TYPE(ModDesc, CStrItem)
public:
    explicit CModDesc(const char* key);
    // Logs "Deleting", then drops the module frame (and so the module variables), the chunk
    // file and the base.
    ~CModDesc() override;

    // Takes over the tables of a module read from its file; each procedure's code gets kCodeEnd
    // after its last word, and its table of steps: those given, made for the same file by an
    // earlier load, else made now.
    using aSteps = std::shared_ptr<const std::vector<aStepTable>>;
    void Adopt(aModImage&& image, aSteps fused = nullptr);

    modName name;
    // Loads not yet released. Atomic and 32-bit: every runtime of the process counts its loads
    // of a built-in module here, without a lock.
    std::atomic<int32_t> refs{0};
    int16_t size = 0;  // cells of the module body; negative for a built-in module
    TPtr<CModDesc> base;
    int16_t baseOffset = 0;  // with a base: base's size + base's baseOffset
    std::vector<modExport> exports;
    aTypeCheck typeCheck = nullptr;
    std::vector<modProc> procs;
    std::vector<modExportVar> exportVars;
    std::unique_ptr<aFrame> frame;
    std::vector<modImport> imports;
    TPtr<CRifList> chunks;
    std::vector<std::vector<uint32_t>> code;
    // Per procedure, per code word: what the interpreter runs from the word (made at load, and
    // shared by the loads of one file: nothing changes them).
    aSteps steps;
    // Per procedure, per code word: the method calls' last look-ups (made at load for the
    // procedures whose steps call methods, else on first use).
    std::vector<std::vector<aCallSite>> sites;
};

class CModItem : public CStrItem {
    TL_TYPE(ModItem, CStrItem)
public:
    CModItem(const char* key, TPtr<CModDesc> desc);
    ~CModItem() override;

    // The key is the upper-cased name (a char*): an exact comparison.
    bool match(void* key) override;

    TPtr<CModDesc> desc;
};

// Buckets chosen by the text hash of the name; module items answer to their names only, so
// buckets find them by the name's hash.
class CModList : public CTextHshList {
public:
    explicit CModList(int16_t size) : CTextHshList(size, CModItem::kType) {}
};

class CModDict : public CAtom {
    TL_TYPE(ModDict, CAtom)
public:
    // The runtime uses 32 buckets. The first dictionary of the process also makes the shared
    // list of built-in modules, with the same count.
    explicit CModDict(int16_t size);
    ~CModDict() override;

    // The item of that name, from the own list, else from the shared list; empty for an empty
    // name or one that is not loaded. The bucket searched last keeps its cursor on the item.
    // A built-in module found once is found again without the shared list's lock: it stays
    // for the process (unless CModDict::Forget takes it out).
    TPtr<CModItem> Find(const char* key);
    // Into the shared list for a built-in module, else into the own list.
    virtual bool Insert(const char* key, TPtr<CItem> item, AtWhere where);
    // Removes and discards the script module the last Find found (nothing after a Find that
    // found nothing or a built-in module); the bucket's cursor goes where says.
    virtual TPtr<CItem> Remove(AtWhere where);

    // Whether a script module is loaded in this dictionary (built-in modules are shared).
    bool HoldsScriptModules() const;

    // The process-wide list of built-in modules.
    static CModList* SharedModules();
    // Held while a runtime loads a built-in module that is not in the shared list yet, so that
    // two runtimes never load one twice. Counting loads takes no lock.
    static std::recursive_mutex& BuiltInLoads();
    // Takes a built-in module out of the shared list, for a host (a test) that loads one of its
    // own in its place; every dictionary looks it up again.
    static void Forget(const char* key);

private:
    TPtr<CModItem> findIn(CModList* modules, const std::string& key);

    TPtr<CList> list;
    TPtr<CModList> modules;
    // The built-in modules this dictionary found in the shared list, as the list stood at
    // that count of Forget calls.
    std::map<std::string, TPtr<CModItem>> builtIns_;
    uint64_t forgotten_ = 0;
};
