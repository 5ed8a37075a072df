// The listener, the session's life and the dispatch of its requests, with the steps every book
// and file command shares: the body's lines, the request element, the attributes, the replies.
#include "app/server/server.h"

#include <algorithm>
#include <cstdio>

#include "base/book/manifest.h"
#include "base/book/remotelink.h"
#include "base/core/block.h"
#include "base/core/factory.h"
#include "base/core/scopeguard.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "window/system/events/system.h"

struct CServer::Command {
    // What the handler takes of the body: the request element among its lines, the block
    // itself (RF), or nothing (FP and TE take the text of the request line).
    enum Body : int32_t { bodyLines, bodyBlock, bodyNone };

    // The body the handler takes: RF a block of a file after its element, WP and CR a part
    // (as much as a message carries), FP and TE what their scripts read (as an HTTP request's),
    // the others their request element.
    aBodyRule BodyRule() const;

    const char* code;
    const char* name;
    Handler handler;
    Body body;
    bool needsBook;
    // The result of a refusal: the session ends, with its book closed for the book commands.
    int32_t failure;
    const char* noElement;
    const char* noId;
};

namespace {

constexpr const char* kNoElement = "400 Bad Request - Missing Command Element";
// Cut short as the server has always sent it: clients match the status text as it stands.
constexpr const char* kNoElementShort = "406 Not Acceptable - Missing command elemen";
constexpr const char* kNoId = "400 Bad Request - Missing Book Id";
constexpr const char* kNoIdShort = "406 Not Acceptable - Missing Book Id";
constexpr const char* kNotRecognized = "400 Bad Request - Command Not Recognized";
constexpr const char* kNoBook = "400 Bad Request - Book Not Open";

// The bytes a message's body holds.
uint64_t bytesOf(const TPtr<CAtom>& body) {
    if (body && body->Isa(iBlock)) return tlCast<CBlock>(body)->GetSize();
    if (body && body->Isa(iStrList)) return uint64_t(tlCast<CStrList>(body)->ListSize());
    return 0;
}

// Whether the session makes the request's body into a list of lines (a line item each) before
// a handler sees it: a type of the MIME table that is no block.
bool listBody(const TPtr<CStrList>& headers) {
    const std::string type = CSession::getHeaderStrValue(headers, "Content-Type:");
    const int16_t code = type.empty() ? int16_t(0) : CSession::getTLType(type.c_str());
    return code != 0 && code != iBlock;
}

}  // namespace

const CServer::Command CServer::kCommands[] = {
    {"FP", "doProc", &CServer::doProc, Command::bodyNone, false, resultFailed, nullptr, nullptr},
    {"TE", "doEvent", &CServer::doEvent, Command::bodyNone, false, resultFailed, nullptr, nullptr},
    {"SF", "sendFile", &CServer::sendFile, Command::bodyLines, false, resultEnd, kNoElement,
     nullptr},
    {"RF", "receiveFile", &CServer::receiveFile, Command::bodyBlock, false, resultEnd, kNoElement,
     nullptr},
    {"OB", "openBook", &CServer::openBook, Command::bodyLines, false, resultEnd, kNoElement, kNoId},
    {"CB", "closeBook", &CServer::closeBook, Command::bodyLines, true, resultCloseBook, kNoElement,
     "400 Bad Request - Missing Book Ident"},
    {"SB", "searchBook", &CServer::searchBook, Command::bodyLines, true, resultCloseBook,
     kNoElement, kNoId},
    {"LL", "lockRegion", &CServer::lockRegion, Command::bodyLines, true, resultCloseBook,
     kNoElement, kNoId},
    {"UL", "unlockRegion", &CServer::unlockRegion, Command::bodyLines, true, resultCloseBook,
     kNoElementShort, kNoIdShort},
    {"TC", "touch", &CServer::touch, Command::bodyLines, true, resultCloseBook, kNoElementShort,
     kNoIdShort},
    {"MK", "makeBookKey", &CServer::makeBookKey, Command::bodyLines, true, resultCloseBook,
     "406 Not Acceptable - Missing command element", kNoIdShort},
    {"IK", "ifBookKey", &CServer::ifBookKey, Command::bodyLines, true, resultCloseBook, kNoElement,
     kNoId},
    {"FK", "findBookKey", &CServer::findBookKey, Command::bodyLines, true, resultCloseBook,
     kNoElement, kNoId},
    {"DK", "deleteBookKey", &CServer::deleteBookKey, Command::bodyLines, true, resultCloseBook,
     kNoElement, kNoId},
    {"RN", "renameNode", &CServer::renameNode, Command::bodyLines, true, resultCloseBook,
     kNoElement, kNoId},
    {"RP", "readPart", &CServer::readPart, Command::bodyLines, true, resultCloseBook, kNoElement,
     kNoId},
    {"WP", "writePart", &CServer::writePart, Command::bodyLines, true, resultCloseBook, kNoElement,
     kNoId},
    {"CR", "createNode", &CServer::createNode, Command::bodyLines, true, resultCloseBook,
     kNoElement, kNoId},
};

CSession::aBodyRule CServer::Command::BodyRule() const {
    aBodyRule rule;
    const std::string_view which = code;
    if (body == bodyBlock)
        rule.most = kLongestFileElement + 1 + kFileBlock;
    else if (body == bodyLines && which != "WP" && which != "CR")
        rule.most = kElementBody;
    return rule;
}

// ---- the listener ----

CCommA::CCommA(TPtr<CAtom> owner, const char* userName, const char* secondName, int32_t port,
               int16_t patience, int16_t capacity)
    : CComm(std::move(owner), userName, secondName, port, patience, capacity) {}

TPtr<CSession> CCommA::newSession(const char* sessionID, const char* hostIP, int32_t hostPort,
                                  const char* userName) {
    return new CServer(this, Owner(), userName, SecondName(), sessionID, hostIP, hostPort,
                       sessionCapacity);
}

CCommA::~CCommA() { EndSweep(true); }

void CCommA::SweepLeftUploads() {
    EndSweep(true);
    sweepStop_ = false;
    const os::StampTime since = os::StampClock();
    sweep_.Start([this, since] { RemoveLeftUploads(fileFolder_, since, sweepStop_); }, 0);
}

void CCommA::EndSweep(bool stop) {
    if (stop) sweepStop_ = true;
    sweep_.Join();
}

void CCommA::tidy() {
    // Before the base hands the memory back: what the runtimes held is free by then.
    runtimes_.Trim();
    CComm::tidy();
}

TPtr<CHartbeat> CCommA::Hartbeat() const {
    if (hartbeat_) return hartbeat_;
    CSystem* system = CSystem::GetInstance();
    TPtr<CAtom> beat = system ? system->Hartbeat() : TPtr<CAtom>();
    return beat && beat->Isa(iHartbeat) ? tlCast<CHartbeat>(beat) : TPtr<CHartbeat>();
}

TPtr<CCommA> OpenBookServer(const char* userName, int32_t port, int16_t patience,
                            const char* fileFolder, const char* topicBook,
                            const aListenRules& rules) {
    TPtr<CCommA> server =
        new CCommA(TPtr<CAtom>(), userName, "", port, patience, CComm::sessionCapacity);
    server->FileFolder(fileFolder);
    server->SweepLeftUploads();
    server->TopicBook(topicBook);
    server->ListenAddress(rules.address.c_str());
    server->SetPeerLimit(rules.peerLimit);
    server->SetRequestTime(rules.requestTime);
    server->SetPeerBytes(rules.peerBytes);
    server->ScriptTime(rules.scriptTime);
    server->ScriptTurns().Most(rules.scripts);
    server->SetConnectionRequests(rules.connRequests);
    if (!server->OpenComm(new CCommResult(false)))
        SysLog::Log('D', "The book server cannot listen on port %ld of %s", long(port),
                    rules.address.c_str());
    return server;
}

void CloseBookServer(TPtr<CCommA>& server) {
    if (server) server->EndSweep(true);
    if (server) server->CloseComm(new CCommResult(false));
    server = nullptr;
}

// ---- the session ----

CServer::CServer(CCommA* comm, TPtr<CAtom> owner, const char* userName, const char* secondName,
                 const char* sessionID, const char* hostIP, int32_t hostPort, int16_t capacity)
    : CSession(comm, std::move(owner), userName, secondName, sessionID, hostIP, hostPort,
               comm->ListenPort(), capacity),
      server_(comm) {}

CServer::~CServer() {
    releaseBook();
    endTransfer();
}

void CServer::Run() {
    CSession::Run();
    releaseBook();
    endTransfer();
}

// A reply goes once it has been sent: the endpoint hands such memory back.
bool CServer::Send(TPtr<CSendMessage> message) {
    const bool sent = CSession::Send(message);
    if (message) server_->BytesServed(bytesOf(message->Body()));
    return sent;
}

uint32_t CServer::CallBack(uint32_t) {
    SysLog::Log('K', "CServer.callBack:      * Entry");
    SysLog::Log('K', "CServer::CallBack      * Shutting down %s", CommIDPtr());
    // The session may be waiting for its client's next request.
    Abort();
    Close();
    return 1;
}

void CServer::releaseBook() {
    if (!book_) return;
    if (TPtr<CHartbeat> beat = hartbeat()) beat->Remove(CommIDPtr());
    book_->Close();
    book_ = nullptr;
    locksHeld_ = 0;
    HoldsLock(false);
    KeepsPeerState(false);
}

// ---- dispatch ----

const CServer::Command* CServer::find(const std::string& code) {
    for (const Command& command : kCommands) {
        if (code == command.code) return &command;
    }
    return nullptr;
}

bool CServer::doRequest(TPtr<CStrList> headers, TPtr<CAtom> body) {
    Log('K', "CServer.doRequest:     * Entry");
    // The body goes once the request is served: the endpoint hands such memory back.
    const ScopeGuard served([&] { server_->BytesServed(bytesOf(body)); });
    const char* first = headers && headers->GotoHead() ? headers->StrItemPtr() : nullptr;
    if (!first) {
        ackError("400 Bad Request - No headers");
        Log('D', "CServer.doRequest:     * No headers");
        return false;
    }
    const CommandLine line = CommandLine::Of(first);
    if (!line.command) return doHTTP(headers, body) == resultDone;
    const Command* command = find(line.code);
    if (!command) {
        ackError("%s", kNotRecognized);
        Log('D', "CServer.doRequest:     * Command not recognized");
        return finish(resultFailed);
    }
    return finish(serve(*command, headers, body, line.text));
}

int32_t CServer::serve(const Command& command, TPtr<CStrList> headers, TPtr<CAtom> body,
                       const std::string& text) {
    if (SysLog::Wanted('K'))
        Log('K', "%-23s* Entry", (std::string("CServer.") + command.name + ":").c_str());
    Request request;
    request.command = &command;
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.text = text;
    if (command.needsBook && !book_) {
        ackError("%s", kNoBook);
        return resultEnd;
    }
    if (command.body == Command::bodyLines) {
        if (!request.lines.Of(request.body)) return refuse(request, "415 Unsupported Media Type");
        if (!findElement(request)) return refuse(request, command.noElement);
    }
    return (this->*command.handler)(request);
}

bool CServer::findElement(Request& request) {
    aBlockLines lines(request.lines.Bytes());
    std::string_view line;
    for (uint32_t at = 0; at < request.lines.Count() && lines.Next(line); ++at) {
        if (!request.attributes.Parse(line)) continue;
        request.element = at;
        request.afterElement = lines.Offset();
        return true;
    }
    return false;
}

CSession::aBodyRule CServer::requestBodyRule(TPtr<CStrList> headers) {
    const char* first = headers && headers->GotoHead() ? headers->StrItemPtr() : nullptr;
    const CommandLine line = CommandLine::Of(first ? first : "");
    const Command* command = line.command ? find(line.code) : nullptr;
    if (line.command && !command) return aBodyRule{0, kNotRecognized};
    if (command && command->needsBook && !book_) return aBodyRule{0, kNoBook};
    aBodyRule rule = command ? command->BodyRule() : httpBodyRule(headers);
    if (listBody(headers)) rule.most = std::min(rule.most, kElementBody);
    return rule;
}

// A session that is not to read on is closed once its reply is out: the session thread has
// nothing more queued, so it ends and disconnects.
bool CServer::finish(int32_t result) {
    switch (result) {
        case resultDone: Log('K', "CServer.doRequest:       Completed doRequest"); return true;
        case resultCloseBook: releaseBook(); [[fallthrough]];
        case resultEnd: endSession(); break;
        default: break;
    }
    Log('K', "CServer.doRequest:     * Failed doRequest");
    return false;
}

// ---- the shared steps ----

int32_t CServer::refuse(const Request& request, const char* status) {
    ackError("%s", status);
    return failed(request);
}

int32_t CServer::failed(const Request& request) { return request.command->failure; }

bool CServer::need(Request& request, const char* name, const char* status, std::string& value,
                   bool trim) {
    if (!request.attributes.Get(name, value)) {
        ackError("%s", status);
        return false;
    }
    if (trim) value = Trimmed(value);
    return true;
}

bool CServer::needId(Request& request) {
    std::string id;
    return need(request, "id", request.command->noId, id, true);
}

// The lines go joined by line feeds, as the string list's block reader splits them again; a
// string list made into a block would trail zero bytes up to its estimated size.
void CServer::send(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).push_back('\n');
    if (!text.empty()) text.pop_back();
    send(new CBlock(text.data(), uint32_t(text.size())));
}

void CServer::send(TPtr<CBlock> text) {
    Comm()->SendMessageA(CommIDPtr(), "ACK", "", "200 OK", "text/xml", TPtr<CAtom>(text),
                         dispKeepAlive, current());
}

int32_t CServer::answer(const std::vector<std::string>& lines) {
    send(lines);
    awaitNext();
    return resultDone;
}

int32_t CServer::answer(TPtr<CBlock> text) {
    send(std::move(text));
    awaitNext();
    return resultDone;
}

void CServer::awaitNext() { Comm()->ReceiveMessage(CommIDPtr(), current(), true); }

void CServer::endSession() { Comm()->CloseSession(CommIDPtr(), current()); }

uint32_t CServer::bookError() {
    const uint32_t code = book_->Error();
    book_->SetError(0);
    return code;
}

TPtr<aManifestFields> CServer::nodeFields(uint32_t location, uint32_t& err) {
    TPtr<aManifestFields> fields =
        new aManifestFields({"EditKeys", "ReadKeys", "Name", "Source", "Form"});
    const bool read = book_->ReadPartLines(new CRef(location), 0, "", TPtr<CStrReader>(fields));
    err = bookError();
    CFactory* factory = CFactory::GetInstance();
    TPtr<CAtom> stored = factory ? factory->MakeAtom(fields->StoredType()) : TPtr<CAtom>();
    if (stored && stored->Isa(iManifest) && read) return fields;
    if (err == 0 || err == errRemotePartType) err = errRemoteNoRight;
    return TPtr<aManifestFields>();
}

bool CServer::mayUse(uint32_t location, bool edit, uint32_t& err, TPtr<aManifestFields>* read) {
    TPtr<aManifestFields> fields = nodeFields(location, err);
    if (!fields) return false;
    if (read) *read = fields;
    const CManifest& manifest = fields->Manifest();
    if (edit ? manifest.CanEdit(userKeys_.c_str()) : manifest.CanRead(userKeys_.c_str()))
        return true;
    err = errRemoteNoRight;
    return false;
}

std::string CServer::okLine(const char* element, uint32_t err, bool ok) {
    char line[80];
    std::snprintf(line, sizeof line, "<%s err='%lu' ok='%d'/>", element,
                  static_cast<unsigned long>(err), ok ? 1 : 0);
    return line;
}
