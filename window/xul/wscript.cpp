// The form's script element: the one module of a form, named or generated from inline text.
#include "window/xul/wscript.h"

#include "base/config/fileset.h"
#include "base/core/block.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/syslog.h"
#include "base/dom/document.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpath.h"
#include "window/system/events/system.h"
#include "window/xul/formwind.h"

namespace {

// An absent or empty language is the system's own.
bool scriptLanguage(const std::string& language) {
    // Case does not matter, so "Zintra" passes too. Any other language makes Open return true
    // without loading anything, so a foreign script element is no failure.
    return language.empty() || EqualNoCase(language.c_str(), "zintra") ||
           EqualNoCase(language.c_str(), "text/zintra") ||
           EqualNoCase(language.c_str(), "application/zintra");
}

}  // namespace

CWScript::CWScript(CWindow* window, const char* tag) : CWidget(window, tag) { SetTypeCode(kType); }

std::string CWScript::writeModule(const std::string& folder) {
    CDocument* document = OwnerDocumentPtr();
    if (!document) return "";
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNodeList> texts = xpath->SelectNodes(TPtr<CNode>(document), "//xul:script/text()");
    TPtr<CBlock> block = new CBlock;
    for (uint32_t i = 0; i < texts->Length(); ++i) {
        // Text nodes without a value are skipped, and the parts are joined in document order.
        if (const char* part = texts->ItemPtr(i)->NodeValuePtr()) block->AddString(part);
    }
    TPtr<CStrList> lines = new CStrList;
    // With no inline text at all the list stays empty, and the module consists of its two frame
    // lines alone.
    if (!block->Empty()) lines->BlockTo(TPtr<CAtom>(block));
    char unique[40];
    MakeFileName(unique, sizeof unique);
    const std::string name = std::string("TL_XUL_") + unique;
    // The frame goes in after the text has been split into lines, so that the gathered script ends
    // up between "module" and "endModule".
    lines->StrInsert(("module " + name).c_str(), atHead);
    lines->StrInsert("endModule", atTail);
    // Folder and name are joined as they are, so the folder must already end in its separator.
    const std::string file = folder + name + ".kiv";
    return lines->Save(file.c_str()) ? file : "";
}

bool CWScript::Open() {
    if (!scriptLanguage(getLanguageAttribute())) return true;
    CFormWindow* form = FormWindow();
    // A form that already has its script is left alone.
    if (!form || form->Script()) return true;
    CSystem* system = CSystem::GetInstance();
    CZintra* runtime = system ? system->Zintra() : nullptr;
    if (!runtime) return false;
    const std::string folder = InFolder(system->CachePath(), "");
    const std::string src = getSrcAttribute();
    const bool generated = src.empty();
    const std::string path = generated ? writeModule(folder) : src;
    // An empty path means the module could not be written; the test comes first so that the
    // runtime is never asked to load it.
    if (path.empty() || !runtime->LoadEx(path.c_str(), system->Debug(), false, nullptr)) {
        SysLog::Log('D', "CWScript::Open: could not load %s", path.c_str());
        uint32_t error = 0;
        // Only a file written here is removed; a module named by "src" stays on disk.
        if (generated && !path.empty()) ::RemoveFile(path.c_str(), error);
        return false;
    }
    if (system->Debug()) {
        // A named module's listing takes its own base name, so that two forms' listings differ.
        const std::string base =
            CFileOps::CutExtension(CFileOps::CutFilePath(path.c_str()).c_str());
        // For "forms/login.kiv" the code file is "forms/login.kob" beside the module, while the
        // listing "login.lst" goes into the cache folder.
        const std::string code = CFileOps::CutExtension(path.c_str()) + ".kob";
        runtime->Decompile(code.c_str(), (folder + base + ".lst").c_str(), path.c_str());
    }
    // Reached only after a successful load, so the form never gets the name of a module that
    // failed here.
    form->ModName(path.c_str(), generated);
    return true;
}
