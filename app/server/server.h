// The book server: other machines work on this installation's books, and move files to and from
// it, over TCP. Its listener CCommA makes one CServer session per accepted connection; each runs
// on its own session thread and serves the requests of its connection one after another.
//
// A request whose line is "KIV TOLVANE?XX HTTP/1.0" or "KIV /XX HTTP/1.0" is a command (see
// CommandLine, app/server/request.h): one of the book commands OB CB SB LL UL TC MK IK FK DK RN
// RP WP CR, the file transfers SF and RF, or the script commands FP and TE. Every other request
// is an HTTP request. The book and file commands read the request element of the body, act on
// the session's book or file and answer "200 OK" with a short "text/xml" element (a block of
// bytes for SF), re-arming the receive so that the connection serves the next request; a
// refused request is answered with an HTTP-style status line and ends the session. Script
// requests (FP, TE and HTTP) run the modules the preferences or the topics name, which answer
// through the session (scripts.cpp).
//
// A session that opens a book registers itself, under its own id, with the heartbeat: a session
// whose client stops touching it (TC) for 30 beats is closed. Whatever way a session ends, its
// book is closed on its own thread, which frees the node locks it held.
//
// Peer input never ends the process: every request a peer can send is answered, refused or
// dropped with the session.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/server/bodylines.h"
#include "app/server/request.h"
#include "app/server/runtimes.h"
#include "app/server/scriptturns.h"
#include "base/book/localbook.h"
#include "base/comm/comm.h"
#include "base/core/file.h"
#include "language/runtime/zintrel.h"
#include "platform/os/fileops.h"
#include "platform/os/thread.h"
#include "window/system/graphics/hartbeat.h"

class CServer;
class CManifest;
class CPreferences;
class CTopic;

// What HTTP requests read of the preferences, kept until the preferences change (or another
// preferences object comes): the handler of each method word ("comm/http", the word) with the
// largest body it takes (its attribute "maxbody", bytes; CSession::maxBodySize without one) and
// the filter modules (/preferences/comm/http/filters/filter), each cut to its longest text.
// Safe from any thread.
class anHttpSettings {
public:
    void Read(CPreferences* preferences, const char* word, std::string& handler,
              std::vector<std::string>& filters);
    // The body the method's handler takes: none without a handler, which is answered before
    // its body is read.
    CSession::aBodyRule BodyRule(CPreferences* preferences, const char* word);

private:
    struct aMethod {
        std::string handler;
        uint32_t maxBody = 0;
    };
    // The method's settings, read again after a change; under the lock.
    const aMethod& method(CPreferences* preferences, const char* word);

    std::mutex lock_;
    bool read_ = false;
    uint32_t from_ = 0;
    uint64_t changes_ = 0;
    std::map<std::string, aMethod> methods_;
    std::vector<std::string> filters_;
};

// The book server's listener; its sessions are CServers.
class CCommA : public CComm {
public:
    // As CComm's: owner object, user name (not empty), second name, listening port (0: no
    // listener thread), receive patience and message-port capacity.
    CCommA(TPtr<CAtom> owner, const char* userName, const char* secondName, int32_t port,
           int16_t patience, int16_t capacity);
    ~CCommA() override;

    TPtr<CSession> newSession(const char* sessionID, const char* hostIP, int32_t hostPort,
                              const char* userName) override;
    // Also lets the runtimes that have been idle a while go.
    void tidy() override;

    // Both are set before OpenComm and read by the sessions.
    // The folder that file transfers reach (app/server/servedfile.h); empty: the current one.
    void FileFolder(const char* folder) { fileFolder_ = folder ? folder : ""; }
    const std::string& FileFolder() const { return fileFolder_; }
    // The heartbeat that watches the sessions with an open book: this one when given, else
    // the process's (CSystem's); without either, a session ends only when its reads time out.
    void Hartbeat(TPtr<CHartbeat> hartbeat) { hartbeat_ = std::move(hartbeat); }
    TPtr<CHartbeat> Hartbeat() const;
    // The book whose topics TE reaches in a session that opened none (Run mode's book); empty:
    // none.
    void TopicBook(const char* file) { topicBook_ = file ? file : ""; }
    const std::string& TopicBook() const { return topicBook_; }
    // The runtimes its sessions' script requests run in, and their turns.
    aRuntimePool& Runtimes() { return runtimes_; }
    aScriptTurns& ScriptTurns() { return scriptTurns_; }
    anHttpSettings& HttpSettings() { return httpSettings_; }
    // What uploads cut short left in the file folder is removed (RemoveLeftUploads) on a thread
    // of its own, so that a large folder does not hold the server's start; begun before the
    // server listens, it leaves its uploads alone. EndSweep waits for the sweep, stopped first
    // when asked (the server closing).
    void SweepLeftUploads();
    void EndSweep(bool stop);
    // How long (ms) a script request may take, its wait for a turn included: its scripts are
    // stopped when that is up, or as soon as its client has gone.
    static constexpr int32_t defaultScriptTime = 10000;
    int32_t ScriptTime() const { return scriptTime_.load(std::memory_order_relaxed); }
    void ScriptTime(int32_t ms) { scriptTime_.store(ms, std::memory_order_relaxed); }

private:
    std::string fileFolder_;
    std::string topicBook_;
    aRuntimePool runtimes_;
    aScriptTurns scriptTurns_;
    std::atomic<int32_t> scriptTime_{defaultScriptTime};
    anHttpSettings httpSettings_;
    TPtr<CHartbeat> hartbeat_;
    os::Thread sweep_;
    std::atomic<bool> sweepStop_{false};
};

// Whom the book server listens to: the local address it binds (dotted IPv4, "0.0.0.0" for
// every one), the sessions one peer address may hold at once, the time (ms) a request has to
// come whole, the bytes of request bodies one address may have in flight, the time (ms) a
// script request may take, how many run their scripts at once, and the HTTP requests one
// connection may have answered.
struct aListenRules {
    std::string address = CComm::defaultListenAddress;
    int32_t peerLimit = CComm::defaultPeerLimit;
    int32_t requestTime = CComm::defaultRequestTime;
    uint64_t peerBytes = CComm::defaultPeerBytes;
    int32_t scriptTime = CCommA::defaultScriptTime;
    int32_t scripts = aScriptTurns::defaultMost;
    int32_t connRequests = CComm::defaultConnectionRequests;
};

// For the program's Run mode, which opens the server last: the listener made with an empty
// owner and second name, the user name (not empty), the port (0: no listener thread, the
// endpoint then serves client sessions only) and the patience, reaching files in the folder and
// topics in the book file, listening as the rules say, and opened. The handle is answered also
// when the port cannot be had: IsListening() says so.
TPtr<CCommA> OpenBookServer(const char* userName, int32_t port, int16_t patience,
                            const char* fileFolder, const char* topicBook,
                            const aListenRules& rules = {});
// Ends every session and the listener; the handle is emptied.
void CloseBookServer(TPtr<CCommA>& server);
// Removes what uploads cut short by the end of their server's process left in the folder that
// file transfers reach and in its folders (none reached through a link, nor the language and
// cache folders "kivs" and "cache"): the fresh files of uploads, which their writers hold locked,
// unless one is still written (by another server on the folder) or was changed at or after the
// stamp (this server's own). Nothing else is touched: a book's own fresh part files are its
// journal's. It ends early once stop is set.
void RemoveLeftUploads(const std::string& folder, const os::StampTime& since,
                       const std::atomic<bool>& stop);

class CServer : public CSession {
public:
    // What a handler answers, and what then happens to the session.
    enum Result : int32_t {
        resultEnd = 1,        // the session ends
        resultCloseBook = 2,  // the book is closed and the session ends
        resultFailed = 3,     // refused: the session ends after its reply
        resultDone = 4,       // served: the next request is awaited, or the handler ended it
    };
    // How the scripts of a request went (runScripts).
    enum ScriptEnd : int32_t {
        scriptsRan,       // they ran to their end (or failed on their own)
        scriptsBusy,      // no turn came while a tenth of the request's time was left
        scriptsFailed,    // no runtime could be had for them
        scriptsTimedOut,  // stopped: the request's time was up
        scriptsOrphaned,  // stopped, or never run: the client has gone
    };
    // The most bytes of a file that one SF reply or RF request carries, and the longest
    // request element before an RF request's zero byte.
    static constexpr uint32_t kFileBlock = 64000;
    static constexpr uint32_t kLongestFileElement = 1023;
    // The largest body of a command that reads only its request element, and of any body the
    // session makes into a list of lines (a manifest, "text/abst") before a handler sees it.
    static constexpr uint32_t kElementBody = 64 * 1024;
    // The lines of a body that the server must keep as a list (a manifest, an INI list) cost
    // a line item each besides their text: at most as many as take the bytes of the largest body.
    static constexpr uint32_t kLineItemCost = 128;
    static constexpr uint32_t kMostListLines = CSession::maxBodySize / kLineItemCost;
    // Beats of the heartbeat (2 seconds each) without a touch before the session closes.
    static constexpr int16_t kTouchBeats = 30;

    CServer(CCommA* comm, TPtr<CAtom> owner, const char* userName, const char* secondName,
            const char* sessionID, const char* hostIP, int32_t hostPort, int16_t capacity);
    ~CServer() override;

    // The session's life, then its book closed and its heartbeat item removed.
    void Run() override;
    // Sends as the session does, and tells the endpoint what the reply held.
    bool Send(TPtr<CSendMessage> message) override;
    // The heartbeat's call for a session whose client stopped touching it: the session is
    // woken and closed. Safe from any thread.
    uint32_t CallBack(uint32_t) override;
    bool doRequest(TPtr<CStrList> headers, TPtr<CAtom> body) override;
    // An HTTP request's body is at most what its method's handler takes (anHttpSettings); a
    // command's what its handler reads (Command::BodyRule), none for a command not known or
    // one that needs a book the session has not opened. A body the session makes a list of
    // lines of ("text/abst") is at most kElementBody besides.
    aBodyRule requestBodyRule(TPtr<CStrList> headers) override;

private:
    struct Command;
    // One command request being served.
    struct Request {
        const Command* command = nullptr;
        TPtr<CStrList> headers;
        TPtr<CAtom> body;
        aBodyLines lines;
        // The line of the request element among the lines, and where the lines after it begin.
        uint32_t element = 0;
        size_t afterElement = 0;
        RequestElement attributes;
        std::string text;
        // The lines after the request element.
        aBodyLines::aSpan rest() const { return {afterElement, lines.Count() - element - 1}; }
    };
    using Handler = int32_t (CServer::*)(Request&);
    static const Command kCommands[];
    static const Command* find(const std::string& code);

    int32_t serve(const Command& command, TPtr<CStrList> headers, TPtr<CAtom> body,
                  const std::string& text);
    bool finish(int32_t result);
    // Refuses the request with the status line; the handler's result for a refusal.
    int32_t refuse(const Request& request, const char* status);
    static int32_t failed(const Request& request);
    // The attribute's value, trimmed when asked; false, after the status line, when missing.
    bool need(Request& request, const char* name, const char* status, std::string& value,
              bool trim = false);
    bool needId(Request& request);
    // The request element among the body's lines; false when none holds one.
    static bool findElement(Request& request);
    // Queues "200 OK" with the lines (or the text they make) as a "text/xml" body, to go out
    // once the handler returns.
    void send(const std::vector<std::string>& lines);
    void send(TPtr<CBlock> text);
    // send, then the next request awaited on the connection.
    int32_t answer(const std::vector<std::string>& lines);
    int32_t answer(TPtr<CBlock> text);
    void awaitNext();
    // The session ends once what is queued has gone out.
    void endSession();
    // "<name err='E' ok='K'/>".
    static std::string okLine(const char* element, uint32_t err, bool ok);
    // The book's error code, which is then reset.
    uint32_t bookError();
    // The fields of the node's manifest that its rights and the files it names stand on, read
    // without the rest of it; empty, with the book's error or errRemoteNoRight in err, when
    // the node has no manifest.
    TPtr<aManifestFields> nodeFields(uint32_t location, uint32_t& err);
    // Whether the session's keys may read (or edit) the node; false with the book's error, or
    // errRemoteNoRight, in err. The node's manifest fields go to read when it is given.
    bool mayUse(uint32_t location, bool edit, uint32_t& err, TPtr<aManifestFields>* read = nullptr);
    // A node list's reply (SB, FK): its head, the node blocks of the hits whose nodes the
    // session's keys may read, its end; a list larger than a client reads is answered
    // errRemoteTooLarge with no node.
    int32_t answerNodes(const char* element, uint32_t err, const TPtr<CList>& hits);
    // The node blocks into the reply; false when they would make it larger than a client reads.
    bool nodeBlocks(const TPtr<CList>& hits, aReplyText& reply, uint32_t spare);
    // Closes the book and takes it off the heartbeat.
    void releaseBook();
    TPtr<CHartbeat> hartbeat() const { return server_->Hartbeat(); }

    // Book commands (bookcmds.cpp).
    int32_t openBook(Request& request);
    int32_t closeBook(Request& request);
    int32_t searchBook(Request& request);
    int32_t lockRegion(Request& request);
    int32_t unlockRegion(Request& request);
    int32_t touch(Request& request);
    int32_t makeBookKey(Request& request);
    int32_t ifBookKey(Request& request);
    int32_t findBookKey(Request& request);
    int32_t deleteBookKey(Request& request);
    int32_t renameNode(Request& request);
    int32_t readPart(Request& request);
    int32_t writePart(Request& request);
    int32_t createNode(Request& request);
    // Locks the node (LL); with wait, a node held elsewhere is waited for as the book waits. A
    // wait whose client has sent its next request already stands as one that pipelines (see
    // CSession::Standing). False with the book's error.
    bool lockNode(uint32_t location, bool wait);
    // A mark and a key; false after the status line.
    bool needKey(Request& request, char& mark, std::string& key);
    // A part of the type made of the span's lines (XML text decoded when they travel as such): the
    // span itself for a plain list, which the book writes from there, or a new list of the type
    // holding them (a manifest, an INI list), whose fields the book or the server read. Empty
    // for a type that makes no list. False, after "413 Request Entity Too Large", for a list of
    // more lines than kMostListLines.
    bool partOf(Request& request, int16_t type, aBodyLines::aSpan span, bool xmlText,
                TPtr<CStrList>& part);
    // The span's lines appended to the list; false, after the refusal, beyond kMostListLines.
    bool keepLines(Request& request, aBodyLines::aSpan span, bool xmlText, CStrList& into);
    // The location of the node the name names; 0 when none.
    uint32_t namedNode(const std::string& name);
    // Whether the session's keys may make a node: the edit right of the book's root topic;
    // false with the reason in err.
    bool mayCreate(uint32_t& err);
    // Whether a part may be kept in a file of that name, to be read or written: false with
    // errBookPartName for a name that is no plain file of the book's folder or names a file the
    // program keeps (app/server/servedfile.h), or errRemoteNoRight for a file written by a user
    // the served books do not list by name, or code written by a peer not trusted with it.
    bool partFileAllowed(const std::string& name, bool write, uint32_t& err);
    // Whether the session may read the node's part in the book (an empty name) or in the named
    // file: the read right of the node, and for a file a user the served books list by name,
    // or a file the node's manifest names (its Source or Form); false with the reason in err.
    bool mayRead(uint32_t location, const std::string& name, uint32_t& err);
    // Names the new node when its manifest has no name; false when the name is taken, or the
    // book cannot tell.
    bool freeName(CManifest& manifest);

    // File transfers (filecmds.cpp).
    int32_t sendFile(Request& request);
    int32_t receiveFile(Request& request);
    // The file and user of a transfer, checked against the one under way; false after the
    // status line.
    bool transferNames(Request& request, const char* wrongUser, std::string& file);
    // RF's upload, written under a fresh name, takes its file's name; false with the fresh
    // file left for endTransfer to remove.
    bool landUpload();
    // The fresh file takes the target's name, the file there becoming "<target>.bak"; false
    // with the target as it was.
    static bool replaceKeepingBackup(const char* fresh, const char* target);
    // Ends the transfer under way; an upload that has not taken its file's name is removed.
    void endTransfer();

    // Script requests (scripts.cpp).
    int32_t doHTTP(TPtr<CStrList> headers, TPtr<CAtom> body);
    aBodyRule httpBodyRule(TPtr<CStrList> headers);
    int32_t doProc(Request& request);
    int32_t doEvent(Request& request);
    TPtr<CBook> eventBook(bool& opened);
    // named: a node of that name was found and may be read.
    TPtr<CTopic> eventTopic(const TPtr<CBook>& book, const std::string& node, bool& named);
    int32_t sendEvent(Request& request, const TPtr<CTopic>& topic, const std::string& node,
                      const std::string& event);
    // Takes a runtime for the request, publishes the request to this thread's scripts and makes
    // the runtime's global "System"; false when the runtime refuses it. termEnv takes all back
    // and gives the runtime back.
    bool initEnv(const TPtr<CStrList>& headers, const TPtr<CAtom>& body);
    void termEnv();
    void runScript(const char* who, const char* what, const std::string& module,
                   const std::string& procedure, const std::string& arguments);
    // Since the count was taken, the scripts queued no reply; queued no read and no close.
    bool unanswered(const aPosted& before) const;
    bool leftConnection(const aPosted& before) const;
    // Answers an HTTP request with the status and an empty body, the connection kept as the
    // client asks.
    int32_t httpReply(const char* status);
    // Waits for the request's turn (CCommA::ScriptTurns), then calls run with the request
    // published in a runtime (initEnv), watched: the run stops once the request's time
    // (CCommA::ScriptTime) is up or its client has gone.
    ScriptEnd runScripts(const TPtr<CStrList>& headers, const TPtr<CAtom>& body,
                         const std::function<void()>& run);

    CCommA* server_;
    std::string userName_;
    std::string userKeys_;
    TPtr<CLocalBook> book_;
    // The node locks the peer took (LL) and has not given back (UL) on the book.
    int32_t locksHeld_ = 0;
    int32_t searchMode_ = 0;
    std::string fileName_;
    TPtr<CFile> file_;
    // RF's upload: the fresh file file_ writes, beside the file it is to become, until it has
    // taken that file's name (both empty for none, and for SF).
    std::string upload_;
    std::string uploadTarget_;
    // The runtime of the script request under way (between initEnv and termEnv), and whether
    // it loaded the module of its global "System".
    TPtr<CZintrel> runtime_;
    bool systemLoaded_ = false;
};
