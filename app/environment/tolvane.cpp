// The environment's life: construction, start-up, the main window and the start-up script,
// the end of the loop and destruction.
#include "app/environment/tolvane.h"

#include <cstring>

#include "app/modes.h"
#include "base/config/fileset.h"
#include "base/config/prefs.h"
#include "base/core/args.h"
#include "base/core/console.h"
#include "base/core/factory.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "base/core/var.h"
#include "base/core/zintra.h"
#include "language/runtime/zintrel.h"
#include "platform/os/debugout.h"
#include "window/session/booksession.h"
#include "window/system/events/system.h"
#include "window/system/graphics/hartbeat.h"
#include "window/topics/topic.h"

namespace {

// The host modules the environment loads, in this order; scripts reach the objects through
// the "System" global. "CTopic" is the module the sessions' topics run their scripts in.
constexpr const char* kHostModules[] = {"CApplication", "CArgs",        "CBook",
                                        "CComm",        "CConsole",     "CPreferences",
                                        "CTextWindow",  "CTreeWindow",  "CTopic"};

// Where every new session window opens (x and y move along as getPlace keeps them inside).
struct aWindowPlace {
    // The values before getPlace has seen them. openSession makes a fresh place for each window
    // and passes the offset 0, so only the limits of the screen can change x and y.
    int16_t x = 20;
    int16_t y = 20;
    int16_t width = 250;
    int16_t height = 500;
};

// The debugger output's "name=value" lines of the paths.
void tracePath(const char* name, const std::string& value) {
    os::DebugOutput((std::string(name) + "=" + value + "\n").c_str());
}

// x and y alike: moved towards the middle by the offset, then pulled inside the screen.
int16_t placed(int16_t offset, int16_t at, int16_t size, int32_t screen, int16_t margin) {
    // With offset 30 on a screen of 1920, a place at 10 moves to 40 and one at 1700 to 1670. For
    // size 250 and margin 20 the limit is 1650, so the second ends at 1650. A place exactly in the
    // middle moves up.
    const int16_t moved = int16_t(at > screen / 2 ? at - offset : at + offset);
    const int16_t least = moved > 0 ? moved : int16_t(0);
    const int32_t limit = screen - size - margin;
    return limit < least ? int16_t(limit) : least;
}

}  // namespace

// The system object is borrowed: the destructor empties its entries but does not delete it. The
// session list exists from here on, so Sessions can be asked before the start-up has run.
CTolvane::CTolvane(CSystem* system) : system_(system), sessions_(new CList) {
    SetText("CTolvane");
    SetAppName("Tolvane");
}

// Also runs after a start-up that failed partway, hence the tests of runtime_ and book_. The timer
// goes first, then the host modules, then the book, and only then the entries in the system
// object, which outlives this one.
CTolvane::~CTolvane() {
    stopQuitTimer();
    if (runtime_) {
        for (const char* name : kHostModules) runtime_->Unload(name);
    }
    if (book_) book_->Close();
    if (runtime_) runtime_->ReleaseGlb("System");
    system_->Zintra(nullptr);
    system_->Console(nullptr);
    system_->Book(nullptr);
    system_->Preferences(nullptr);
    CPreferences::DeleteInstance();
    SysLog::Log('D', "Tolvane terminates");
    CGlbls::DeleteInstance();
    // Before the timer list it sits in goes with the system object.
    system_->Hartbeat(nullptr);
    // Left to the language, members go in reverse order of declaration, runtime_ before
    // mainWindow_. Set by hand, the window and the topic are let go while the runtime is still
    // held.
    mainWindow_ = nullptr;
    rootTopic_ = nullptr;
    runtime_ = nullptr;
}

// Answers false so that a step can end with "return fail(...)". A later call would replace the
// reason, so callers of a failed step return at once.
bool CTolvane::fail(const std::string& reason) {
    initError_ = reason;
    return false;
}

bool CTolvane::InitInstance() {
    if (!CApplication::InitInstance()) return fail("App::InitInstance failed");
    system_->Variables(new CVars);
    system_->Hartbeat(new CHartbeat(system_->Timers().Ptr()));
    // A plain pointer to the object that the system object holds; it is no longer valid once the
    // destructor has emptied that entry.
    hartbeat_ = static_cast<CHartbeat*>(system_->Hartbeat().Ptr());
    CFactory::CreateInstance();
    bookName_ = argBookName();
    system_->BookName(bookName_.c_str());
    // The failing step has already stored its own reason, so none is set here.
    if (!initPaths(bookName_)) return false;
    // Not null from here on: initPaths succeeds only after loadPreferences has created the
    // instance.
    CPreferences* preferences = CPreferences::GetInstance();
    system_->WheelScroll(preferences->LockedIntPref("interface", "mousewheel"));
    initManifest();
    initComm();
    // The book has to be open before initZintra, because loading the module "CBook" hands it to
    // the system object.
    book_ = initTamsel(bookName_, true);
    if (!book_) return fail("Could not open " + bookName_);
    if (!initZintra()) return false;
    // Must follow initZintra, which puts the "text-kivs" folders in front of this path; called
    // earlier, the sweep would miss them.
    clearKobs(kivsPath_);
    clearCache();
    dumpPreferences();
    initGlobals();
    initKeyboard();
    initImages();
    initFonts();
    initPrinter();
    // Last, so that a start-up that fails on the way has no quit timer running.
    startQuitTimer();
    return true;
}

bool CTolvane::TermInstance() {
    // The destructor stops the timer again; the second call finds quitTimer_ null and does
    // nothing.
    stopQuitTimer();
    const bool done = CApplication::TermInstance();
    CFactory::DeleteInstance();
    return done;
}

std::string CTolvane::argBookName() {
    // No argument gives "tolvane.tov", "notes" gives "notes.tov", and "notes.abc" stays as it is.
    std::string name = CArgs::Number() > 0 ? CArgs::Arg(1) : "tolvane";
    if (CFileOps::GetExtension(name.c_str()).empty()) name += ".tov";
    return name;
}

bool CTolvane::initPaths(const std::string& bookName) {
    bookName_ = bookName;
    const std::string folder = CFileOps::GetFilePath(bookName.c_str());
    // Three cases: a bare name takes the current directory, a folder that starts with "/" is used
    // as it stands, and any other is put behind the current directory, so that "a" under "/w"
    // becomes "/w/a".
    if (folder.empty()) {
        bookPath_ = CFileOps::CurrentDir();
    } else if (folder.front() == '/') {
        bookPath_ = folder;
    } else {
        bookPath_ = CFileOps::CurrentDir() + "/" + folder;
    }
    system_->BookPath(bookPath_.c_str());
    tracePath("bookPath", bookPath_);
    execPath_ = ProgramFolder();
    system_->ExecPath(execPath_.c_str());
    tracePath("execPath", execPath_);
    // In this list and the two below, the book's folder stands before the program's.
    kivsPath_ = bookPath_ + ";" + InFolder(execPath_, "kivs");
    system_->KivsPath(kivsPath_.c_str());
    tracePath("kivsPath", kivsPath_);
    xulPath_ = bookPath_ + ";" + InFolder(execPath_, "xul");
    system_->XULPath(xulPath_.c_str());
    tracePath("xulPath", xulPath_);
    imagesPath_ = bookPath_ + ";" + InFolder(execPath_, "images");
    system_->ImagesPath(imagesPath_.c_str());
    tracePath("imagesPath", imagesPath_);
    // One folder, not a ";" list: clearCache and dumpPreferences join file names directly to it.
    cachePath_ = InFolder(execPath_, "cache");
    system_->CachePath(cachePath_.c_str());
    tracePath("cachePath", cachePath_);
    // Comes last because the search for the preferences needs both bookPath_ and execPath_.
    return loadPreferences();
}

bool CTolvane::loadPreferences() {
    // Folder and extension are cut off: "/a/notes.tov" gives "notes", so the first candidate is
    // "notes.kpf" in the book's folder.
    const std::string bare =
        CFileOps::CutExtension(CFileOps::CutFilePath(bookName_.c_str()).c_str());
    prefName_.clear();
    for (const std::string& candidate :
         {InFolder(bookPath_, bare + ".kpf"), InFolder(execPath_, "tolvane.kpf")}) {
        // The first file that exists is taken for good: when it cannot be loaded the start-up
        // fails, and the second candidate is not tried.
        if (CFileOps::FileExists(candidate.c_str())) {
            prefName_ = candidate;
            break;
        }
    }
    if (prefName_.empty()) {
        SysLog::Log('D', "Could not find the preferences file");
        return fail("Could not find preferences file");
    }
    tracePath("prefName", prefName_);
    CPreferences::CreateInstance();
    CPreferences* preferences = CPreferences::GetInstance();
    system_->Preferences(preferences);
    if (!preferences->Load(prefName_.c_str())) return fail("Could not load preferences file");
    return true;
}

// Into the cache, after its sweep: written into the current directory it would overwrite
// whatever file of that name the user keeps there, at every start.
void CTolvane::dumpPreferences() {
    CPreferences* preferences = CPreferences::GetInstance();
    if (!CArgs::FArg('D') || !preferences || cachePath_.empty()) return;
    const std::string dump = InFolder(cachePath_, "dump.xml");
    preferences->Enter();
    // The qualified name calls the document's own Save directly, not an override in CPreferences.
    const bool saved = preferences->CDocument::Save(dump.c_str());
    preferences->Leave();
    if (!saved) SysLog::Log('D', "CTolvane.dumpPreferences: *could not write %s", dump.c_str());
}

void CTolvane::initComm() {
    CPreferences* preferences = CPreferences::GetInstance();
    if (!preferences) return;
    // Both initZintra and initGlobals pass this name on, so this step has to run before them.
    userName_ = Trimmed(preferences->LockedStringPref("comm", "username").c_str());
    const std::string active = preferences->LockedStringPref("comm", "listen/active");
    // Only the first letter counts, in either case: "yes", "True" and "t" turn listening on, while
    // "1", "on" and an empty text leave the address and port unset here.
    const char first = active.empty() ? '\0' : AsciiUpper(active[0]);
    if (first != 'Y' && first != 'T') return;
    system_->ListenURL(preferences->LockedStringPref("comm", "listen/url").c_str());
    system_->ListenPort(preferences->LockedStringPref("comm", "listen/port").c_str());
}

bool CTolvane::initZintra() {
    CPreferences* preferences = CPreferences::GetInstance();
    // The plain getters are used between Enter and Leave; the values read further down go through
    // the Locked ones.
    preferences->Enter();
    SetDebug(preferences->GetBoolPref("interface", "debug"));
    const std::string textKivs = preferences->GetStringPref("paths", "text-kivs");
    preferences->Leave();
    // Also for an empty preference, so that the path then starts with ";".
    kivsPath_ = textKivs + ";" + system_->KivsPath();
    system_->KivsPath(kivsPath_.c_str());
    system_->Domain("");
    system_->BookName(bookName_.c_str());
    // The local user's keys, which the topics' EditKeys and ReadKeys are checked against.
    // Nothing else sets them; without the preference the user has none.
    system_->UserKeys(Trimmed(preferences->LockedStringPref("comm", "userkeys").c_str()).c_str());
    system_->UserName(userName_.c_str());
    system_->ServerIP(preferences->LockedStringPref("comm/server", "ip").c_str());
    system_->ServerPort(preferences->LockedIntPref("comm/server", "port"));
    runtime_ = new CZintrel;
    system_->Zintra(runtime_.Ptr());
    // The global carries the bare address of the system object, so that object must live until the
    // destructor has released the global.
    if (!runtime_->SetGlobal("System", "CSystem", reinterpret_cast<uintptr_t>(system_)))
        return fail("Could not load the module CSystem");
    // Stops at the first module that cannot be loaded; loadModule has then stored the reason with
    // its name.
    for (const char* name : kHostModules) {
        if (!loadModule(name)) return false;
    }
    return true;
}

bool CTolvane::loadModule(const char* name) {
    if (!runtime_->LoadEx(name, false, false, nullptr))
        return fail(std::string("Could not load the module ") + name);
    // A string object, so that the comparisons below look at the text and not at the addresses of
    // two literals.
    const std::string module = name;
    // Three of the modules stand for an object that already exists, which is entered in the system
    // object once its module is loaded. The other names need nothing more.
    if (module == "CApplication") system_->App(this);
    if (module == "CBook") system_->Book(book_.Ptr());
    if (module == "CConsole") system_->Console(CConsole::GetInstance());
    return true;
}

void CTolvane::initGlobals() {
    CGlbls::CreateInstance();
    CGlbls* globals = CGlbls::GetInstance();
    globals->Comm(nullptr);
    globals->UserName(userName_.c_str());
}

void CTolvane::getPlace(int16_t offset, int16_t& x, int16_t& y, int16_t width, int16_t height) {
    // For a window of 250 by 500 on a screen of 1024 by 768, x ends at most at 754 (1024 - 250 -
    // 20) and y at most at 218 (768 - 500 - 50).
    x = placed(offset, x, width, System::GetScreenWide(), 20);
    y = placed(offset, y, height, System::GetScreenHigh(), 50);
}

CWindow* CTolvane::createMainWindow() {
    // Argument 2 is read only when there are at least two; a book name alone opens "Root".
    const std::string topic = CArgs::Number() > 1 ? CArgs::Arg(2) : "Root";
    const std::string title =
        CFileOps::CutExtension(CFileOps::CutFilePath(bookName_.c_str()).c_str());
    CWindow* session = openSession(book_, title, topic);
    if (!session) return nullptr;
    // Set before login, so that the start-up script runs with the main window already open and
    // held. When no session opens, the script does not run at all.
    mainWindow_ = TPtr<CReceiver>(session);
    login();
    return session;
}

CWindow* CTolvane::openSession(TPtr<CBook> book, const std::string& title,
                               const std::string& topic) {
    aWindowPlace place;
    getPlace(0, place.x, place.y, place.width, place.height);
    TPtr<CBookSession> session = new CBookSession(
        this, new CRect(place.x, place.y, place.width, place.height), WDW_FRAME, title.c_str());
    // Book and topic name must be in place before Open, which shows the session on them.
    session->SetBook(book);
    session->SetTopicName(topic.c_str());
    // A session that cannot open has said why; it leaves the application's tree, and with no
    // session registered the quit timer ends the program.
    if (!session->Open()) {
        session->Close();
        session->RemoveThis(atTail);
        return nullptr;
    }
    // The local pointer ends here; the session lives on because the application's tree holds it.
    return session.Ptr();
}

void CTolvane::login() {
    CPreferences* preferences = CPreferences::GetInstance();
    if (!preferences || !runtime_) return;
    // The empty second name reads the text of "login" itself.
    const std::string script = preferences->LockedStringPref("login", "");
    if (script.empty()) return;
    // The answer of Run is not looked at: createMainWindow returns the session whatever became of
    // the script.
    runtime_->Run(script.c_str(), "", "", false, false, nullptr);
}

void CTolvane::startQuitTimer() {
    TPtr<CTimers> timers = Timers();
    if (!timers) return;
    // Each tick comes back to OnEvent as WDE_QUITTIMER. With quitDelay_ at 2 and no session
    // registered, two ticks count it down to 0 and the third ends the loop, 750 after the start at
    // a period of 250. The timer is kept so that stopQuitTimer can remove this very one.
    quitTimer_ = new CTimer(this, WDE_QUITTIMER, 0, kQuitTick, timerEndless, 0, efEnabled);
    timers->InsertTimer(quitTimer_);
}

void CTolvane::stopQuitTimer() {
    if (!quitTimer_) return;
    // When the timer list is already gone there is nothing to remove from, and only the pointer is
    // dropped.
    if (TPtr<CTimers> timers = Timers()) timers->RemoveTimer(quitTimer_, true);
    quitTimer_ = nullptr;
}

bool CTolvane::OnEvent(CEvent* event) {
    switch (event->What()) {
        case WDE_REGISTERSESSION: return onRegister(event);
        case WDE_UNREGISTERSESSION: return onUnRegister(event);
        case WDE_QUITTIMER: return onQuitTimer(event);
        case WDE_ABOUT: return onAbout(event);
        // These three are answered here without any action and do not reach the base application.
        case WDE_OPENTOPICWINDOW:
        case WDE_CLOSEWINDOWCMD:
        case WDE_CLOSEBOOK: return true;
        case WDE_NEWBOOK: return onNewBook(event);
        case WDE_OPENBOOK: return onOpenBook(event);
        case WDE_COMPILE: return onCompile(event);
        case WDE_DECOMPILE: return onDecompile(event);
        case WDE_RUNCMD: return onRun(event);
        case WDE_DEBUGSWITCH: return onDebug(event);
        case WDE_IGNOREEVENTS: return onIgnoreEvents(event);
        case WDE_BEGINDEBUG: return onBeginDebug(event);
        default: return CApplication::OnEvent(event);
    }
}
