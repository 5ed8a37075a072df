// CRun: Run mode, the headless way of starting the program. It shows no window and opens no
// book: it loads the book's preferences, publishes the paths and the host objects that scripts
// reach through the "System" global, creates the language runtime, empties the cache folder,
// opens the network listener when the preferences ask for one, runs the script module named
// by the named value Run, and then serves events (network requests, timers, script events)
// until the quit event ends the loop.
//
// The listener opens last, once the runtime and everything published to the system object
// exist: a request that arrives at once finds them. Run answers 1 when the mode cannot start
// (a book name that is too long, no preferences, a host module that does not load, a port
// that cannot be had), after a message; 0 after the loop.
#pragma once
#include <cstdint>
#include <string>

#include "app/modes.h"
#include "app/server/server.h"
#include "window/system/windows/app.h"

class CSystem;
class CZintrel;

class CRun : public CApplication {
public:
    explicit CRun(CSystem* system);
    // Closes the listener, then lets go of the runtime and of what the mode published.
    ~CRun() override;

    int32_t Run() override;
    // Closes the listener, then drops the factory and the preferences (which write themselves
    // back) before the base part ends.
    bool TermInstance() override;

private:
    bool initRun();
    // The book's preferences file, searched in the current directory, then the program's
    // folder; never in the book's folder.
    bool loadPreferences();
    // The network preferences.
    void initComm();
    // The paths and host objects published, the runtime made, the host modules loaded.
    bool initZintra();
    bool loadHostModule(const char* name);
    // Deletes the files of the cache folder; its folders stay.
    void clearCache();
    // The book server's listener on the port of the preferences (none for 0).
    bool openComm();
    void closeComm();

    CSystem* system_;
    aBookPaths paths_;
    std::string userName_;
    int32_t port_ = 0;
    int16_t patience_ = 0;
    aListenRules rules_;
    TPtr<CCommA> listener_;
    TPtr<CZintrel> runtime_;
};
