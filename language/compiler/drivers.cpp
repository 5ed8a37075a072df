// The runtime's compile and decompile drivers: source lines into a chunk file, a ".kiv" file into
// its ".kob" and listing, the script of a XUL form checked by compiling it, and the listing of a
// compiled module.
#include <cstring>

#include "base/config/fileset.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "base/dom/document.h"
#include "base/dom/element.h"
#include "base/dom/xpath.h"
#include "language/compiler/dezintra.h"
#include "language/runtime/zintrel.h"
#include "platform/gui/msgbox.h"
#include "window/system/events/system.h"

namespace {

// The wait cursor while an interactive driver works; the one before it afterwards.
class aWaitCursor {
public:
    explicit aWaitCursor(bool interactive)
        : shown_(interactive),
          before_(shown_ ? gui::SetCursor(gui::LoadCursor(gui::IDC_WAIT)) : 0) {}
    ~aWaitCursor() {
        if (shown_) gui::SetCursor(before_ ? before_ : gui::LoadCursor(gui::IDC_ARROW));
    }
    aWaitCursor(const aWaitCursor&) = delete;
    aWaitCursor& operator=(const aWaitCursor&) = delete;

private:
    bool shown_;
    uintptr_t before_;
};

void tell(bool interactive, const char* caption, const char* text) {
    if (interactive) gui::MessageBox(0, text, caption, gui::MB_OK);
}

std::string xulPath() {
    CSystem* system = CSystem::GetInstance();
    return system ? system->XULPath() : "";
}

// The file along the folders, else where the preferences keep files of its kind.
std::string findSource(const std::string& file, const std::string& folders) {
    std::string found = CZintrel::FindInPath(file.c_str(), folders.c_str());
    if (found.empty()) found = CFileOps::FindFile(file.c_str(), "text/kivs");
    return found;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string bareOf(const std::string& path) {
    return CFileOps::CutExtension(CFileOps::CutFilePath(path.c_str()).c_str());
}

// The module's file of the name's folder and extension, whatever the case of its name; the
// name itself when there is none.
std::string asModuleFile(const char* name) {
    if (StrEmpty(name)) return "";
    const std::string found = CZintrel::ModuleFile(folderOf(name), bareOf(name),
                                                   CFileOps::GetExtension(name).c_str());
    return found.empty() ? name : found;
}

// A module or listing that cannot be written fails the compile. Said always, as compile errors
// are: without it Decompile and the debugger would have nothing to read.
bool notWritten(aCompiler& compiler, const std::string& file) {
    compiler.errorCaption = "Compile Zintra Module";
    compiler.errorText = "Could not write " + file;
    gui::MessageBox(0, compiler.errorText.c_str(), compiler.errorCaption.c_str(), gui::MB_OK);
    SysLog::Log('D', "CompileZintra: *%s", compiler.errorText.c_str());
    return false;
}

}  // namespace

bool CZintrel::Compile(TPtr<CStrList> source, TPtr<CRifList> target, bool debug) {
    if (!libSymbols()) {
        compiler->errorText = "The library symbol file zintra.sym was not found";
        WriteString('D', compiler->errorText.c_str());
        return false;
    }
    // The copy of the last source goes to the current directory only when compiling is traced.
    if (SysLog::Wanted('K')) source->Save("compile.txt");
    return compiler->Compile(source, target.Ptr(), debug);
}

bool CZintrel::CompileZintra(const char* name, bool interactive, bool debug) {
    if (StrEmpty(name) || std::strlen(name) >= sizeString) return false;
    aWaitCursor cursor(interactive);
    const std::string given = folderOf(name);
    const std::string bare = CFileOps::CutFilePath(name);
    // A bare name is looked for where the loader looks for modules (the book's "kivs" folder
    // among them), so that what runs can be compiled by its name.
    const std::string found =
        findSource(bare + ".kiv", given.empty() ? searchPath(nullptr) : given);
    TPtr<CStrList> lines = new CStrList;
    if (found.empty()) {
        tell(interactive, "Compile Zintra Module", "Module not found.");
        if (interactive) return false;
        // The empty source reaches the compiler, which reports it.
    } else if (!lines->Load(found.c_str())) {
        lines->Flush();
    }
    TPtr<CRifList> rif = new CRifList;
    if (!Compile(lines, rif, debug)) return false;
    // Beside the source: the language folder setting may name several folders.
    const std::string folder = given.empty() ? folderOf(found) : given;
    const std::string code =
        ModuleFileToWrite(folder, found.empty() ? bare : bareOf(found), "kob");
    if (!rif->Save(code.c_str())) return notWritten(*compiler, code);
    const std::string listing = ModuleFileToWrite(folder, bareOf(code), "lst");
    CDeZintra dumper;
    if (!dumper.DeZintraer(code.c_str(), listing.c_str(), found.c_str()))
        return notWritten(*compiler, listing);
    return true;
}

bool CZintrel::CompileXUL(const char* name, bool interactive, bool debug) {
    static constexpr const char* kCaption = "Compile XUL Module";
    if (StrEmpty(name) || std::strlen(name) >= sizeString) return false;
    aWaitCursor cursor(interactive);
    const std::string given = folderOf(name);
    const std::string file = CFileOps::CutFilePath(name);
    const std::string found = findSource(file, given.empty() ? xulPath() : given);
    if (found.empty()) {
        tell(interactive, kCaption, "Module not found.");
        return false;
    }
    TPtr<CDocument> document = new CDocument;
    document->PreserveWhiteSpace(false);
    if (!document->Load(found.c_str())) {
        tell(interactive, kCaption, "Could not load. Maybe bad XML.");
        return false;
    }
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> script = xpath->SelectSingleNode(document.Ptr(), "/*/script");
    if (!script || !script->Isa(iElement)) {
        tell(interactive, kCaption, "No script to compile.");
        return false;
    }
    CElement* element = static_cast<CElement*>(script.Ptr());
    const std::string language = element->GetAttribute("language").value_or("");
    if (!language.empty() && !EqualNoCase(language, "zintra") &&
        !EqualNoCase(language, "text/zintra") && !EqualNoCase(language, "application/zintra")) {
        tell(interactive, kCaption, "Language not Zintra");
        return false;
    }
    const std::string src = element->GetAttribute("src").value_or("");
    if (!src.empty()) return CompileZintra(src.c_str(), interactive, false);
    TPtr<CNode> text = script->FirstChild();
    if (!text || (text->NodeType() != 3 && text->NodeType() != 4)) return false;
    TPtr<CStrList> lines = new CStrList;
    const std::string body = text->NodeValue().value_or("");
    for (size_t begin = 0; begin <= body.size();) {
        size_t end = body.find('\n', begin);
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->StrInsert(line.c_str(), atTail);
        begin = end + 1;
    }
    const std::string form = CFileOps::CutExtension(file.c_str());
    lines->StrInsert(("module " + form).c_str(), atHead);
    lines->StrInsert("endModule", atTail);
    TPtr<CRifList> rif = new CRifList;
    return Compile(lines, rif, debug);
}

bool CZintrel::CompileModule(const char* name, bool interactive, bool debug) {
    if (StrEmpty(name) || std::strlen(name) >= 512) return false;
    const std::string extension = CFileOps::GetExtension(name);
    const std::string bare = CFileOps::CutExtension(name);
    if (EqualNoCase(extension, "xul"))
        return CompileXUL((bare + ".xul").c_str(), interactive, debug);
    return CompileZintra(bare.c_str(), interactive, debug);
}

bool CZintrel::Decompile(const char* codeFile, const char* listFile, const char* sourceFile) {
    CDeZintra dumper;
    return dumper.DeZintraer(asModuleFile(codeFile).c_str(), listFile,
                             asModuleFile(sourceFile).c_str());
}
