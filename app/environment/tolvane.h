// CTolvane: the integrated environment, the mode the program runs in when no named value
// selects another. It opens one book (creating it with its standard topics when it is
// missing), shows it in a book-session window on the start topic, runs the start-up script the
// preferences name, and serves events until the quit timer finds no session left.
//
// Start-up, in this order: the base application; the variables and the heartbeat; the factory;
// the book name and the paths; the preferences (the book's bare name with ".kpf" in the book's
// folder, else "tolvane.kpf" in the program's folder); the manifest template and the network
// settings; the book; the runtime with its "System" global and host modules; the sweeps of
// stale compiled modules and of the cache; the shared globals; the key bindings, images, fonts
// and printer margins of the preferences; the quit timer. A step that fails leaves its reason
// in InitError and InitInstance answers false.
//
// Sessions announce themselves with WDE_REGISTERSESSION and withdraw with
// WDE_UNREGISTERSESSION, the argument word carrying the session; only a receiver of the
// application's tree is taken, and only a registered one is withdrawn, whatever word a script
// posts. Once no session is registered, the third quit-timer tick ends the loop.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/book/book.h"
#include "base/core/list.h"
#include "base/core/strlist.h"
#include "window/session/sessioncodes.h"
#include "window/session/sessionerrors.h"
#include "window/system/events/command.h"
#include "window/system/windows/app.h"

class CHartbeat;
class CNode;
class CSystem;
class CTopic;
class CZintrel;

// The environment's own commands beside those of the book views.
constexpr uint32_t WDE_BEGINDEBUG = 65552;
constexpr uint32_t WDE_CLOSEWINDOWCMD = 65538;
constexpr uint32_t WDE_CLOSEBOOK = 65541;

class CTolvane : public CApplication, public CSessionReports {
public:
    // The period of the quit timer: closing the last session ends the program within three.
    static constexpr uint32_t kQuitTick = 250;

    explicit CTolvane(CSystem* system);
    // Unloads the host modules, closes the book and lets go of the preferences (which write
    // themselves back) and the shared globals.
    ~CTolvane() override;

    bool InitInstance() override;
    bool TermInstance() override;
    // The session window on the book's start topic (positional argument 2, else "Root"), after
    // which the start-up script runs; null when the session cannot open.
    CWindow* createMainWindow() override;
    bool OnEvent(CEvent* event) override;
    // A topic dragged out of a session's tree and dropped outside every window opens in that
    // session; any other drop is the standard one.
    void endDrag() override;

    // Why InitInstance failed; empty when it did not, or when the failing step gave no reason.
    const std::string& InitError() const { return initError_; }

    // ---- start-up steps ----
    // Positional argument 1, else "tolvane"; ".tov" added when the name has no extension.
    static std::string argBookName();
    // The book's folder, the program's folder, the search paths and the preferences.
    bool initPaths(const std::string& bookName);
    void initComm();
    // The runtime, its "System" global and the host modules, "CTopic" among them.
    bool initZintra();
    void initGlobals();
    // Runs the script module the preference "login" names (a "|module|procedure|parameter"
    // text too); nothing for an empty one.
    void login();
    // With the debug log switch D, the preferences as loaded, as "dump.xml" in the cache.
    void dumpPreferences();

    // ---- the book ----
    // The template: the names of "/preferences/manifest/property" in document order (empty
    // names and second "Name" or "Title" entries left out, case ignored), then "Name" and
    // "Title" where missing.
    void initManifest();
    // The book of the name, open; made with "Root", "_manifest_" and "Discards" when missing
    // and create is true. An existing book gains only a missing "Discards". Empty on failure.
    TPtr<CBook> initTamsel(const std::string& name, bool create);
    // The creation settings of "books/config": parts, refslots, hashslots, sizekey, nrkeys.
    static void creationSettings(int32_t settings[5]);

    // ---- sweeps and interface settings ----
    // With "interface"/"killkobs" true: in every folder of the ";" list (the source path), each
    // compiled module written before its source goes, and the temporary script files "K$SCR$*".
    void clearKobs(const std::string& folders);
    // Deletes the plain files of the cache folder (its sub-folders stay), or makes the folder.
    void clearCache();
    void initKeyboard();
    void initImages();
    void initFonts();
    void initPrinter();

    // ---- commands ----
    // Each asks for its input with an entry dialog that remembers the last value; a cancelled
    // dialog and an empty input (a message says "Nothing to ...") change nothing.
    // A new book: its folder made when missing, the book with its standard topics and a copy of
    // the preferences as its ".kpf" beside it, shown in a session window. An existing book file
    // is refused. Paths are composed; the working directory never changes.
    bool onNewBook(CEvent* event);
    // A book by name or "kiv://" address, shown in a session window: false once it is open.
    bool onOpenBook(CEvent* event);
    // The module (".kiv" or ".xul") compiled, with debug names in debug mode.
    bool onCompile(CEvent* event);
    // The compiled module's listing (".lst") beside it; a bare name is looked for along the
    // language source path.
    bool onDecompile(CEvent* event);
    // Debug mode on or off: every window's menu shows it, and the preferences keep it.
    bool onDebug(CEvent* event);
    // Script event handlers off or on, shown in every window's menu; not kept.
    bool onIgnoreEvents(CEvent* event);
    bool onAbout(CEvent* event);
    // The debugger window on a module asked for as the compile command asks.
    bool onBeginDebug(CEvent* event);

    // ---- the Run command ----
    // The running topic's text (a manifest field's script), else the module, procedure and
    // parameter asked for. "XUL:" and a name, or a name of a forms type, opens that XUL form;
    // "CMD:" or "CMDW:" and a command line starts that program (the latter waiting for it),
    // for a topic only when its book may run scripts; an "HTTP:" or "HTTPS:" address goes to
    // the desktop; "KIV:" and a module name, or a bare module name, runs that module, compiled
    // first in debug mode, which shows the result.
    bool onRun(CEvent* event);
    // The form window, opened at the preferences' form place, a window of the book session the
    // run came through (so that it closes with the book, asking first) or else the
    // application's; false, after a message, when the form cannot be opened.
    bool runXUL(const std::string& form, CReceiver* session);

    // ---- sessions and the quit timer ----
    bool onRegister(CEvent* event);
    bool onUnRegister(CEvent* event);
    bool onQuitTimer(CEvent* event);
    int32_t Sessions() const { return sessions_->Number(); }

    // A window place moved by the offset, kept inside the screen: x at most W - width - 20,
    // y at most H - height - 50, neither below 0.
    static void getPlace(int16_t offset, int16_t& x, int16_t& y, int16_t width, int16_t height);

    const std::string& BookPath() const { return bookPath_; }
    const std::string& ExecPath() const { return execPath_; }
    const std::string& KivsPath() const { return kivsPath_; }
    const std::string& ImagesPath() const { return imagesPath_; }
    const std::string& CachePath() const { return cachePath_; }
    const std::string& PrefName() const { return prefName_; }
    TPtr<CStrList> ManifestTemplate() const { return manifestTemplate_; }

protected:
    // How programs and addresses leave the environment (tests put fakes in their place): the
    // command line is split into an argument vector, never given to a shell; the address goes
    // to the desktop's opener as one argument.
    virtual void startProgram(const std::string& commandLine, bool wait);
    virtual void openAddress(const std::string& address);

private:
    // An entry of a command's dialog: its label, its type and the key its value is read with.
    struct anEntry {
        const char* label;
        const char* type;
        const char* key;
    };
    // The entries' values, trimmed, in their order; none when the dialog was cancelled.
    std::optional<std::vector<std::string>> ask(const char* recall, const char* title,
                                                std::initializer_list<anEntry> entries);
    bool fail(const std::string& reason);
    // A session window on the book at the start topic; null, after the session said why, when
    // it cannot open.
    CWindow* openSession(TPtr<CBook> book, const std::string& title, const std::string& topic);
    // Runs the module's procedure; the result is told in debug mode, and whenever the user
    // asked for the run (not a topic's script).
    void runModule(const std::string& module, const std::string& proc, const std::string& parameter,
                   bool asked);
    // Every child window's menu shows the command's state.
    void checkWindows(uint32_t command, bool checked);
    bool loadPreferences();
    bool loadModule(const char* name);
    void startQuitTimer();
    void stopQuitTimer();
    bool makeBook(TPtr<CBook> book);
    void assignKeys(CTranslate& translator, CNode* command);

    CSystem* system_;
    std::string initError_;
    std::string bookName_;
    std::string bookPath_;
    std::string cachePath_;
    std::string execPath_;
    std::string kivsPath_;
    std::string imagesPath_;
    std::string userName_;
    std::string xulPath_;
    std::string prefName_;
    TPtr<CList> sessions_;
    TPtr<CBook> book_;
    TPtr<CStrList> manifestTemplate_;
    CHartbeat* hartbeat_ = nullptr;
    TPtr<CTopic> rootTopic_;
    TPtr<CReceiver> mainWindow_;
    TPtr<CZintrel> runtime_;
    TPtr<CTimer> quitTimer_;
    int32_t quitDelay_ = 2;
};
