// The Run command: the texts topics send (a manifest field's script, from a double click or
// another event of the topic's Events) or a module asked for: a XUL form to open, a program or
// an address to start, or a script module to run.
#include <cstring>
#include <string>

#include "app/environment/tolvane.h"
#include "base/config/fileset.h"
#include "base/config/prefs.h"
#include "base/core/process.h"
#include "base/core/strings.h"
#include "language/runtime/zintrel.h"
#include "window/session/sessionerrors.h"
#include "window/system/events/system.h"
#include "window/topics/topic.h"
#include "window/xul/formwind.h"

namespace {

constexpr uint32_t kRunBox = 0x00400001;
// The longest run text a topic's field gives.
constexpr size_t kMaxRunText = 1023;

// Whether the upper-cased text begins with the prefix.
bool startsWith(const std::string& capitals, const char* prefix) {
    return capitals.rfind(prefix, 0) == 0;
}

std::string capitalsOf(std::string text) {
    CapStr(text.data());
    return text;
}

// The rest after the prefix, trimmed, when the text begins with it; else the text.
std::string afterPrefix(const std::string& text, const std::string& capitals,
                        const char* prefix) {
    return startsWith(capitals, prefix) ? Trimmed(text.substr(std::strlen(prefix)).c_str()) : text;
}

// The book session whose window a run came through (the window itself or one above it); null
// when it came through none.
CReceiver* sessionOf(CAtom* receiver) {
    for (auto* up = tlAs<CReceiver>(receiver); up; up = up->Parent()) {
        if (up->Isa(iBookSession)) return up;
    }
    return nullptr;
}

}  // namespace

// The argument word is read as a text only from the topic whose script runs: a script may post
// the code with any word, and anyone else's command asks for the module. The prefixes are
// tested on the whole text: only a module name loses its extension, so that command lines and
// addresses stay as they were written. The rules are tried in their order, and the first that
// matches decides: a text of a forms type, whatever its prefix, opens a form.
bool CTolvane::onRun(CEvent* event) {
    CAtom* sender = event->Sender();
    CReceiver* running = system_->Topic();
    const bool fromTopic = sender && sender->Isa(iTopic) && sender == running;
    const char* given = fromTopic ? reinterpret_cast<const char*>(event->GetArg()) : nullptr;
    std::string text;
    std::string proc;
    std::string parameter;
    if (given) {
        text = Trimmed(std::string_view(given, strnlen(given, kMaxRunText)));
        if (text.empty()) return true;
    } else {
        const auto values = ask("tolvane/run", "Run Module",
                                {{"Module Name:", "F|kivs|Zintra Module (*.kiv)|*.kiv", "Mod"},
                                 {"Proc Name:", "A", "Proc"},
                                 {"Parameter:", "A", "Para"}});
        if (!values) return true;
        text = (*values)[0];
        proc = (*values)[1];
        parameter = (*values)[2];
        if (text.empty()) {
            SessionBox("Run Module", "Nothing to run", kRunBox);
            return true;
        }
    }
    system_->Window(GetActiveWindow());
    system_->DropTopic(running && running->Isa(iTopic) ? running : nullptr);
    const std::string type = capitalsOf(CFileOps::GetMimeType(text.c_str()));
    const std::string capitals = capitalsOf(text);
    // "XUL:" names the form by the rest of the text, also when that has a forms type.
    if (type.find("FORMS", 1) != std::string::npos || startsWith(capitals, "XUL:"))
        return runXUL(afterPrefix(text, capitals, "XUL:"), sessionOf(event->Receiver()));
    const bool waits = startsWith(capitals, "CMDW:");
    if (waits || startsWith(capitals, "CMD:")) {
        // A book from another machine starts programs here only when the user trusts its host.
        if (fromTopic && !static_cast<CTopic*>(running)->MayRunScripts()) {
            SessionBox("Run Module", "A Tamsel from an untrusted host may not start programs",
                       kRunBox);
            return true;
        }
        startProgram(Trimmed(text.substr(waits ? 5 : 4).c_str()), waits);
        return true;
    }
    if (startsWith(capitals, "HTTP:") || startsWith(capitals, "HTTPS:")) {
        openAddress(text);
        return true;
    }
    // The module: the text as it stands (a source's name, of the type "KIVS", among others), or
    // what follows "KIV:", a prefix that is never part of a module's name, a source's included.
    const std::string module = afterPrefix(text, capitals, "KIV:");
    runModule(CFileOps::CutExtension(module.c_str()), proc, parameter, !fromTopic);
    return true;
}

void CTolvane::runModule(const std::string& module, const std::string& proc,
                         const std::string& parameter, bool asked) {
    if (!runtime_) return;
    const bool debug = GetDebug();
    // The runtime has reported the compile error.
    if (debug && !runtime_->CompileZintra(module.c_str(), true, false)) return;
    const bool result =
        runtime_->Run(module.c_str(), proc.c_str(), parameter.c_str(), debug, false, nullptr);
    // A topic's script runs quietly; a run the user asked for says that it is done.
    if (!debug && !asked) return;
    const std::string text = "Run complete (returned " + std::to_string(int32_t(result)) + ")";
    SessionBox("Run Module", text.c_str(), kRunBox);
}

void CTolvane::startProgram(const std::string& commandLine, bool wait) {
    CProcess process;
    process.Run(commandLine.c_str(), "", wait);
}

void CTolvane::openAddress(const std::string& address) {
    CProcess opener;
    opener.Run(address.c_str());
}

bool CTolvane::runXUL(const std::string& form, CReceiver* session) {
    const auto arrow = System::WaitCursor();
    std::string place;
    if (CPreferences* preferences = CPreferences::GetInstance()) {
        place = preferences->LockedStringPref("windows", "formwindow/place/text()");
    }
    TPtr<CPoint> at = new CPoint(place.c_str());
    TPtr<CFormWindow> window =
        new CFormWindow(session ? session : this, new CRect(at->X(), at->Y(), 0, 0), WDW_FRAME,
                        nullptr, form.c_str());
    window->SetFont(TPtr<CFont>(static_cast<CFont*>(system_->FormFont().Ptr())), true);
    const bool opened = window->Open();
    if (opened) {
        window->Activate();
    } else {
        window->RemoveThis(atTail);
        SessionBox("Running XUL Form", "Warning: The XUL document contained an error.",
                   kSessionErrorBox);
    }
    return opened;
}
