// Where the runtime finds module files and the library symbol file.
#include <cstring>
#include <map>

#include "base/config/fileset.h"
#include "base/config/prefs.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "language/runtime/frame.h"
#include "language/runtime/registry.h"
#include "language/runtime/zintrel.h"
#include "platform/os/fileops.h"
#include "window/system/events/system.h"

namespace {

// Whether two stats show one state of an entry: the same file, kind, size and times.
bool sameState(const os::FileInfo& a, const os::FileInfo& b) {
    return a.device == b.device && a.inode == b.inode && a.directory == b.directory &&
           a.size == b.size && a.changed == b.changed && a.written == b.written;
}

std::string upperName(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = AsciiUpper(c);
    return upper;
}

// The files of the folder (written with its final "/") by their upper-cased names, each with
// the first in byte order that has it; only an entry the listing tells no kind of (a link) is
// looked at, as the file it leads to. An entry whose file is gone (a dangling link) counts as a
// file, as a search of files counts it.
std::map<std::string, std::string> folderFiles(const std::string& directory) {
    std::map<std::string, std::string> files;
    os::DirectoryList list;
    int32_t error = 0;
    if (!list.Open(directory.c_str(), error)) return files;
    std::string entry;
    os::DirectoryList::Kind kind = os::DirectoryList::Kind::other;
    while (list.Next(entry, kind, error)) {
        if (kind == os::DirectoryList::Kind::directory) continue;
        if (kind == os::DirectoryList::Kind::other) {
            os::FileInfo info;
            if (os::GetFileInfo((directory + entry).c_str(), info, error) && info.directory)
                continue;
        }
        std::string& best = files[upperName(entry)];
        if (best.empty() || entry < best) best = entry;
    }
    return files;
}

// The entry of the directory (written with its final "/") whose name equals the name ignoring
// case; of several, the first in byte order, so that the choice does not hang on the order the
// folder lists them in.
std::string entryIgnoringCase(const std::string& directory, const char* name) {
    const std::map<std::string, std::string> files = folderFiles(directory);
    const auto found = files.find(upperName(name));
    return found == files.end() ? "" : found->second;
}

}  // namespace

// Read under the preferences' own lock, and again only when they change.
std::string CZintrel::pathPreference() {
    CPreferences* prefs = CPreferences::GetInstance();
    if (!prefs) return "";
    const uint64_t changes = prefs->Changes();
    if (!textKivs_.read || textKivs_.from != prefs->Id() || textKivs_.changes != changes) {
        textKivs_ = {true, prefs->Id(), changes,
                     prefs->LockedStringPref("paths", "text-kivs/text()")};
    }
    return textKivs_.path;
}

std::string CZintrel::searchPath(const char* directory) {
    CSystem* system = CSystem::GetInstance();
    const std::string book = system ? system->BookPath() : "";
    // Without a book folder its "kivs" entry would name a folder at the root.
    const std::string parts[] = {directory ? directory : "", book.empty() ? "" : book + "/kivs",
                                 book, pathPreference(), system ? system->KivsPath() : ""};
    std::string path;
    for (const std::string& part : parts) {
        if (&part != parts) path += ";";
        path += part;
        if (path.size() >= sizeString) return "";
    }
    return path;
}

namespace {

// The file along the ";" list of folders: the name as written, else the entry that entry()
// gives for a folder and the name (one of another case). Each folder looked in, written with
// its final "/", is added to searched when given.
template <class Entry>
std::string findAlong(const char* name, const char* folders, Entry entry,
                      std::vector<std::string>* searched = nullptr) {
    if (StrEmpty(name)) return "";
    const bool bare = !std::strchr(name, '/') && !std::strchr(name, '\\');
    const std::string list = folders ? folders : "";
    for (size_t begin = 0; begin <= list.size();) {
        size_t end = list.find(';', begin);
        if (end == std::string::npos) end = list.size();
        const std::string folder = list.substr(begin, end - begin);
        begin = end + 1;
        const PathLookup exact = LookUpInPathList(name, folder.c_str(), true);
        const size_t slash = exact.path.rfind('/');
        if (searched && slash != std::string::npos)
            searched->push_back(exact.path.substr(0, slash + 1));
        if (exact.found) return exact.path;
        if (!bare || slash == std::string::npos) continue;
        const std::string directory = exact.path.substr(0, slash + 1);
        const std::string found = entry(directory, name);
        if (!found.empty()) return directory + found;
    }
    return "";
}

}  // namespace

std::string CZintrel::FindInPath(const char* name, const char* folders) {
    return findAlong(name, folders, entryIgnoringCase);
}

std::string CZintrel::ModuleFile(const std::string& folder, const std::string& module,
                                 const char* extension) {
    const std::string key = ModuleKey(module.c_str());
    return key.empty() ? "" : FindInPath((key + "." + extension).c_str(), folder.c_str());
}

std::string CZintrel::ModuleFileToWrite(const std::string& folder, const std::string& name,
                                        const char* extension) {
    const std::string found = ModuleFile(folder, name, extension);
    if (!found.empty()) return found;
    return InFolder(folder, name + "." + extension, FolderEnd::slashOrBackslash);
}

std::string CZintrel::findModuleFile(const char* name, const char* folders,
                                     std::vector<std::string>& searched,
                                     const os::StampTime& now) {
    return findAlong(
        name, folders,
        [this, &now](const std::string& directory, const char* file) {
            return listedEntry(directory, file, now);
        },
        &searched);
}

bool CZintrel::folderState(const std::string& folder, os::FileInfo& info) {
    int32_t error = 0;
    if (stats_.Info(folder, info, error) && info.directory) return true;
    info = os::FileInfo();
    return false;
}

uint64_t CZintrel::writeTime(const std::string& name) {
    os::FileInfo info;
    int32_t error = 0;
    return stats_.Info(name, info, error) ? info.writeTime : 0;
}

void CZintrel::moduleFiles(const std::string& key, const std::string& path, std::string& source,
                           std::string& compiled, const os::StampTime& now) {
    std::string id = key;
    id.append(1, '\0').append(path);
    const auto known = resolved_.find(id);
    if (known != resolved_.end()) {
        const aResolved& kept = known->second;
        bool standing = true;
        for (size_t n = 0; standing && n < kept.folders.size(); ++n) {
            aFolderState now;
            now.found = folderState(kept.folders[n], now.info);
            standing = now.found == kept.states[n].found &&
                       (!now.found || sameState(now.info, kept.states[n].info));
        }
        if (standing) {
            source = kept.source;
            compiled = kept.compiled;
            return;
        }
        resolved_.erase(known);
    }
    // Both look-ups go along the same folders: the one that went farther looked in all that
    // the other did.
    std::vector<std::string> searched;
    std::vector<std::string> searchedToo;
    source = findModuleFile((key + ".kiv").c_str(), path.c_str(), searched, now);
    compiled = findModuleFile((key + ".kob").c_str(), path.c_str(), searchedToo, now);
    if (searchedToo.size() > searched.size()) searched.swap(searchedToo);
    aResolved found{searched, {}, source, compiled};
    // As the look-ups stated them, or after them: a folder changed since now shows it, and is
    // not kept.
    for (const std::string& folder : found.folders) {
        aFolderState state;
        state.found = folderState(folder, state.info);
        if (state.found && !keepable(folder, state.info, now)) return;
        found.states.push_back(state);
    }
    resolved_[id] = std::move(found);
}

bool CZintrel::keepable(const std::string& path, const os::FileInfo& info,
                        const os::StampTime& now) {
    if (!os::StampSettled(info.changed, now)) return false;
    const auto known = localDevices_.find(info.device);
    if (known != localDevices_.end()) return known->second;
    const bool local = os::LocalFileSystem(path.c_str());
    localDevices_[info.device] = local;
    return local;
}

std::string CZintrel::listedEntry(const std::string& directory, const char* name,
                                  const os::StampTime& now) {
    os::FileInfo info;
    if (!folderState(directory, info)) return "";
    auto known = listings_.find(directory);
    if (known == listings_.end() || !sameState(known->second.folder, info)) {
        if (known != listings_.end()) listings_.erase(known);
        aListing listing{info, folderFiles(directory)};
        const auto found = listing.files.find(upperName(name));
        const std::string entry = found == listing.files.end() ? "" : found->second;
        if (keepable(directory, info, now)) listings_[directory] = std::move(listing);
        return entry;
    }
    const auto found = known->second.files.find(upperName(name));
    return found == known->second.files.end() ? "" : found->second;
}

namespace {

// A failed save is not reported: the module in memory is used. The file is written under a
// name of its own and then moved over the module's name in one step, so that another runtime
// (a book-server session loading the same module at that moment) reads the old file or the new
// one, never a part of it.
void saveCompiled(CRifList& rif, const std::string& name) {
    char id[sizeName];
    GetID(id, int16_t(sizeof id));
    const std::string written = name + "." + id;
    int32_t error = 0;
    if (rif.Save(written.c_str()) && os::Replace(written.c_str(), name.c_str(), error)) return;
    uint32_t ignored = 0;
    RemoveFile(written.c_str(), ignored);
}

}  // namespace

// ---- loading ----

TPtr<CModDesc> CZintrel::loadMod(const char* name, bool debug, bool step, void* context) {
    if (name && std::strlen(name) >= size_t(kMaxModName)) {
        error("Module name too long: %.64s", name);
        return TPtr<CModDesc>();
    }
    const std::string key = ModuleKey(name);
    if (key.empty()) {
        error("Module name empty.");
        return TPtr<CModDesc>();
    }
    TPtr<CModItem> item = modules->Find(key.c_str());
    // A built-in module that no runtime has loaded yet is loaded under the lock, so that it
    // is loaded once: a runtime that waited finds it loaded.
    std::unique_lock<std::recursive_mutex> shared(CModDict::BuiltInLoads(), std::defer_lock);
    if ((!item || !item->desc) && FindBuiltIn(key.c_str())) {
        shared.lock();
        item = modules->Find(key.c_str());
    }
    if (!item || !item->desc) {
        if (loadingNow_.count(key)) {
            SysLog::Log('S', "LoadMod: Import cycle through module %s", key.c_str());
            error("Import cycle through module %s", key.c_str());
            return TPtr<CModDesc>();
        }
        return loadNew(key, name, debug, step, context);
    }
    if (shared.owns_lock()) shared.unlock();
    TPtr<CModDesc> pm = item->desc;
    const int32_t refs = ++pm->refs;
    SysLog::Log('S', "LoadMod: Increment module %s (%d)", key.c_str(), refs);
    // A built-in module never leaves, so its imports stay loaded from its first load on: a load
    // more counts the module alone (and a release, releaseModA).
    if (pm->size < 0) return pm;
    for (size_t n = 0; n < pm->imports.size(); ++n) {
        const modImport& import = pm->imports[n];
        if (!loadMod(import.name.c_str(), debug, step, context)) {
            SysLog::Log('S', "LoadMod: Could not load module %s", import.name.c_str());
            error("Could not load module %s", import.name.c_str());
            // The failed load counts nothing: its own load and those of the imports before go.
            --pm->refs;
            for (size_t k = 0; k < n; ++k) releaseImport(pm->imports[k]);
            return TPtr<CModDesc>();
        }
    }
    return pm;
}

TPtr<CModDesc> CZintrel::loadNew(const std::string& key, const char* name, bool debug, bool step,
                                 void* context) {
    SysLog::Log('S', "LoadMod: Loading module %s", key.c_str());
    const std::string path = searchPath(CFileOps::GetFilePath(name).c_str());
    if (path.empty()) {
        error("Module search path too long for %s", key.c_str());
        return TPtr<CModDesc>();
    }
    TPtr<CRifList> rif;
    aModImage image;
    CModDesc::aSteps fused;
    if (!readImage(key, name, path, rif, image, fused, debug)) return TPtr<CModDesc>();
    if (image.IsBuiltIn() && !anInterpreter::kivAPIMatch(key.c_str(), image.exports)) {
        // A book's folders come first on the search path: a file there under a built-in
        // module's name is not what the bindings serve. The language folder's own is.
        SysLog::Log('S', "LoadMod: Module %s does not match its native bindings", key.c_str());
        CSystem* sys = CSystem::GetInstance();
        image = aModImage();
        if (!sys || !readImage(key, name, sys->KivsPath(), rif, image, fused, debug) ||
            !image.IsBuiltIn() || !anInterpreter::kivAPIMatch(key.c_str(), image.exports)) {
            error("Module %s does not match its native bindings", key.c_str());
            return TPtr<CModDesc>();
        }
    }
    if (!loadImports(key, image, debug, step, context)) return TPtr<CModDesc>();
    const bool bind = image.IsBuiltIn() && image.hasExports;
    TPtr<CModDesc> pm = new CModDesc(key.c_str());
    pm->Adopt(std::move(image), fused);
    if (!fused) keepSteps(rif, pm->steps);
    pm->refs = 1;
    pm->chunks = rif;
    if (bind) anInterpreter::kivAPIInit(pm);
    // Complete before it is inserted: other runtimes use a built-in module as soon as they
    // find it.
    if (!pm->name.base.empty()) {
        TPtr<CModItem> base = modules->Find(ModuleKey(pm->name.base.c_str()).c_str());
        if (base && base->desc) {
            pm->base = base->desc;
            pm->baseOffset = int16_t(base->desc->size + base->desc->baseOffset);
        }
    }
    modules->Insert(key.c_str(), new CModItem(key.c_str(), pm), atTail);
    if (pm->size >= 0) initModule(pm, name, debug, step, context);
    SysLog::Log('S', "LoadMod: Loading %s completed (%d)", name, pm->refs.load());
    return pm;
}

bool CZintrel::readImage(const std::string& key, const char* name, const std::string& path,
                         TPtr<CRifList>& rif, aModImage& image, CModDesc::aSteps& fused,
                         bool debug) {
    fused = nullptr;
    if (!readModule(key, name, path, rif, image, fused, debug)) return false;
    if (!EqualNoCase(image.name.name.c_str(), key.c_str())) {
        SysLog::Log('S', "LoadMod: Module name (%s) does not match file name (%s)",
                    image.name.name.c_str(), key.c_str());
        error("Module name (%s) does not match file name (%s)", image.name.name.c_str(),
              key.c_str());
        return false;
    }
    // A procedure without code could only be run wild: the module is refused.
    for (size_t n = 0; n < image.procs.size(); ++n) {
        if (!image.HasCode(int(n))) {
            error("No Proc code for Proc index in module %s", name);
            return false;
        }
    }
    return true;
}

bool CZintrel::decodeImage(const std::string& key, CRifList& rif, aModImage& image) {
    if (image.Read(rif)) return true;
    SysLog::Log('S', "LoadMod: %s", image.Message().c_str());
    // Without its NAME the file says nothing of the module it was meant to be.
    if (!rif.FindChunk(kChunkName)) {
        error("%s", image.Message().c_str());
    } else {
        error("%s in module %s", image.Message().c_str(), key.c_str());
    }
    return false;
}

bool CZintrel::readModule(const std::string& key, const char* name, const std::string& path,
                          TPtr<CRifList>& rif, aModImage& image, CModDesc::aSteps& fused,
                          bool debug) {
    // Every check below is of the files as they stand now (or later), each file stated once.
    stats_.Refresh();
    // Read before the first stat: a change after it stamps the folder or file anew.
    const os::StampTime now = os::StampClock();
    os::StatMemo::Pass pass(stats_);
    std::string source;
    std::string compiled;
    moduleFiles(key, path, source, compiled, now);
    if (source.empty() && compiled.empty()) return false;
    os::FileInfo code;
    int32_t failure = 0;
    if (compiled.empty() || !stats_.Info(compiled, code, failure)) code = os::FileInfo();
    if (!source.empty() && (compiled.empty() || writeTime(source) > code.writeTime))
        return compileModule(key, name, source, rif, debug) && decodeImage(key, *rif, image);
    const auto known = readModules_.find(compiled);
    if (known != readModules_.end() && sameState(known->second.file, code)) {
        rif = known->second.rif;
        image = known->second.image.Copy();
        fused = known->second.steps;
        return true;
    }
    rif = new CRifList(kFormModule);
    if (!rif->Load(compiled.c_str()) || !decodeImage(key, *rif, image)) return false;
    if (keepable(compiled, code, now))
        readModules_[compiled] = aReadModule{code, rif, image.Copy(), nullptr};
    else
        readModules_.erase(compiled);
    return true;
}

void CZintrel::keepSteps(const TPtr<CRifList>& rif, const CModDesc::aSteps& steps) {
    for (auto& [file, kept] : readModules_) {
        if (kept.rif == rif) kept.steps = steps;
    }
}

bool CZintrel::compileModule(const std::string& key, const char* name, const std::string& source,
                             TPtr<CRifList>& rif, bool debug) {
    rif = new CRifList(kFormModule);
    TPtr<CStrList> lines = new CStrList;
    if (!lines->Load(source.c_str())) {
        error("Could not find %s", source.c_str());
        return false;
    }
    SysLog::Log('S', "LoadMod: Compiling module %s", key.c_str());
    compiling = key;
    if (!Compile(lines, rif, debug)) {
        error("Module %s contains errors", name);
        return false;
    }
    const std::string bare = CFileOps::CutExtension(CFileOps::CutFilePath(source.c_str()).c_str());
    saveCompiled(*rif, ModuleFileToWrite(CFileOps::GetFilePath(source.c_str()), bare, "kob"));
    return true;
}

bool CZintrel::loadImports(const std::string& key, aModImage& image, bool debug, bool step,
                           void* context) {
    loadingNow_.insert(key);
    for (size_t n = 0; n < image.imports.size(); ++n) {
        modImport& import = image.imports[n];
        TPtr<CModDesc> pm = loadMod(import.name.c_str(), debug, step, context);
        if (!pm) {
            loadingNow_.erase(key);
            SysLog::Log('S', "LoadMod: Could not load module %s", import.name.c_str());
            error("Could not load module %s", import.name.c_str());
            // The imports loaded before are given back: each try would count them up again.
            for (size_t k = 0; k < n; ++k) {
                releaseImport(image.imports[k]);
                image.imports[k].modDesc = nullptr;
            }
            return false;
        }
        import.modDesc = pm.Ptr();
    }
    loadingNow_.erase(key);
    return true;
}

void CZintrel::initModule(CModDesc* pm, const char* name, bool debug, bool step, void* context) {
    SysLog::Log('S', "LoadMod: Initializing %s (%d)", name, pm->refs.load());
    pm->frame = std::make_unique<aFrame>(pm, nullptr, 0, 0);
    if (CSystem* sys = system()) sys->Zintra(this);
    try {
        interpreter->Interpret(pm->frame.get(), CBitset(0), debug, step, context);
    } catch (const anExcept&) {
        // The interpreter has shown the error; a module whose body failed stays loaded.
    }
}

void CZintrel::addRef(const char* name) {
    const std::string key = ModuleKey(name);
    TPtr<CModItem> item = modules->Find(key.c_str());
    if (!item || !item->desc) return;
    ++item->desc->refs;
    if (item->desc->size < 0) return;
    for (const modImport& import : item->desc->imports) addRef(import.name.c_str());
}

bool CZintrel::LoadEx(const char* name, bool debug, bool step, void* context) {
    if (StrEmpty(name) || loading) return false;
    loading = true;
    const bool loaded = bool(loadMod(name, debug, step, context));
    loading = false;
    return loaded;
}

bool CZintrel::Unload(const char* name) { return StrEmpty(name) || releaseModB(name); }

bool CZintrel::releaseModB(const char* name) {
    if (StrEmpty(name)) return true;
    const std::string key = ModuleKey(name);
    TPtr<CModItem> item = modules->Find(key.c_str());
    if (!item || !item->desc) return false;
    SysLog::Log('S', "releaseModB: Releasing %s (%d)", key.c_str(), item->desc->refs.load());
    return releaseModA(item->desc);
}

// A built-in module stays in the process's list: its descriptor is released without its name
// being looked up again. A script module's is looked up: it may have left.
void CZintrel::releaseImport(const modImport& import) {
    if (import.modDesc && import.modDesc->size < 0) {
        releaseModA(import.modDesc);
    } else {
        releaseModB(import.name.c_str());
    }
}

bool CZintrel::releaseModA(CModDesc* pm) {
    if (!pm) return false;
    if (pm->size < 0) {
        // Other runtimes count the same module at once: one less, never below 0.
        int32_t refs = pm->refs.load(std::memory_order_relaxed);
        while (refs > 0 && !pm->refs.compare_exchange_weak(refs, refs - 1)) {
        }
        return true;
    }
    if (pm->refs <= 0) return true;
    // Every load of a module loaded its imports once more: every release lets them go once.
    if (--pm->refs > 0) {
        for (const modImport& import : pm->imports) releaseImport(import);
        return true;
    }
    TPtr<CModDesc> hold(pm);
    if (!pm->base && pm->size > 0 && pm->frame) interpreter->ReleaseVars(pm->frame->fp, pm->size);
    for (modImport& import : pm->imports) {
        releaseImport(import);
        import.modDesc = nullptr;
    }
    // A global typed by this module would point at a freed descriptor.
    if (pm->size >= 0) globals->Untype(reinterpret_cast<uintptr_t>(pm));
    // A script module without variables (size 0) leaves too: it would keep its count of 0 and
    // never run its body again.
    if (pm->size >= 0 && modules->Find(pm->GetStringPtr())) modules->Remove(atAfter);
    return true;
}
