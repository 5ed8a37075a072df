/*
 * Brings the headless mode up step by step and takes it down again. In initRun the paths lead to
 * the preferences file, and the preferences fill the port, patience and rules that openComm hands
 * to the server at the end. The steps pass their results on through members, while scripts see
 * what has been set on the system object. A step that answers false stops the start, and Run then
 * returns 1 without entering the event loop. TermInstance and the destructor both begin with
 * closeComm, so requests end before the objects they use are withdrawn.
 */
#include "app/runmode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/server/server.h"
#include "base/config/prefs.h"
#include "base/core/args.h"
#include "base/core/console.h"
#include "base/core/factory.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "language/runtime/zintrel.h"
#include "platform/os/heap.h"
#include "window/system/events/system.h"
#include "window/system/graphics/hartbeat.h"

namespace {

// The receive patience when the preferences give none.
constexpr int16_t kDefaultPatience = 100;
constexpr const char* kCaption = "Tolvane";

}  // namespace

CRun::CRun(CSystem* system) : system_(system) {
    SetText("Tolvane Application");
    SetAppName("Tolvane");
}

CRun::~CRun() {
    closeComm();
    // The global carries the bare address of the system object, so the name is taken out of the
    // runtime while that object still exists. runtime_ is null when the start failed before
    // initZintra.
    if (runtime_) runtime_->ReleaseGlb("System");
    system_->Zintra(nullptr);
    system_->Console(nullptr);
    system_->Preferences(nullptr);
    CPreferences::DeleteInstance();
    CFactory::DeleteInstance();
    // Before the timer list it sits in goes with the system object.
    system_->Hartbeat(nullptr);
    SysLog::Log('D', "Tolvane terminates");
    runtime_ = nullptr;
}

int32_t CRun::Run() {
    if (!initRun()) return 1;
    const std::string module = CArgs::VArg("Run", "");
    // The loop below begins only after this call has returned.
    if (!module.empty()) runtime_->Run(module.c_str(), "", "", false, false, nullptr);
    TPtr<CEvent> loop = new CEvent;
    while (loop->GetEvent()) loop->OnEvent();
    return 0;
}

bool CRun::TermInstance() {
    closeComm();
    CFactory::DeleteInstance();
    // The system object lets go of the preferences before the instance is deleted, so it is not
    // left pointing at a deleted one.
    system_->Preferences(nullptr);
    CPreferences::DeleteInstance();
    return CApplication::TermInstance();
}

bool CRun::initRun() {
    // Before the server's threads come: they share the heap's arenas, and what a large request
    // held goes back to the system.
    os::ArenaPerProcessor();
    os::MapLargeBlocks();
    CFactory::CreateInstance();
    // The list comes first because the heartbeat is built on its pointer.
    TPtr<CTimers> timers = new CTimers;
    system_->Timers(timers);
    system_->Hartbeat(new CHartbeat(timers.Ptr()));
    paths_ = aBookPaths::FromCommandLine();
    // Evaluated left to right: a name that is too long stops the start before the disk is
    // searched. Past this line the preferences instance exists, which initComm and initZintra rely
    // on.
    if (!paths_.CheckBookName() || !loadPreferences()) return false;
    initComm();
    if (!initZintra()) return false;
    // Emptied before the listener opens, so the deletions are over when the first request can
    // arrive.
    clearCache();
    return openComm();
}

bool CRun::loadPreferences() {
    const std::string file = FindPreferences(paths_.BareName(), {"", paths_.execPath});
    if (file.empty()) {
        SysLog::Log('D', "Cannot find the preferences file");
        ShowMessage("Opening Preferences", "Couldn't find the preferences file");
        return false;
    }
    // Created only once a file has been found. If Load fails the instance stays, and the
    // destructor deletes it.
    CPreferences::CreateInstance();
    if (!CPreferences::GetInstance()->Load(file.c_str())) {
        ShowMessage("Opening Preferences", "Failed to load the preferences file");
        return false;
    }
    return true;
}

void CRun::initComm() {
    CPreferences* preferences = CPreferences::GetInstance();
    const int32_t pause = preferences->LockedIntPref("comm", "pause");
    // A pause of 0 counts as not given and yields 100; a pause of 250 is taken as 250.
    patience_ = pause == 0 ? kDefaultPatience : int16_t(pause);
    userName_ = Trimmed(preferences->LockedStringPref("comm", "username").c_str());
    std::string active = preferences->LockedStringPref("comm", "listen/active");
    const char first = active.empty() ? '\0' : AsciiUpper(active[0]);
    // Only the first letter decides: "yes", "True" and "t" turn listening on, while "1", "on" or
    // an empty value leave the port at 0.
    port_ = (first == 'Y' || first == 'T') ? preferences->LockedIntPref("comm", "listen/port") : 0;
    // The loopback address unless the preferences name another, or all of them.
    const std::string address =
        Trimmed(preferences->LockedStringPref("comm", "listen/address").c_str());
    if (EqualNoCase(address, "all") || address == "*")
        rules_.address = "0.0.0.0";
    else if (!address.empty())
        rules_.address = address;
    const int32_t peerLimit = preferences->LockedIntPref("comm", "listen/peerlimit");
    // Zero or a negative number keeps the default that aListenRules came with; the limits below
    // follow the same rule.
    if (peerLimit > 0) rules_.peerLimit = peerLimit;
    // Seconds in the preferences.
    const auto ms = [](int32_t seconds) {
        // Multiplied in 64 bits, then capped: 30 seconds give 30000, while 3,000,000 seconds would
        // give 3,000,000,000, which does not fit in 32 bits, and become INT32_MAX.
        return int32_t(std::min<int64_t>(int64_t(seconds) * 1000, INT32_MAX));
    };
    const int32_t requestTime = preferences->LockedIntPref("comm", "listen/requesttime");
    if (requestTime > 0) rules_.requestTime = ms(requestTime);
    const int32_t peerBytes = preferences->LockedIntPref("comm", "listen/peerbytes");
    if (peerBytes > 0) rules_.peerBytes = uint64_t(peerBytes);
    const int32_t scriptTime = preferences->LockedIntPref("comm", "listen/scripttime");
    if (scriptTime > 0) rules_.scriptTime = ms(scriptTime);
    const int32_t scripts = preferences->LockedIntPref("comm", "listen/scripts");
    if (scripts > 0) rules_.scripts = scripts;
    const int32_t connRequests = preferences->LockedIntPref("comm", "listen/connrequests");
    if (connRequests > 0) rules_.connRequests = connRequests;
}

bool CRun::initZintra() {
    CPreferences* preferences = CPreferences::GetInstance();
    system_->Domain("");
    system_->BookName(paths_.bookName.c_str());
    system_->BookPath(paths_.bookPath.c_str());
    system_->CachePath(paths_.cachePath.c_str());
    system_->ExecPath(paths_.execPath.c_str());
    system_->KivsPath(paths_.kivsPath.c_str());
    system_->UserName(userName_.c_str());
    system_->ServerIP(preferences->LockedStringPref("comm/server", "ip").c_str());
    system_->ServerPort(preferences->LockedIntPref("comm/server", "port"));
    runtime_ = new CZintrel;
    system_->Zintra(runtime_.Ptr());
    // The address travels as an integer, so the runtime is told the class name along with it.
    if (!runtime_->SetGlobal("System", "CSystem", reinterpret_cast<uintptr_t>(system_))) {
        ShowMessage(kCaption, "The module CSystem cannot be loaded");
        return false;
    }
    // From here on each object is set on the system object only after its module has loaded; the
    // first module that fails ends the start with its own message.
    if (!loadHostModule("CApplication")) return false;
    system_->App(this);
    if (!loadHostModule("CArgs")) return false;
    system_->Args(TPtr<CArgs>(CArgs::GetInstance()));
    // The listener is published when it opens, last.
    if (!loadHostModule("CComm")) return false;
    if (!loadHostModule("CConsole")) return false;
    system_->Console(CConsole::GetInstance());
    if (!loadHostModule("CPreferences")) return false;
    system_->Preferences(preferences);
    return true;
}

bool CRun::loadHostModule(const char* name) {
    if (runtime_->LoadEx(name, false, false, nullptr)) return true;
    ShowMessage(kCaption, std::string("The module ") + name + " cannot be loaded");
    return false;
}

void CRun::clearCache() {
    // InFolder takes an empty folder as the current directory, so without this check the files
    // there would be deleted.
    if (paths_.cachePath.empty()) return;
    std::vector<std::string> files;
    TPtr<CSearchFile> search = new CSearchFile;
    const std::string pattern = InFolder(paths_.cachePath, "*");
    for (bool found = search->FindFirstName(pattern.c_str(), ftFile); found;
         found = search->FindNextName()) {
        // Names are gathered first and deleted after CloseFind, so the search never walks a folder
        // that is changing under it.
        files.push_back(InFolder(paths_.cachePath, search->Name()));
    }
    search->CloseFind();
    uint32_t error = 0;
    // A file that cannot be removed does not stop the loop or the start.
    for (const std::string& file : files) RemoveFile(file.c_str(), error);
}

// Files that peers send and fetch are named from the current directory; TE reaches the topics of
// the book named on the command line.
bool CRun::openComm() {
    listener_ =
        OpenBookServer(userName_.c_str(), port_, patience_, "", paths_.bookName.c_str(), rules_);
    // On failure the listener is not set on the system object, but listener_ still holds it for
    // closeComm.
    if (!listener_->IsOpen()) {
        ShowMessage(kCaption,
                    "Cannot listen on port " + std::to_string(port_) + " of " + rules_.address);
        return false;
    }
    system_->Comm(listener_.Ptr());
    return true;
}

// Also runs when the start failed before openComm; listener_ is null then.
void CRun::closeComm() {
    // The scripts of requests still under way answer through the listener until it has closed.
    CloseBookServer(listener_);
    system_->Comm(nullptr);
}
