// Requests that scripts answer: HTTP requests (every request that is no command), FP (a
// procedure named by an action) and TE (a named event sent to a topic, whose events document
// names the script that handles it). Each gets a runtime as fresh as a new one (runtimes.h) on
// the session's thread, with the request published to that thread through the system object and
// the global "System"; the scripts answer through the session (CCOMM's SendMessageA on
// System.Comm), which carries out what they queued once the request's run is over.
//
// HTTP: the preferences name a handler module for each method word ("comm/http", the word) and
// filter modules that run before it, in document order. The connection stays for the next
// request as the client asks (HTTP/1.1 unless it says close, HTTP/1.0 only with keep-alive) and
// unless a script read on or closed it itself. Refusals are replies of that kind too, with an
// empty body, so that a client that keeps its connection learns where they end.
//
// Whatever a request's scripts do, its client is answered: when they queued no reply (a module
// that does not load, a run that fails) the server answers "500 Internal Server Error".
//
// A script request has its listener's script time (CCommA::ScriptTime), from when its scripts
// are asked for: it waits for its turn (CCommA::ScriptTurns) while a tenth of that time is
// left, else it is answered "503 Service Unavailable", and its scripts are stopped when the
// time is up (and the request answered as one whose scripts sent no reply) or as soon as its
// client has gone (the session then ends).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/server/server.h"
#include "base/book/findlist.h"
#include "base/book/localbook.h"
#include "base/config/prefs.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/dom/chardata.h"
#include "base/dom/domrules.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpath.h"
#include "language/runtime/zintrel.h"
#include "window/topics/topic.h"
#include "window/system/events/system.h"

namespace {

constexpr const char* kNoReply = "500 Internal Server Error";
// A method no handler takes: answered before its body is read.
constexpr const char* kNoHandler = "500 Internal Server Error - No HTTP Handler";
// No turn for the scripts within the request's time.
constexpr const char* kBusy = "503 Service Unavailable";
// A turn comes only while this share of the request's time (a tenth) is left.
constexpr int32_t kLeastTimeLeft = 10;
// The longest handler, filter and arguments texts; the longest action and module equivalent.
constexpr size_t kLongestText = 511;
constexpr size_t kLongestAction = 1023;
constexpr size_t kLongestProcedure = 127;

// The method words in the order they are tried: a request line that begins (in capitals) with
// the first of the pair takes the second; any other takes "unknown".
constexpr const char* kMethods[][2] = {
    {"CONNECT", "connect"}, {"DELETE", "delete"}, {"GET", "get"},     {"HEAD", "head"},
    {"POST", "post"},       {"PUT", "put"},       {"TRACE", "trace"},
};

std::string cut(std::string text, size_t longest) {
    if (text.size() > longest) text.resize(longest);
    return text;
}

// The first header line as the method word is read from it: cut, trimmed, blanks squeezed.
std::string requestLine(const TPtr<CStrList>& headers) {
    std::string line = cut(headers->GotoHead() ? headers->StrItem() : std::string(), kLongestText);
    Trim(line.data(), weBoth);
    Squeeze(line.data(), ' ');
    line.resize(std::strlen(line.c_str()));
    return line;
}

const char* methodWord(const std::string& line) {
    for (const auto& method : kMethods) {
        if (line.starts_with(method[0])) return method[1];
    }
    return "unknown";
}

// One setting, read under the preferences' lock; empty without preferences.
std::string preference(const char* path, const std::string& prefID) {
    CPreferences* preferences = CPreferences::GetInstance();
    return preferences ? preferences->LockedStringPref(path, prefID.c_str()) : std::string();
}

// The filter modules, in document order; the texts are copied while the preferences are held.
std::vector<std::string> filterModules(CPreferences* preferences) {
    std::vector<std::string> filters;
    TPtr<CXPath> xpath = new CXPath;
    preferences->Enter();
    TPtr<CNodeList> nodes =
        xpath->SelectNodes(preferences, "/preferences/comm/http/filters/filter/text()");
    for (uint32_t i = 0; nodes && i < nodes->Length(); ++i) {
        TPtr<CNode> node = nodes->Item(i);
        if (!node || node->NodeType() != TEXT_NODE) continue;
        const std::string text = static_cast<CCharacterData*>(node.Ptr())->Data().value_or("");
        if (!text.empty()) filters.push_back(cut(text, kLongestText));
    }
    preferences->Leave();
    return filters;
}

// The watch over a script request's runs: its time, and its client.
class aScriptWatch : public aRunGuard {
public:
    aScriptWatch(TPtr<CSocket> socket, std::chrono::steady_clock::time_point until)
        : socket_(std::move(socket)), until_(until) {}

    bool KeepOn(const char*& reason) override {
        if (ended_ == CServer::scriptsRan) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until_)
                ended_ = CServer::scriptsTimedOut;
            else if (now >= nextLook_ && ClientGone())
                ended_ = CServer::scriptsOrphaned;
            else
                nextLook_ = std::max(nextLook_, now + kLookEvery);
        }
        reason = ended_ == CServer::scriptsTimedOut ? "the request's time is up"
                                                      : "the request's client has gone";
        return ended_ == CServer::scriptsRan;
    }
    // A look at the connection, a system call: made every kLookEvery at most while scripts run.
    bool ClientGone() const { return !socket_ || socket_->PeerClosed(); }
    CServer::ScriptEnd Ended() const { return ended_; }
    std::chrono::steady_clock::time_point Until() const { return until_; }

private:
    static constexpr std::chrono::milliseconds kLookEvery{20};

    TPtr<CSocket> socket_;
    std::chrono::steady_clock::time_point until_;
    std::chrono::steady_clock::time_point nextLook_{};
    CServer::ScriptEnd ended_ = CServer::scriptsRan;
};

}  // namespace

// ---- the settings ----

const anHttpSettings::aMethod& anHttpSettings::method(CPreferences* preferences,
                                                      const char* word) {
    // The count is read before the settings: a change while they are read moves it on.
    const uint64_t changes = preferences->Changes();
    if (!read_ || preferences->Id() != from_ || changes != changes_) {
        read_ = true;
        from_ = preferences->Id();
        changes_ = changes;
        methods_.clear();
        filters_ = filterModules(preferences);
    }
    auto known = methods_.find(word);
    if (known == methods_.end()) {
        aMethod read;
        read.handler = cut(preference("comm/http", word), kLongestText);
        const int32_t most =
            preferences->LockedIntPref("comm/http", (std::string(word) + "/@maxbody").c_str());
        read.maxBody = most > 0 ? std::min(uint32_t(most), CSession::maxBodySize)
                                : CSession::maxBodySize;
        known = methods_.emplace(word, std::move(read)).first;
    }
    return known->second;
}

void anHttpSettings::Read(CPreferences* preferences, const char* word, std::string& handler,
                          std::vector<std::string>& filters) {
    std::lock_guard<std::mutex> hold(lock_);
    handler = method(preferences, word).handler;
    filters = filters_;
}

CSession::aBodyRule anHttpSettings::BodyRule(CPreferences* preferences, const char* word) {
    std::lock_guard<std::mutex> hold(lock_);
    const aMethod& read = method(preferences, word);
    if (read.handler.empty()) return CSession::aBodyRule{0, kNoHandler};
    return CSession::aBodyRule{read.maxBody};
}

// ---- the script environment ----

bool CServer::initEnv(const TPtr<CStrList>& headers, const TPtr<CAtom>& body) {
    runtime_ = server_->Runtimes().Take();
    CSystem* system = CSystem::GetInstance();
    if (!system) return false;
    system->CommHeaders(headers.Ptr());
    system->CommBody(body.Ptr());
    system->Session(this);
    system->Zintra(runtime_.Ptr());
    systemLoaded_ = runtime_->SetGlobal("System", "CSystem", reinterpret_cast<uintptr_t>(system));
    return systemLoaded_;
}

void CServer::termEnv() {
    if (runtime_) runtime_->ReleaseGlb("System");
    // The global took a load of its module: given back, or the module's count would grow by
    // one a request.
    if (systemLoaded_) runtime_->Unload("CSystem");
    systemLoaded_ = false;
    if (CSystem* system = CSystem::GetInstance()) {
        system->CommHeaders(nullptr);
        system->CommBody(nullptr);
        system->Session(nullptr);
        system->Zintra(nullptr);
    }
    server_->Runtimes().GiveBack(runtime_);
}

CServer::ScriptEnd CServer::runScripts(const TPtr<CStrList>& headers, const TPtr<CAtom>& body,
                                      const std::function<void()>& run) {
    const std::chrono::milliseconds time(server_->ScriptTime());
    aScriptWatch watch(GetSocket(), std::chrono::steady_clock::now() + time);
    aScriptTurns& turns = server_->ScriptTurns();
    // A turn is worth having only with time left to run in: a turn given up by a request
    // stopped at the end of its time would come to one that came a moment after it, which
    // would be stopped a moment later, as if its scripts had run.
    if (!turns.Take(watch.Until() - time / kLeastTimeLeft,
                    [&watch] { return !watch.ClientGone(); })) {
        Log('D', "CServer.runScripts:    * No turn for the scripts of %s", CommIPPtr());
        return watch.ClientGone() ? scriptsOrphaned : scriptsBusy;
    }
    struct aTurn {
        aScriptTurns& turns;
        ~aTurn() { turns.Give(); }
    } turn{turns};
    if (!initEnv(headers, body)) {
        termEnv();
        Log('D', "CServer.runScripts:    * Failed to initialize the Zintra environment");
        return scriptsFailed;
    }
    runtime_->Guard(&watch);
    run();
    runtime_->Guard(nullptr);
    termEnv();
    if (watch.Ended() != scriptsRan)
        Log('D', "CServer.runScripts:    * Scripts of %s stopped (%s)", CommIPPtr(),
            watch.Ended() == scriptsTimedOut ? "time is up" : "client gone");
    return watch.Ended();
}

void CServer::runScript(const char* who, const char* what, const std::string& module,
                        const std::string& procedure, const std::string& arguments) {
    Log('K', "%-23sRunning %s %s", who, module.c_str(), what);
    runtime_->Run(module.c_str(), procedure.c_str(), arguments.c_str(), false, false, nullptr);
    Log('K', "%-23sRan %s", who, what);
}

bool CServer::unanswered(const aPosted& before) const { return Posted().sends == before.sends; }

bool CServer::leftConnection(const aPosted& before) const {
    const aPosted now = Posted();
    return now.receives == before.receives && now.closes == before.closes;
}

// ---- HTTP ----

CSession::aBodyRule CServer::httpBodyRule(TPtr<CStrList> headers) {
    CPreferences* preferences = CPreferences::GetInstance();
    if (!preferences) return aBodyRule{};
    return server_->HttpSettings().BodyRule(preferences, methodWord(requestLine(headers)));
}

int32_t CServer::httpReply(const char* status) {
    Comm()->SendMessageA(CommIDPtr(), "ACK", "", status, "", TPtr<CAtom>(), dispKeepAlive,
                         current());
    if (RequestKeepsConnection()) awaitNext();
    return resultFailed;
}

int32_t CServer::doHTTP(TPtr<CStrList> headers, TPtr<CAtom> body) {
    Log('K', "CServer.doHTTP:        * Entry");
    CPreferences* preferences = CPreferences::GetInstance();
    if (!preferences) {
        Log('D', "CServer.doHTTP:        * No preferences");
        return httpReply("500 Internal Server Error - No Preferences");
    }
    std::string handler;
    std::vector<std::string> filters;
    server_->HttpSettings().Read(preferences, methodWord(requestLine(headers)), handler, filters);
    if (handler.empty()) {
        Log('D', "CServer.doHTTP:        * No HTTP Handler");
        return httpReply(kNoHandler);
    }
    const aPosted before = Posted();
    const ScriptEnd end = runScripts(headers, body, [&] {
        for (const std::string& filter : filters)
            runScript("CServer.doHTTP:", "HTTP filter", filter, "", "");
        runScript("CServer.doHTTP:", "HTTP handler", handler, "", "");
    });
    if (end == scriptsBusy) return httpReply(kBusy);
    if (end == scriptsFailed) return httpReply(kNoReply);
    if (end == scriptsOrphaned) {
        endSession();
        return resultEnd;
    }
    if (unanswered(before)) {
        Log('D', "CServer.doHTTP:        * No reply from the scripts");
        Comm()->SendMessageA(CommIDPtr(), "ACK", "", kNoReply, "", TPtr<CAtom>(), dispKeepAlive,
                             current());
    }
    if (leftConnection(before) && RequestKeepsConnection()) awaitNext();
    return resultDone;
}

// ---- FP ----

int32_t CServer::doProc(Request& request) {
    const std::string text = Trimmed(request.text.c_str());
    if (text.empty()) {
        Log('D', "CServer.doProc:        * Misformed header - no action");
        return refuse(request, "400 Bad Request - Misformed header - no action");
    }
    TPtr<CRecord> record = new CRecord(text.c_str());
    const std::string action = Trimmed(cut(record->GetField(1), kLongestAction).c_str());
    if (action.empty()) {
        Log('D', "CServer.doProc:        * Missing action name");
        return refuse(request, "400 Bad Request - Missing action name");
    }
    record->DeleteField(1);
    const std::string arguments = Trimmed(cut(record->GetDelimStr(), kLongestText).c_str());
    // The action comes from the peer: it selects a setting by its exact name only.
    const std::string equivalent =
        cut(preference("comm", "*[name()=" + XPathLiteral(action) + "]"), kLongestAction);
    TPtr<CRecord> named = new CRecord(equivalent.c_str());
    const std::string module = equivalent.empty() ? "" : Trimmed(named->GetField(1).c_str());
    if (module.empty()) {
        Log('D', "CServer.doProc:        * Missing module equivalent");
        return refuse(request, "400 Bad Request - No user-specified module equivalent");
    }
    const std::string procedure = Trimmed(cut(named->GetField(2), kLongestProcedure).c_str());
    const aPosted before = Posted();
    const ScriptEnd end = runScripts(request.headers, request.body, [&] {
        Log('K', "CServer.doProc:        Running %s.%s with <%s>", module.c_str(),
            procedure.c_str(), arguments.c_str());
        runtime_->Run(module.c_str(), procedure.c_str(), arguments.c_str(), false, false, nullptr);
        Log('K', "CServer.doProc:        Ran module");
    });
    if (end == scriptsBusy) return refuse(request, kBusy);
    if (end == scriptsFailed) return refuse(request, kNoReply);
    if (end == scriptsOrphaned) return resultEnd;
    if (unanswered(before)) {
        Log('D', "CServer.doProc:        * No reply from the procedure");
        return refuse(request, kNoReply);
    }
    return resultDone;
}

// ---- TE ----

// The session's book when it opened one; else the listener's book, opened for this request
// (opened tells so); empty when there is neither or it does not open.
TPtr<CBook> CServer::eventBook(bool& opened) {
    opened = false;
    if (book_) return book_;
    if (server_->TopicBook().empty()) return TPtr<CBook>();
    TPtr<CBook> book = new CLocalBook(server_->TopicBook().c_str());
    if (!book->Open()) return TPtr<CBook>();
    opened = true;
    return book;
}

// The topic of the node of that name in the book; empty when there is none, or the session's
// keys may not read it.
TPtr<CTopic> CServer::eventTopic(const TPtr<CBook>& book, const std::string& node,
                                 bool& named) {
    TPtr<CFindList> hits = new CFindList;
    hits->FindKey(book, 'N', node.c_str(), false);
    TPtr<CFindItem> hit = hits->FindItem();
    uint32_t err = 0;
    named = hit && (book != book_ || mayUse(hit->GetRef()->Loc(), false, err));
    if (!named) return TPtr<CTopic>();
    TPtr<CTopic> reader = new CTopic;
    return reader->ReadTopic(book, SecondName(), hit->GetRef());
}

int32_t CServer::doEvent(Request& request) {
    const std::string text = Trimmed(request.text.c_str());
    if (text.empty()) {
        Log('D', "CServer.doEvent:       * Misformed header");
        return refuse(request, "400 Bad Request - Misformed header");
    }
    TPtr<CRecord> record = new CRecord(text.c_str(), ".");
    const std::string node = Trimmed(cut(record->GetField(1), kLongestProcedure).c_str());
    if (node.empty()) {
        Log('D', "CServer.doEvent:       * Missing module name");
        return refuse(request, "400 Bad Request - Missing module name");
    }
    const std::string event = Trimmed(cut(record->GetField(2), kLongestProcedure).c_str());
    if (event.empty()) {
        Log('D', "CServer.doEvent:       * Missing event name");
        return refuse(request, "400 Bad Request - Missing event name");
    }
    bool opened = false;
    TPtr<CBook> book = eventBook(opened);
    bool named = false;
    TPtr<CTopic> topic = book ? eventTopic(book, node, named) : TPtr<CTopic>();
    if (!topic) {
        if (opened) book->Close();
        Log('D', "CServer.doEvent:       * No receiver node for %s", CommIPPtr());
        return refuse(request, named || !book ? "400 Bad Request - No Receiver Node Specified"
                                              : "400 Bad Request - Receiver Node Not Recognized");
    }
    const int32_t result = sendEvent(request, topic, node, event);
    // The handler may read its topic: a book opened for the request closes after it.
    if (opened) book->Close();
    return result;
}

int32_t CServer::sendEvent(Request& request, const TPtr<CTopic>& topic, const std::string& node,
                           const std::string& event) {
    const aPosted before = Posted();
    const ScriptEnd end = runScripts(request.headers, request.body, [&] {
        Log('K', "CServer.doEvent:       Sending event %s to node %s", event.c_str(),
            node.c_str());
        // Scripts never see an address: the handler gets a token that stands for the runtime.
        CEvent::Send(topic.Ptr(), nullptr, event.c_str(), nullptr, runtime_->Token());
        Log('K', "CServer.doEvent:       Returned from event handler");
    });
    if (end == scriptsBusy) return refuse(request, kBusy);
    if (end == scriptsFailed) return refuse(request, kNoReply);
    if (end == scriptsOrphaned) return resultEnd;
    if (unanswered(before)) {
        Log('D', "CServer.doEvent:       * No reply from the event handler");
        return refuse(request, kNoReply);
    }
    return resultDone;
}
