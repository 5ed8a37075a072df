/*
 * Works out the paths of a mode from the command line and the program's location, and looks for
 * the preferences file. FromCommandLine fills the whole record without judging it, so
 * CheckBookName has to follow. BareName then supplies the name that FindPreferences searches for.
 */
#include "app/modes.h"

#include "base/config/fileset.h"
#include "base/core/args.h"
#include "base/core/paths.h"
#include "platform/os/process.h"
#include "window/system/controls/dialog.h"

namespace {

// Every message box of the program.
constexpr uint32_t kMessageBoxFlags = WDW_OKBUTTON | WDW_ATCENTER;

// A folder path as it stands, else the current directory.
std::string orCurrentDir(const std::string& folder) {
    return folder.empty() ? CFileOps::CurrentDir() : folder;
}

}  // namespace

aBookPaths aBookPaths::FromCommandLine() {
    aBookPaths paths;
    paths.bookName = CArgs::Number() > 0 ? CArgs::Arg(1) : "tolvane";
    // "notes" becomes "notes.tov", "notes.txt" stays. The addition comes before CheckBookName, so
    // its four characters count towards the limit.
    if (CFileOps::GetExtension(paths.bookName.c_str()).empty()) paths.bookName += ".tov";
    paths.bookPath = orCurrentDir(CFileOps::GetFilePath(paths.bookName.c_str()));
    paths.execPath = ProgramFolder();
    paths.kivsPath = InFolder(paths.execPath, "kivs");
    paths.cachePath = InFolder(paths.execPath, "cache");
    paths.imagesPath = InFolder(paths.execPath, "images");
    return paths;
}

bool aBookPaths::CheckBookName() const {
    // A folder typed with the name is still part of bookName and counts too.
    if (bookName.size() <= kLongestBookName) return true;
    ShowMessage("Tolvane",
                "The book name is longer than " + std::to_string(kLongestBookName) + " characters");
    return false;
}

std::string aBookPaths::BareName() const {
    return CFileOps::CutExtension(CFileOps::CutFilePath(bookName.c_str()).c_str());
}

std::string ProgramFolder() {
    return orCurrentDir(CFileOps::GetFilePath(os::ProgramPath().c_str()));
}

std::string FindPreferences(const std::string& bareName,
                            std::initializer_list<std::string> folders) {
    // Names outside, folders inside: the book's own file in the last folder wins over
    // "tolvane.kpf" in the first.
    for (const std::string& name : {bareName + ".kpf", std::string("tolvane.kpf")}) {
        for (const std::string& folder : folders) {
            const std::string candidate = InFolder(folder, name);
            if (CFileOps::FileExists(candidate.c_str())) return candidate;
        }
    }
    return "";
}

void ShowMessage(const char* caption, const std::string& text) {
    TPtr<CMessageBox> box = new CMessageBox(caption, text.c_str(), kMessageBoxFlags);
    box->Run();
}
