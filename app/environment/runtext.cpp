// The texts topics send with the Run command (a manifest field's script, from a double click
// or another event of the topic's Events): a XUL form to open, or a script module to run.
#include <string>

#include "app/environment/tolvane.h"
#include "base/config/fileset.h"
#include "base/config/prefs.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "language/runtime/zintrel.h"
#include "window/session/sessionerrors.h"
#include "window/system/events/system.h"
#include "window/topics/topic.h"
#include "window/xul/formwind.h"

namespace {

std::string trimmedRun(std::string text) {
    Trim(text.data(), weBoth);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Whether the upper-cased text begins with the prefix.
bool startsWith(const std::string& capitals, const char* prefix) {
    return capitals.rfind(prefix, 0) == 0;
}

}  // namespace

// The argument word is read as a text only from the topic whose script runs: a script may post
// the code with any word.
bool CTolvane::onRun(CEvent* event) {
    CAtom* sender = event->Sender();
    const bool fromTopic = sender && sender->Isa(iTopic) && sender == system_->Topic();
    const char* given = fromTopic ? reinterpret_cast<const char*>(event->GetArg()) : nullptr;
    if (!given) return CApplication::OnEvent(event);
    const std::string text = trimmedRun(given);
    if (text.empty()) return true;
    system_->Window(GetActiveWindow());
    CReceiver* topic = system_->Topic();
    system_->DropTopic(topic && topic->Isa(iTopic) ? topic : nullptr);
    std::string type = CFileOps::GetMimeType(text.c_str());
    CapStr(type.data());
    // A name with an extension stands for its bare name.
    const std::string cut = CFileOps::CutExtension(text.c_str());
    std::string capitals = cut;
    CapStr(capitals.data());
    if (type.find("FORMS", 1) != std::string::npos) return runXUL(text);
    if (startsWith(capitals, "XUL:")) return runXUL(trimmedRun(cut.substr(4)));
    // Programs and addresses are not started from a topic's text.
    if (startsWith(capitals, "CMD") || startsWith(capitals, "HTTP")) {
        SysLog::Log('D', "CTolvane.onRun: *%s starts no program", text.c_str());
        return true;
    }
    const bool prefixed =
        type.find("KIVS", 1) == std::string::npos && startsWith(capitals, "KIV:");
    const std::string module = prefixed ? trimmedRun(cut.substr(4)) : cut;
    if (runtime_) runtime_->Run(module.c_str(), "", "", GetDebug(), false, nullptr);
    return true;
}

bool CTolvane::runXUL(const std::string& form) {
    System::SetAppCursor(2);
    std::string place;
    if (CPreferences* preferences = CPreferences::GetInstance()) {
        preferences->Enter();
        place = preferences->GetStringPref("windows", "formwindow/place/text()");
        preferences->Leave();
    }
    TPtr<CPoint> at = new CPoint(place.c_str());
    TPtr<CFormWindow> window =
        new CFormWindow(this, new CRect(at->X(), at->Y(), 0, 0), WDW_FRAME, nullptr, form.c_str());
    window->SetFont(TPtr<CFont>(static_cast<CFont*>(system_->FormFont().Ptr())), true);
    const bool opened = window->Open();
    if (opened) {
        window->Activate();
    } else {
        window->RemoveThis(atTail);
        SessionBox("Running XUL Form", "Warning: The XUL document contained an error.",
                   kSessionErrorBox);
    }
    System::SetAppCursor(1);
    return opened;
}
