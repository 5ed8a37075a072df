/*
 * Prepares loaded modules for the interpreter and keeps them findable by upper-cased name. A
 * descriptor takes over a file's tables through Adopt, which wires each procedure to its code,
 * steps and call sites. Dictionaries wrap descriptors in items: the sign of the module's size
 * decides whether Insert files one privately or in the process-wide list, and Find tries the
 * private list first. Find also leaves a bucket cursor behind, which Remove depends on, so a
 * removal must follow its look-up with no other Find between.
 */
#include "language/runtime/moddesc.h"

#include <algorithm>
#include <cstring>

#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "language/runtime/frame.h"

namespace {

// Made by the first dictionary and kept to the end of the process: built-in modules serve
// every runtime, the server's session threads included, so the list is used under its lock.
std::mutex sharedLock;
CModList* sharedModules = nullptr;
std::recursive_mutex loadingLock;
// Calls of CModDict::Forget: a dictionary's known built-in modules stand while it is unchanged.
std::atomic<uint64_t> forgetCalls{0};

// Works on a copy, so the caller's text keeps its case; a null name becomes the empty key.
std::string upper(const char* text) {
    std::string key = text ? text : "";
    CapStr(key.data());
    return key;
}

}  // namespace

// ---- CModDesc ----

CModDesc::CModDesc(const char* key) : CStrItem(key) { SetTypeCode(kType); }

CModDesc::~CModDesc() {
    SysLog::Log('S', "Deleting %s", name.name.c_str());
    // Members are destroyed in reverse order of declaration, which would drop the chunks and the
    // code before the frame. Resetting it here lets the frame go while both, and the base, still
    // stand.
    frame.reset();
    chunks = nullptr;
    base = nullptr;
}

void CModDesc::Adopt(aModImage&& image, aSteps fused) {
    name = std::move(image.name);
    size = name.size;
    imports = std::move(image.imports);
    exports = std::move(image.exports);
    exportVars = std::move(image.exportVars);
    procs = std::move(image.procs);
    code = std::move(image.code);
    const size_t coded = std::min(procs.size(), code.size());
    for (size_t n = 0; n < coded; ++n) {
        if (!procs[n].code) continue;
        // The append may move the vector's storage, so the procedure's code pointer is taken only
        // afterwards. The code must not grow once Adopt has set it.
        code[n].push_back(kCodeEnd);
        procs[n].code = code[n].data();
    }
    // Tables from an earlier load fit only if they cover the same number of code blocks; with 12
    // blocks and 11 tables, all are made anew.
    if (!fused || fused->size() != code.size()) {
        auto made = std::make_shared<std::vector<aStepTable>>(code.size());
        for (size_t n = 0; n < coded; ++n) {
            if (procs[n].code)
                (*made)[n] = FuseCode(code[n].data(), code[n].size(), procs[n].dtaSz,
                                      int32_t(procs.size()));
        }
        fused = std::move(made);
    }
    steps = std::move(fused);
    sites.resize(procs.size());
    for (size_t n = 0; n < coded; ++n) {
        if (!procs[n].code) continue;
        const aStepTable& table = (*steps)[n];
        procs[n].steps = table.steps.data();
        procs[n].stepAt = table.at.data();
        // The method calls' steps find their sites from the frame: made now, never moved.
        if (table.methodCalls) {
            // The size already counts the end word: 10 words of code give 11 sites, so a word's
            // index also serves as its site's index.
            sites[n].resize(code[n].size());
            procs[n].sites = sites[n].data();
        }
    }
}

// ---- CModItem ----

CModItem::CModItem(const char* key, TPtr<CModDesc> module) : CStrItem(key), desc(module) {
    SetTypeCode(kType);
}

CModItem::~CModItem() = default;

bool CModItem::match(void* key) {
    return key && std::strcmp(GetStringPtr(), static_cast<const char*>(key)) == 0;
}

// ---- CModDict ----

CModDict::CModDict(int16_t size) : modules(new CModList(size)) {
    SetTypeCode(kType);
    std::lock_guard<std::mutex> hold(sharedLock);
    if (!sharedModules) {
        sharedModules = new CModList(size);
        sharedModules->RegRef();
    }
}

CModDict::~CModDict() = default;

std::recursive_mutex& CModDict::BuiltInLoads() { return loadingLock; }

CModList* CModDict::SharedModules() {
    std::lock_guard<std::mutex> hold(sharedLock);
    return sharedModules;
}

TPtr<CModItem> CModDict::findIn(CModList* table, const std::string& key) {
    void* k = const_cast<char*>(key.c_str());
    // Kept in the member even when the search fails; Find clears it before turning to the built-in
    // modules.
    list = table->List(k);
    if (!list->FindFirst(k)) return TPtr<CModItem>();
    return tlCast<CModItem>(list->Item());
}

TPtr<CModItem> CModDict::Find(const char* key) {
    if (StrEmpty(key)) return TPtr<CModItem>();
    const std::string name = upper(key);
    if (TPtr<CModItem> item = findIn(modules, name)) return item;
    // Remove takes what Find found: nothing after a failed look-up or a built-in module.
    list = nullptr;
    // Read before the shared list is searched. If Forget raises the count from 4 to 5 in between,
    // the result is cached under 4, and the next Find sees 5 and empties the cache.
    const uint64_t forgotten = forgetCalls.load(std::memory_order_acquire);
    if (forgotten != forgotten_) {
        builtIns_.clear();
        forgotten_ = forgotten;
    }
    const auto known = builtIns_.find(name);
    if (known != builtIns_.end()) return known->second;
    std::lock_guard<std::mutex> hold(sharedLock);
    TPtr<CList> bucket = sharedModules->List(const_cast<char*>(name.c_str()));
    if (!bucket->FindFirst(const_cast<char*>(name.c_str()))) return TPtr<CModItem>();
    TPtr<CModItem> item = tlCast<CModItem>(bucket->Item());
    if (item) builtIns_.emplace(name, item);
    return item;
}

void CModDict::Forget(const char* key) {
    const std::string name = upper(key);
    std::lock_guard<std::mutex> hold(sharedLock);
    if (!sharedModules) return;
    void* k = const_cast<char*>(name.c_str());
    // Each pass searches from the start again, so duplicates under the name go too.
    TPtr<CList> bucket = sharedModules->List(k);
    while (bucket->FindFirst(k)) bucket->Remove(atAfter, true);
    forgetCalls.fetch_add(1, std::memory_order_acq_rel);
}

bool CModDict::HoldsScriptModules() const {
    for (int16_t i = 0; i < modules->Size(); ++i) {
        const TPtr<CList> bucket = modules->GetList(i);
        if (bucket && bucket->Number() > 0) return true;
    }
    return false;
}

bool CModDict::Insert(const char* key, TPtr<CItem> item, AtWhere where) {
    std::string name = upper(key);
    TPtr<CModItem> entry = tlCast<CModItem>(item);
    TL_ASSERT_AS(entry && entry->desc, "ModItem");
    // Size 0 counts as a script module; only negative sizes reach the shared list and its lock.
    if (entry->desc->size >= 0) return modules->Insert(name.data(), item, where);
    std::lock_guard<std::mutex> hold(sharedLock);
    return sharedModules->Insert(name.data(), item, where);
}

// What Find leaves in list is a bucket of the dictionary's own list, which no other thread
// touches.
TPtr<CItem> CModDict::Remove(AtWhere where) {
    if (!list) return TPtr<CItem>();
    if (TPtr<CModItem> item = tlCast<CModItem>(list->Item())) {
        SysLog::Log('S', "Removing %s", item->desc ? item->desc->name.name.c_str() : "");
    }
    return list->Remove(where, true);
}
