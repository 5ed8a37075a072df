// The environment's menu commands: new and open book, compile and decompile, debug mode, script
// events, about, and the debugger window.
#include <cstring>
#include <filesystem>
#include <string>

#include "app/environment/tolvane.h"
#include "app/modes.h"
#include "base/config/fileset.h"
#include "base/config/prefs.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "language/compiler/dezintra.h"
#include "language/debugger/nittle.h"
#include "language/runtime/zintrel.h"
#include "window/system/controls/accept.h"
#include "window/system/events/system.h"
#include "window/system/graphics/font.h"

namespace {

// The largest value an entry takes, and the flags of the commands' message boxes.
constexpr int16_t kEntrySize = 1024;
constexpr uint32_t kCommandBox = 0x00400001;

// The entry of a module to compile, which the debugger asks with too.
constexpr const char* kCompileEntryLabel = "Module Name:";
constexpr const char* kCompileEntryType = "F|kivs|Zintra Module (*.kiv)|*.kiv";

// The first line is the about text's own, kept as the product has always shown it: it names the
// edition, not the platform the program runs on.
constexpr const char* kAboutText =
    "Windows Version\n"
    "Tolvane 1.0, the book environment\n"
    "Copyright the Tolvane authors. All rights reserved.";

void tell(const char* title, const std::string& text) {
    SessionBox(title, text.c_str(), kCommandBox);
}

bool isFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

CheckFlag checkOf(bool checked) { return checked ? cfChecked : cfUnchecked; }

}  // namespace

std::optional<std::vector<std::string>> CTolvane::ask(
    const char* recall, const char* title, std::initializer_list<anEntry> entries) {
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(this);
    dialog->SetRecall(recall);
    for (const anEntry& entry : entries)
        dialog->SetEntry(entry.label, "", entry.type, kEntrySize, true);
    if (!dialog->Accept(title)) return std::nullopt;
    std::vector<std::string> values;
    for (const anEntry& entry : entries) {
        std::unique_ptr<char[]> value = dialog->GetAcceptValue(entry.key);
        values.push_back(Trimmed(value ? value.get() : ""));
    }
    return values;
}

bool CTolvane::onNewBook(CEvent*) {
    system_->Window(GetActiveWindow());
    const auto values =
        ask("tolvane/newbook", "New Tamsel", {{"Tamsel Name:", "S", "Tamsel Name:"}});
    if (!values) return true;
    const std::string& name = values->front();
    const std::string bare =
        CFileOps::CutExtension(CFileOps::CutFilePath(name.c_str()).c_str());
    if (bare.empty()) {
        tell("New Tamsel", "Nothing to create");
        return true;
    }
    const std::string folder = Trimmed(CFileOps::GetFilePath(name.c_str()).c_str());
    // The book goes into the folder by its path: the working directory stays as it is.
    if (!folder.empty() && !isFolder(folder) && !CFileOps::MakeDir(folder.c_str())) {
        tell("New Tamsel", "Failed to create directory");
        return true;
    }
    const std::string file = InFolder(folder, bare + ".tov");
    if (CFileOps::FileExists(file.c_str())) {
        tell("New Tamsel", "Tamsel already exists");
        return true;
    }
    // Its error has been shown; there is no book to copy the preferences for or to show.
    TPtr<CBook> book = initTamsel(file, true);
    if (!book) return true;
    if (CPreferences* preferences = CPreferences::GetInstance()) {
        preferences->Enter();
        preferences->Save(InFolder(folder, bare + ".kpf").c_str());
        preferences->Leave();
    }
    openSession(book, bare, "Root");
    return true;
}

bool CTolvane::onOpenBook(CEvent*) {
    system_->Window(GetActiveWindow());
    const auto values = ask("tolvane/openbook", "Open Tamsel",
                            {{"Tamsel URL:", "F|Tamsels {*.tov}|*.tov", "Tamsel URL:"}});
    if (!values) return true;
    const std::string& name = values->front();
    if (name.empty()) {
        tell("Open Tamsel", "Nothing to open");
        return true;
    }
    TPtr<CBook> book = initTamsel(name, false);
    if (!book) {
        tell("Open Tamsel", "No Tamsel named <" + name + "> was found.");
        return true;
    }
    openSession(book, CFileOps::CutExtension(CFileOps::CutFilePath(name.c_str()).c_str()),
                "Root");
    return false;
}

bool CTolvane::onCompile(CEvent*) {
    const auto values =
        ask("tolvane/compile", "Compile Module", {{kCompileEntryLabel, kCompileEntryType, "Mod"}});
    if (!values) return true;
    const std::string& module = values->front();
    if (module.empty()) {
        tell("Compile Module", "Nothing to compile");
        return true;
    }
    // The runtime has reported a failure itself.
    if (!runtime_ || !runtime_->CompileModule(module.c_str(), true, GetDebug())) return false;
    tell("Compile Module", "Compile complete");
    return true;
}

bool CTolvane::onDecompile(CEvent*) {
    const auto values = ask("tolvane/decompile", "Decompile Module",
                            {{kCompileEntryLabel, "F|kivs|Zintra Object (*.kob)|*.kob", "Mod"}});
    if (!values) return true;
    const std::string& given = values->front();
    if (given.empty()) {
        tell("Decompile Module", "Nothing to decompile");
        return true;
    }
    System::SetAppCursor(System::cursorWait);
    const std::string module = CFileOps::CutExtension(given.c_str());
    const std::string bare = CFileOps::CutFilePath(module.c_str());
    std::string folder = CFileOps::GetFilePath(module.c_str());
    // A bare name's compiled module is looked for where modules are loaded from (and compiled
    // to), and without one a new listing would go into the source path's first folder.
    if (folder.empty()) {
        const std::string path = runtime_ ? runtime_->searchPath(nullptr) : kivsPath_;
        const std::string found = CZintrel::ModuleFile(path, bare, "kob");
        folder = found.empty() ? kivsPath_.substr(0, kivsPath_.find(';'))
                               : CFileOps::GetFilePath(found.c_str());
    }
    const std::string found = CZintrel::ModuleFile(folder, bare, "kob");
    const std::string compiled = found.empty() ? InFolder(folder, bare + ".kob") : found;
    const std::string listing = CZintrel::ModuleFileToWrite(
        folder, CFileOps::CutExtension(CFileOps::CutFilePath(compiled.c_str()).c_str()), "lst");
    const std::string source = CZintrel::ModuleFile(folder, bare, "kiv");
    CDeZintra dumper;
    const bool listed =
        dumper.DeZintraer(compiled.c_str(), listing.c_str(), source.c_str());
    System::SetAppCursor(System::cursorArrow);
    if (!listed) {
        tell("Decompile Module", "Could not decompile <" + compiled + ">");
        return false;
    }
    tell("Decompile Module", "Decompile complete");
    return true;
}

void CTolvane::checkWindows(uint32_t command, bool checked) {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        CAtom* atom = static_cast<CAtom*>(child);
        if (atom->Isa(iWindow)) static_cast<CWindow*>(atom)->Check(command, checkOf(checked));
    }
}

bool CTolvane::onDebug(CEvent*) {
    const bool debug = !GetDebug();
    SetDebug(debug);
    system_->Debug(debug);
    checkWindows(WDE_DEBUGSWITCH, debug);
    if (CPreferences* preferences = CPreferences::GetInstance()) {
        preferences->Enter();
        preferences->SetPreference("interface", "debug", debug ? "true" : "false");
        preferences->Leave();
    }
    return true;
}

bool CTolvane::onIgnoreEvents(CEvent*) {
    const bool running = system_->DoEvents();
    system_->DoEvents(!running);
    // Checked while the handlers are ignored.
    checkWindows(WDE_IGNOREEVENTS, running);
    return true;
}

bool CTolvane::onAbout(CEvent*) {
    tell("About Tolvane", kAboutText);
    return true;
}

bool CTolvane::onBeginDebug(CEvent*) {
    const auto values = ask("tolvane/compile", "Debug Module", {{kCompileEntryLabel, kCompileEntryType, "Mod"}});
    if (!values) return true;
    const std::string& module = values->front();
    if (module.empty()) {
        tell("Debug Module", "Nothing to debug");
        return true;
    }
    if (!runtime_) return false;
    TPtr<CAtom> font = system_->TextFont();
    // The debugger has said why it could not open the module.
    return bool(BeginDebug(this, runtime_, TPtr<CFont>(static_cast<CFont*>(font.Ptr())),
                           CFileOps::CutExtension(module.c_str()).c_str()));
}
