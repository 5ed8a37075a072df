// CZintrel: the Zintra language runtime, the one class through which the rest of the system
// compiles, loads and runs scripts (the libraries see it as CZintra). Each runtime owns its
// compiler, its symbol, type and class tables with the language's fixed vocabulary, its dictionary
// of loaded modules and its table of globals.
//
// A runtime serves one thread at a time and locks nothing; runtimes share only the process-wide
// built-in modules and the system object. Errors shown to the user (error, ShowMessage) go to a
// message box and the log; the log letters are 'S' loading and running, 'D' errors.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/core/strlist.h"
#include "base/core/zintra.h"
#include "language/compiler/classes.h"
#include "language/compiler/compiler.h"
#include "language/compiler/ident.h"
#include "language/compiler/symbols.h"
#include "language/runtime/cells.h"
#include "language/runtime/globals.h"
#include "language/runtime/interpreter.h"
#include "language/runtime/moddesc.h"
#include "platform/os/pathwatch.h"

class CSystem;

class CZintrel : public CZintra {
    TL_TYPE(Zintrel, CZintra)
public:
    // A complete runtime: empty tables, the compiler, an empty module dictionary and global table
    // (32 buckets each), then the standard symbols and procedures.
    CZintrel();
    ~CZintrel() override;

    // A number that stands for this runtime where a host hands it to scripts (an event's
    // argument): an address token (it holds nothing of the runtime, and lapses in time).
    uint32_t Token();

    // ---- reuse: a host that runs many short requests keeps its runtimes ----
    // Whether the runtime can serve as a new one after Reset: it compiled nothing (its tables
    // hold the language's fixed vocabulary only), holds no script module (so no module
    // variables, and no receiver's module) and is not running or loading.
    bool Reusable() const;
    // Back to the state of a new runtime: no globals, no names, no last result. Only for a
    // Reusable runtime.
    void Reset();
    // The loader learns through the watch that the files and folders it checked before stand
    // as they were, instead of a stat of each on every load (a host whose runtimes load the
    // same modules request after request shares one among them).
    void WatchFiles(std::shared_ptr<os::PathWatch> watch) { stats_.Watch(std::move(watch)); }

    // A list of names a host may attach; the runtime does not read it.
    void SetNames(TPtr<CStrList> list) { names = list; }
    TPtr<CStrList> GetNames() { return names; }

    // ---- globals: names ignore case; a lookup makes the global ----
    aVar* Global(const char* name);
    // The global's payload word (an object global: the object).
    uintptr_t GetGlobal(const char* name) override;
    // Stores both words after releasing the cell; a text (val its characters) is copied, the
    // caller keeps its own. A typ above the scalars is a module descriptor; for a built-in
    // module the global holds a reference on the object and one on the descriptor, both given
    // back when the global lets the object go (set again, released, or the table goes).
    void SetGlb(const char* name, uintptr_t typ, uintptr_t val) override;
    // A host object as a global typed by the module named type (loaded, and left loaded); false
    // when the module cannot be had.
    bool SetGlobal(const char* name, const char* type, uintptr_t object) override;
    void SetStrGlb(const char* name, const char* text) override;
    // The cell becomes unknown; the global stays.
    void ReleaseGlb(const char* name) override;

    // ---- running ----
    // The guard of this runtime's runs from now on (null: none), asked now and then whether a
    // run may go on (see aRunGuard); it must outlive them.
    void Guard(aRunGuard* guard);
    // Rewrites "module.proc(arg, ...)", or "proc(arg, ...)" with the module given apart (a file
    // name: its directory and extension are dropped), in place into "|module|proc|arg,..." with
    // the arguments trimmed and unquoted. A text whose first character is neither a letter nor a
    // digit and comes again later is in that form already; a first such character that does not
    // come again is dropped. False for an empty expression, module or procedure, parts of 512
    // characters or more, or a result that does not fit the buffer.
    static bool ParseModProcExp(char* expression, int size, const char* module);
    // Keeps both words of the outermost procedure's result; the payload stays the caller's.
    void setReturn(aVar* cell);
    // Releases what the last result held; it becomes unknown.
    void dropReturn();
    // Runs procedure proc of a loaded module; the module's name is cut from its path and
    // extension. A name of the form "|module|proc|parameter" with no procedure and parameter
    // given is taken apart. The parameter reaches the script through the system object, which
    // has its earlier parameter again after the run (a script's run nested in another). A
    // module that was not loaded is loaded for the run and released after it. True exactly
    // when the procedure returns the boolean true.
    bool Run(const char* module, const char* proc, const char* parameter, bool debug, bool step,
             void* context) override;
    // Runs "module.proc(arg, ...)", or "proc(arg, ...)" of the module given apart.
    bool Run(const char* expression, const char* module, bool debug, bool step,
             void* context) override;
    // Runs an exported procedure without parameters of a loaded script module; false when the
    // module does not export it, the run fails, or kMaxNestedRuns runs are under way already
    // (scripts that run procedures, which run others).
    static constexpr int32_t kMaxNestedRuns = 16;
    bool runProc(TPtr<CModDesc> module, const char* proc, bool debug, bool step, void* context);

    // ---- modules ----
    // The module's key: the name without directory and extension, trimmed, in capitals.
    static std::string ModuleKey(const char* name);
    // A module already in the dictionary; "Module name empty." for an empty key.
    TPtr<CModDesc> findMod(const char* name);
    // Loads a module (its imports first, then its body runs once), or counts one load more of a
    // module in the dictionary, its imports too. Empty on failure, after the message; a failed
    // load leaves no count behind, neither its own nor its imports'.
    TPtr<CModDesc> loadMod(const char* name, bool debug, bool step, void* context);
    // One load more of a loaded module and its imports; nothing for one not loaded.
    void addRef(const char* name);
    // Load and release for the host: LoadEx refuses to run inside itself.
    bool LoadEx(const char* name, bool debug, bool step, void* context) override;
    bool Unload(const char* name) override;
    // One load less; at the last, a script module's variables and imports are released and it
    // leaves the dictionary. releaseModB is false for a name that is not loaded.
    bool releaseModB(const char* name);
    bool releaseModA(CModDesc* module);
    // Where modules are looked for, ";"-joined: the directory given, the book's "kivs" folder, the
    // book folder, the "text-kivs" path preference and the language source folder. Empty parts stay
    // empty entries; empty when the path is sizeString or longer.
    std::string searchPath(const char* directory);
    // The file along a ";" list of folders: the name as written, else a file of the name in another
    // case (of several, the first in byte order). The full name; empty when none is found.
    static std::string FindInPath(const char* name, const char* folders);
    // The one rule for the names of a module's files (sources, compiled modules, listings), which
    // the loader, the compile and decompile drivers, the modes and the start-up's sweep follow.
    // A module is named ignoring case, and so are its files: in a folder (or along a ";" list of
    // them), the file of a module and an extension is the one FindInPath finds for its key and
    // the extension. A file written for a module into a folder goes over that one, else it takes
    // the name of the file it is made from (a compiled module its source's, a listing its
    // compiled module's) as that is written.
    static std::string ModuleFile(const std::string& folder, const std::string& module,
                                  const char* extension);
    static std::string ModuleFileToWrite(const std::string& folder, const std::string& name,
                                         const char* extension);

    // ---- compiling (language/compiler/drivers.cpp) ----
    // The source lines into the chunk file; the library symbols are read first, once. False
    // after a compile error (the compiler's errorText says why), or when the first call finds
    // no library symbol file.
    bool Compile(TPtr<CStrList> source, TPtr<CRifList> target, bool debug);
    // A module name without extension, with or without a folder: its ".kiv" compiled into
    // ".kob" and ".lst" beside the source.
    bool CompileZintra(const char* name, bool interactive, bool debug) override;
    // A XUL file: the script of its "script" element compiled to check it, or the module its
    // "src" names compiled as CompileZintra does.
    bool CompileXUL(const char* name, bool interactive, bool debug) override;
    // CompileXUL for a ".xul" name, else CompileZintra.
    bool CompileModule(const char* name, bool interactive, bool debug) override;
    bool Decompile(const char* codeFile, const char* listFile, const char* sourceFile) override;
    using CZintra::CompileModule;
    using CZintra::CompileXUL;
    using CZintra::CompileZintra;

    // ---- messages and log ----
    void WriteString(char category, const char* text);
    // Nothing for an empty format; the text is cut to sizeString - 1.
    void Printf(char category, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A message box captioned "Zintra" and a log line under 'D'.
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ShowMessage(const char* caption, const char* text) override;

    // ---- the language's vocabulary ----
    void enterStdSymbols();
    void enterStdSym(uint16_t entry, const char* word, symbol code);
    void enterStdProcs();
    // Append a library or standard symbol; its index, or 0 after reporting a full table.
    int16_t stdCnst(const char* name, int32_t value, int16_t type, int16_t level);
    int16_t stdStr(const char* name, const char* text, int16_t type, int16_t level);
    int16_t stdProc(const char* name, int32_t code, int16_t type);
    // One parameter more for the procedure stdProc appended last.
    void stdParm(int16_t type);
    // The code of a reserved word (case ignored), else symIdent.
    symbol ReservedWord(const char* id) const;
    // The code of a single character, 0 when it has none.
    symbol CharCode(char c) const;
    // The mnemonic of an opcode: five characters.
    static const char* Mnemonic(uint8_t op);

    // The library symbol file: every record into the tables. 0 after the last line, errFileOpen
    // when the file cannot be opened, else the read's error code.
    uint32_t enterLibSymbols(const char* fileName);
    // Whether the type or class list has changed since it was made; nothing is written.
    bool dumpLibSymbols();
    // Before a compile: on the first call, "zintra.sym" from the language source folder into the
    // tables. False only when that first call finds no file; later calls do nothing.
    bool libSymbols();
    // Entry n of the symbol table, below kMaxSymbols, made when it is first reached: the table
    // is reserved whole, so that growing it never moves an entry a caller holds, but a run that
    // compiles little touches only the memory of the entries it uses.
    anIdent& SymbolEntry(int n);

    bool symbolsLoaded = false;
    int32_t libStringCount = 0;
    bool loading = false;
    int16_t symbolCount = 0;  // entries in use; the next symbol takes symbolCount + 1
    TPtr<CStrList> stringConstants;
    TPtr<CTypes> types;
    TPtr<CClasses> classes;
    std::vector<anIdent> table;  // the entries reached so far; kMaxSymbols reserved
    char reservedWords[kReservedWords][kMaxWord + 1] = {};
    int32_t reservedCodes[kReservedWords] = {};
    int32_t charCodes[128] = {};
    int16_t paramTypes[kParamRows][kParamColumns] = {};
    bVar returnValue;
    std::string compiling;  // the module the loader compiles
    std::unique_ptr<aCompiler> compiler;
    std::unique_ptr<anInterpreter> interpreter;
    TPtr<CModDict> modules;
    TPtr<CGlobals> globals;
    TPtr<CStrList> names;

private:
    // The loads of a module from its file, and of its body.
    TPtr<CModDesc> loadNew(const std::string& key, const char* name, bool debug, bool step,
                           void* context);
    // The module's file found along path (";"-joined folders), compiled first when its source
    // is newer, and decoded (a file read before and unchanged since is not read again, and
    // fused gets the steps an earlier load made of it); readImage also checks it.
    bool readModule(const std::string& key, const char* name, const std::string& path,
                    TPtr<CRifList>& rif, aModImage& image, CModDesc::aSteps& fused, bool debug);
    bool compileModule(const std::string& key, const char* name, const std::string& source,
                       TPtr<CRifList>& rif, bool debug);
    // False after the message for a damaged file.
    bool decodeImage(const std::string& key, CRifList& rif, aModImage& image);
    bool readImage(const std::string& key, const char* name, const std::string& path,
                   TPtr<CRifList>& rif, aModImage& image, CModDesc::aSteps& fused, bool debug);
    // Keeps the steps made of the file read as rif for its later loads.
    void keepSteps(const TPtr<CRifList>& rif, const CModDesc::aSteps& steps);
    bool loadImports(const std::string& key, aModImage& image, bool debug, bool step,
                     void* context);
    // One load of an imported module less.
    void releaseImport(const modImport& import);
    void initModule(CModDesc* pm, const char* name, bool debug, bool step, void* context);
    // The system object: the global "system", else the process's own.
    CSystem* system();
    // The three below look at the files within one pass of stats_, begun after the stamp clock
    // read now (see keepable).
    // FindInPath, the folders listed once and again only when they change; each folder looked
    // in is added to searched.
    std::string findModuleFile(const char* name, const char* folders,
                               std::vector<std::string>& searched, const os::StampTime& now);
    // The module's source (".kiv") and compiled (".kob") files along path, as findModuleFile
    // finds them (empty where there is none); found again only when a folder looked in has
    // changed.
    void moduleFiles(const std::string& key, const std::string& path, std::string& source,
                     std::string& compiled, const os::StampTime& now);
    // The file of the folder whose name equals the name ignoring case (the first in byte order).
    std::string listedEntry(const std::string& directory, const char* name,
                            const os::StampTime& now);
    // The stat of a folder, through stats_: false when the name is no folder, or not there.
    bool folderState(const std::string& folder, os::FileInfo& info);
    // A file's write time (0 when it cannot be had), through stats_.
    uint64_t writeTime(const std::string& name);
    // Whether what a stat made after the stamp clock read now showed of the path may be kept, to
    // be judged unchanged later by a stat that shows the same: a change from now on would stamp
    // it anew, and its file system is one this machine stamps.
    bool keepable(const std::string& path, const os::FileInfo& info, const os::StampTime& now);

    int16_t newSymbol(const char* name);
    void libConstant(CRecord& record, const std::string& line);

    int16_t lastStdProc_ = 0;
    // Keys of the modules whose imports are loading: a module met again there is a cycle.
    std::set<std::string> loadingNow_;
    // Runs of runProc under way on this runtime: each holds a whole interpreter loop on the
    // thread's stack.
    int32_t runsUnderWay_ = 0;

    // What the loader read of the file system, kept for the runtime's life (Reset keeps it:
    // scripts never see it) and checked on every use against a stat of the file or folder,
    // which must show the same state (a file added, removed or renamed in a folder, or a file
    // written, changes its change time). Only what keepable allows is kept: a change within
    // the file system's clock tick would leave the change time as it was.
    struct aListing {
        os::FileInfo folder;
        // The upper-cased names, each with the first file in byte order that has it.
        std::map<std::string, std::string> files;
    };
    struct aReadModule {
        os::FileInfo file;
        TPtr<CRifList> rif;
        aModImage image;
        CModDesc::aSteps steps;
    };
    // A folder looked in, as a stat showed it; found is false for a name that is no folder.
    struct aFolderState {
        bool found = false;
        os::FileInfo info;
    };
    // Where a module's files were found, by its key and search path: kept while every folder
    // looked in (up to the one that held a file; all of them for one not found) stands as it
    // was.
    struct aResolved {
        std::vector<std::string> folders;
        std::vector<aFolderState> states;
        std::string source;
        std::string compiled;
    };
    std::map<std::string, aListing> listings_;
    std::map<std::string, aReadModule> readModules_;
    std::map<std::string, aResolved> resolved_;
    // Whether the file system of a device is one this machine stamps (os::LocalFileSystem), by
    // the device of the folders and files the loader keeps.
    std::map<uint64_t, bool> localDevices_;
    // The "text-kivs" path preference as read from that preferences object at that count of
    // its changes.
    struct aKeptPath {
        bool read = false;
        uint32_t from = 0;
        uint64_t changes = 0;
        std::string path;
    };
    aKeptPath textKivs_;
    // The stats the loader's checks make, kept while the host's watch (if any) allows.
    os::StatMemo stats_;
    std::string pathPreference();
};
