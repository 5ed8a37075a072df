// The last steps of the start-up: the sweeps of stale compiled modules and of the cache, and
// the interface settings of the preferences (key bindings, images, fonts, printer margins).
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/environment/tolvane.h"
#include "app/modes.h"
#include "base/config/fileset.h"
#include "base/config/prefs.h"
#include "base/core/map.h"
#include "base/core/paths.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "base/dom/xpath.h"
#include "language/runtime/zintrel.h"
#include "window/session/sessionerrors.h"
#include "window/system/events/system.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/system/graphics/keys.h"

namespace {

// A plain file found by a search: its name and its write time (100-nanosecond ticks).
struct aFoundFile {
    // The bare name, without its folder: sweepFolder and clearCache join it with the folder again
    // before they delete.
    std::string name;
    // Zero when the stored time could not be read. Such a module then counts as older than a
    // source with a readable time, and such a source makes no module stale.
    uint64_t written;
};

// A search record's stored file time, "|low|high" (32 bits each), as one number.
uint64_t fileTimeOf(const std::string& stored) {
    // The low half is stored first: "|5|2" gives 2 * 4294967296 + 5 = 8589934597.
    unsigned low = 0;
    unsigned high = 0;
    // Both halves must be read; a text with only one number gives 0, not half a time.
    if (std::sscanf(stored.c_str(), "|%u|%u", &low, &high) != 2) return 0;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return (uint64_t(high) << 32) | low;
}

// The plain files of the folder that match the pattern.
std::vector<aFoundFile> filesMatching(const std::string& folder, const char* pattern) {
    std::vector<aFoundFile> files;
    TPtr<CSearchFile> search = new CSearchFile;
    // One record serves the whole search, so the fields of a hit are put into the list before the
    // next hit fills it again.
    TPtr<CRecord> entry = new CRecord;
    const std::string wanted = InFolder(folder, pattern);
    for (bool found = search->FindFirstName(wanted.c_str(), ftFile); found;
         found = search->FindNextName()) {
        search->GetSearchData(entry);
        files.push_back({entry->GetField(1), fileTimeOf(entry->GetField(7))});
    }
    search->CloseFind();
    return files;
}

// The names must be full paths. The error word is not looked at: a file that cannot be removed
// stays, and the loop goes on with the next one.
void removeFiles(const std::vector<std::string>& names) {
    uint32_t error = 0;
    for (const std::string& name : names) RemoveFile(name.c_str(), error);
}

// The folders of a ";" list, empty entries left out.
std::vector<std::string> foldersOf(const std::string& list) {
    std::vector<std::string> folders;
    // For ";a;;b" begin takes the values 0, 1, 3 and 4, which gives "a" and "b"; it then becomes
    // 6, past the size 5, and the loop ends. An empty list makes one pass and gives nothing.
    for (size_t begin = 0; begin <= list.size();) {
        size_t end = list.find(';', begin);
        if (end == std::string::npos) end = list.size();
        if (end > begin) folders.push_back(list.substr(begin, end - begin));
        begin = end + 1;
    }
    return folders;
}

// In one folder: each compiled module written before its source, and the temporary script
// files. A module without a source stays. A source's compiled module is the one the loader
// reads, whatever the case of its name.
void sweepFolder(const std::string& folder) {
    // Names are only gathered here and deleted at the end, so that no search runs over a folder
    // while its files disappear.
    std::vector<std::string> stale;
    std::map<std::string, uint64_t> compiled;
    // Keyed by the file name as the search gives it; the lookup below needs the same spelling,
    // which is why it asks ModuleFile and does not build the name itself.
    for (const aFoundFile& file : filesMatching(folder, "*.kob")) compiled[file.name] = file.written;
    for (const aFoundFile& source : filesMatching(folder, "*.kiv")) {
        const std::string module = CZintrel::ModuleFile(
            folder, CFileOps::CutExtension(source.name.c_str()), "kob");
        const auto written = compiled.find(CFileOps::CutFilePath(module.c_str()));
        // Only a strictly older module goes: with the module at 100, a source at 101 marks it and
        // a source at 100 leaves it.
        if (!module.empty() && written != compiled.end() && written->second < source.written)
            stale.push_back(module);
    }
    // No time is compared here: a temporary script file goes whatever its age.
    for (const aFoundFile& temporary : filesMatching(folder, "K$SCR$*"))
        stale.push_back(InFolder(folder, temporary.name));
    removeFiles(stale);
}

// The text of a node's first child when that is a text node; none otherwise.
std::optional<std::string> childText(CNode* node) {
    // A null node gives none as well, so callers can pass on a select that found nothing. Only the
    // first child counts: text that follows another kind of child is not found.
    CNode* child = node ? node->FirstChildPtr() : nullptr;
    if (!child || !child->Isa(iText)) return std::nullopt;
    return std::string(child->NodeValueView());
}

// The font of the preferences path, else the fallback.
TPtr<CFont> fontOf(const char* path, TPtr<CAtom> fallback) {
    // The cast of the fallback is not checked, so callers must pass an atom that really is a
    // CFont.
    TPtr<CFont> font = new CFont;
    if (font->GetFontFromPref(nullptr, path)) return font;
    return TPtr<CFont>(static_cast<CFont*>(fallback.Ptr()));
}

}  // namespace

void CTolvane::clearKobs(const std::string& folders) {
    if (folders.empty()) return;
    CPreferences* preferences = CPreferences::GetInstance();
    if (!preferences || !preferences->LockedBoolPref("interface", "killkobs")) return;
    // The start-up passes the source path after initZintra has put a preference in front of it.
    // When that preference is empty the path begins with ";", and foldersOf drops the empty entry,
    // so no sweep runs on a folder without a name.
    for (const std::string& folder : foldersOf(folders)) sweepFolder(folder);
}

void CTolvane::clearCache() {
    // Without this test the pattern "*" would be searched, and its hits deleted, in a folder that
    // nobody named.
    if (cachePath_.empty()) return;
    if (!CFileOps::FileExists(cachePath_.c_str())) {
        CFileOps::MakeDir(cachePath_.c_str());
        return;
    }
    std::vector<std::string> files;
    // The list is complete and the search closed before the first file is deleted.
    for (const aFoundFile& file : filesMatching(cachePath_, "*"))
        files.push_back(InFolder(cachePath_, file.name));
    removeFiles(files);
}

void CTolvane::initKeyboard() {
    CPreferences* preferences = CPreferences::GetInstance();
    TPtr<CTranslate> translator = Translator();
    if (!preferences || !translator) return;
    // Held while the nodes are looked up; each way out below must call Leave.
    preferences->Enter();
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> document(preferences);
    TPtr<CNode> named = xpath->SelectSingleNode(document, "/preferences/interface/editor/@commands");
    // Without the attribute the method ends before ClearTranslate, so the bindings already in the
    // translator stay.
    if (!named) {
        preferences->Leave();
        return;
    }
    const std::string set = std::string(named->NodeValueView());
    TPtr<CNodeList> commands;
    if (!set.empty()) {
        commands = xpath->SelectNodes(
            document, ("/preferences/editor/commands[@name=" + XPathLiteral(set) + "]/command").c_str());
    }
    // An empty set name, or one that matches no commands, falls back to the first command set.
    if (!commands || commands->Length() == 0)
        commands = xpath->SelectNodes(document, "/preferences/editor/commands[1]/command");
    // The nodes are collected so that the lock can go before the keys are assigned: assignKeys may
    // show a message box, and the preferences would stay locked until the user answered it.
    std::vector<TPtr<CNode>> list;
    for (uint32_t i = 0; i < commands->Length(); ++i) list.push_back(commands->Item(i));
    preferences->Leave();
    translator->ClearTranslate();
    for (const TPtr<CNode>& command : list) assignKeys(*translator, command.Ptr());
}

// Each "inp" key sequence of the command bound to its "out" command; one that cannot be bound
// is reported, and the others are bound all the same.
void CTolvane::assignKeys(CTranslate& translator, CNode* command) {
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> out = xpath->SelectSingleNode(TPtr<CNode>(command), "out");
    const std::optional<std::string> commandText = childText(out.Ptr());
    // A command without "out" text has nothing to bind to and is passed over without a message.
    if (!commandText) return;
    TPtr<CNode> nav = xpath->SelectSingleNode(TPtr<CNode>(command), "nav");
    const std::optional<std::string> navText = childText(nav.Ptr());
    TPtr<CNodeList> inputs = xpath->SelectNodes(TPtr<CNode>(command), "inp");
    for (uint32_t i = 0; i < inputs->Length(); ++i) {
        std::optional<std::string> keys = childText(inputs->Item(i).Ptr());
        if (!keys) continue;
        // The "nav" text is added to every sequence of the command: "inp" text A with "nav" text B
        // is assigned as "A|B".
        if (navText) *keys += "|" + *navText;
        if (!translator.AssignKeys(keys->c_str(), commandText->c_str())) {
            SessionBox("Initializing keyboard", ("Could not assign " + *commandText).c_str(),
                       kSessionOkBox);
        }
    }
}

void CTolvane::initImages() {
    CPreferences* preferences = CPreferences::GetInstance();
    if (preferences) {
        // The preference goes in front of the path that initPaths set: "p" before "b;e/images"
        // gives "p;b;e/images". The background search below uses the joined path.
        imagesPath_ = preferences->LockedStringPref("paths", "image") + ";" + system_->ImagesPath();
        system_->ImagesPath(imagesPath_.c_str());
    }
    char found[sizeString];
    if (CFileOps::FindFileInPath("background.bmp", imagesPath_.c_str(), found, sizeof found) &&
        CFileOps::FileExists(found)) {
        system_->Background(TPtr<CAtom>(new CImage(found, false)));
    }
    // Map and image list go to the system object before the test for preferences, so both are
    // there, though empty, when no preferences exist.
    TPtr<CMap> map = new CMap(32);
    system_->ImageMap(map);
    TPtr<CImgList> images = new CImgList;
    images->SetTransparent();
    system_->ImageList(TPtr<CAtom>(images.Ptr()));
    if (!preferences) return;
    preferences->Enter();
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNodeList> kinds =
        xpath->SelectNodes(TPtr<CNode>(preferences), "/preferences/windows/treewindow/images/*");
    int32_t position = 1;
    for (uint32_t k = 0; k < kinds->Length(); ++k) {
        TPtr<CNode> kind = kinds->Item(k);
        TPtr<CNodeList> members = xpath->SelectNodes(kind, "*");
        for (uint32_t j = 0; j < members->Length(); ++j) {
            // The number in the key starts again at 1 for each kind, while the position runs on
            // through all kinds: a kind "a" with two members and a kind "b" with one give a.1 = 1,
            // a.2 = 2 and b.1 = 3.
            const std::string key = kind->NodeName() + "." + std::to_string(j + 1);
            map->MapInsert(key.c_str(), std::to_string(position++).c_str(), atTail);
            const std::optional<std::string> file = childText(members->Item(j).Ptr());
            if (file && !file->empty()) {
                images->ImgInsert(file->c_str(), atTail);
            } else {
                SysLog::Log('D', "CTolvane.initImages: *the image %s names no file", key.c_str());
            }
        }
    }
    preferences->Leave();
}

void CTolvane::initFonts() {
    CPreferences* preferences = CPreferences::GetInstance();
    if (!preferences) return;
    preferences->Enter();
    // The window font must be set first, with the default font as its fallback, because the four
    // fonts below fall back to it.
    system_->WindowFont(
        TPtr<CAtom>(fontOf("/preferences/windows/font", TPtr<CAtom>(GetDefaultFont().Ptr())).Ptr()));
    const TPtr<CAtom> window = system_->WindowFont();
    system_->DialogFont(TPtr<CAtom>(fontOf("/preferences/windows/dialog/font", window).Ptr()));
    system_->FormFont(TPtr<CAtom>(fontOf("/preferences/windows/formwindow/font", window).Ptr()));
    system_->TreeFont(TPtr<CAtom>(fontOf("/preferences/windows/treewindow/font", window).Ptr()));
    system_->TextFont(TPtr<CAtom>(fontOf("/preferences/windows/textwindow/font", window).Ptr()));
    preferences->Leave();
}

void CTolvane::initPrinter() {
    CPreferences* preferences = CPreferences::GetInstance();
    if (!preferences) return;
    preferences->Enter();
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> document(preferences);
    // A margin is set only when its attribute exists; otherwise the system object keeps the value
    // it has.
    if (TPtr<CNode> left = xpath->SelectSingleNode(document, "/preferences/windows/printer/@leftmargin"))
        system_->LeftMargin(StrToDouble(std::string(left->NodeValueView()).c_str()));
    if (TPtr<CNode> right = xpath->SelectSingleNode(document, "/preferences/windows/printer/@rightmargin"))
        system_->RightMargin(StrToDouble(std::string(right->NodeValueView()).c_str()));
    preferences->Leave();
}
