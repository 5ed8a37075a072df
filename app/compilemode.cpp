#include "app/compilemode.h"

#include "base/config/fileset.h"
#include "base/config/prefs.h"
#include "base/core/args.h"
#include "base/core/file.h"
#include "base/core/paths.h"
#include "language/runtime/zintrel.h"
#include "window/system/events/system.h"

namespace {

// The module Compile mode compiles, in the program's language folder.
constexpr const char* kCompiledModule = "index";

void nameApplication(CApplication& app) {
    app.SetText("Tolvane Application");
    app.SetAppName("Tolvane");
}

}  // namespace

// ---- CCompile ----

CCompile::CCompile(CSystem* system) : system_(system) { nameApplication(*this); }

CCompile::~CCompile() {
    // The system lets go of the preferences before their instance is deleted. This also runs after
    // an InitInstance that returned false, when runtime_ is still null.
    system_->Preferences(nullptr);
    CPreferences::DeleteInstance();
    runtime_ = nullptr;
}

bool CCompile::InitInstance() {
    if (!CApplication::InitInstance()) return false;
    paths_ = aBookPaths::FromCommandLine();
    if (!paths_.CheckBookName()) return false;
    system_->BookName(paths_.bookName.c_str());
    system_->BookPath(paths_.bookPath.c_str());
    system_->ExecPath(paths_.execPath.c_str());
    system_->KivsPath(paths_.kivsPath.c_str());
    system_->CachePath(paths_.cachePath.c_str());
    system_->ImagesPath(paths_.imagesPath.c_str());
    // Needs paths_ filled, and must come before the wheel setting, which is read from the loaded
    // preferences.
    if (!loadPreferences()) return false;
    CPreferences* preferences = CPreferences::GetInstance();
    system_->WheelScroll(preferences->LockedIntPref("interface", "mousewheel"));
    // Made last, so an early return leaves runtime_ null; Run uses it untested and may only follow
    // a successful InitInstance.
    runtime_ = new CZintrel;
    return true;
}

bool CCompile::loadPreferences() {
    const std::string file = FindPreferences(paths_.BareName(), {paths_.bookPath, paths_.execPath});
    if (file.empty()) {
        ShowMessage("Opening Preferences", "Couldn't find the preferences file");
        return false;
    }
    CPreferences::CreateInstance();
    CPreferences* preferences = CPreferences::GetInstance();
    // Published before loading; if Load fails, the instance stays in place until the destructor
    // removes it.
    system_->Preferences(preferences);
    if (!preferences->Load(file.c_str())) {
        ShowMessage("Opening Preferences", "Failed to load the preferences file");
        return false;
    }
    return true;
}

int32_t CCompile::Run() {
    // The compiler is given the path without extension, such as kivs/index; kivs/index.kiv serves
    // only the test below.
    const std::string module = InFolder(paths_.kivsPath, kCompiledModule);
    const std::string source = module + ".kiv";
    // The compiler would take a source it cannot read for an empty one.
    TPtr<CFile> file = new CFile(source.c_str());
    if (!file->OpenInput()) {
        ShowMessage("Compile Module", "Cannot open " + source);
        return 1;
    }
    file->Close();
    if (!runtime_->CompileZintra(module.c_str(), false, false)) {
        ShowMessage("Compile Module", "Errors detected");
        return 1;
    }
    return 0;
}

// ---- CDecompile ----

CDecompile::CDecompile(CSystem*) { nameApplication(*this); }

CDecompile::~CDecompile() { runtime_ = nullptr; }

int32_t CDecompile::Run() {
    kivsPath_ = InFolder(ProgramFolder(), "kivs");
    runtime_ = new CZintrel;
    const std::string value = CArgs::VArg("Decompile", "");
    if (value.empty()) return 0;
    // The value mods/index.kob gives the folder mods and the bare name index; index alone has no
    // folder and falls back to kivsPath_.
    std::string folder = CFileOps::GetFilePath(value.c_str());
    if (folder.empty()) folder = kivsPath_;
    const std::string bare = CFileOps::CutExtension(CFileOps::CutFilePath(value.c_str()).c_str());
    const std::string code = CZintrel::ModuleFile(folder, bare, "kob");
    if (code.empty()) {
        ShowMessage("Decompile Module", "Cannot find " + InFolder(folder, bare + ".kob"));
        return 1;
    }
    // The listing is named after the compiled file that was found, not after the typed value.
    const std::string listing = CZintrel::ModuleFileToWrite(
        folder, CFileOps::CutExtension(CFileOps::CutFilePath(code.c_str()).c_str()), "lst");
    // Not tested for being empty, since the source, unlike the compiled module, is optional.
    const std::string source = CZintrel::ModuleFile(folder, bare, "kiv");
    if (!runtime_->Decompile(code.c_str(), listing.c_str(), source.c_str())) {
        ShowMessage("Decompile Module", code + " cannot be read as a compiled module");
        return 1;
    }
    return 0;
}
