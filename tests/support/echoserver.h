// An endpoint on 127.0.0.1 and a free port whose server sessions echo each request, for the
// network tests and the session fuzz target:
//
//   tltest::ServerOf<tltest::EchoComm> server;   // listening until it goes
//   ... connect to server.Port() ...
#pragma once
#include <cstdint>
#include <string>

#include "base/comm/comm.h"
#include "base/comm/commresult.h"
#include "base/comm/session.h"
#include "base/core/block.h"
#include "base/core/strlist.h"
#include "platform/os/socket.h"

namespace tltest {

// A port that nothing listens on at this moment.
inline uint16_t FreePort() {
    os::Socket probe;
    if (!probe.Create() || !probe.Bind(0)) return 0;
    return probe.LocalPort();
}

// A server session that answers every request "200 OK" with a text/plain body
// "<request line>|<body type code>|<body bytes>".
class EchoSession : public CSession {
public:
    using CSession::CSession;
    bool doRequest(TPtr<CStrList> headers, TPtr<CAtom> body) override {
        std::string answer = headers->GotoHead() ? headers->StrItemPtr() : "";
        answer += "|" + std::to_string(body ? body->Ima() : 0) + "|";
        if (body && body->Isa(iBlock)) {
            TPtr<CBlock> block = tlCast<CBlock>(body);
            answer.append(block->Lock(), block->GetSize());
            block->Unlock();
        }
        TPtr<CAtom> reply = new CBlock(answer.data(), uint32_t(answer.size()));
        return Comm()->SendMessageA(CommIDPtr(), "ACK", "", "200 OK", "text/plain", reply,
                                    dispClose, new CCommResult(false));
    }
};

class EchoComm : public CComm {
public:
    explicit EchoComm(int32_t port) : CComm(TPtr<CAtom>(), "tester", "second", port, 100, 8) {}
    TPtr<CSession> newSession(const char* id, const char* hostIP, int32_t hostPort,
                              const char* userName) override {
        return new EchoSession(this, Owner(), userName, SecondName(), id, hostIP, hostPort,
                               ListenPort(), sessionCapacity);
    }
};

// An endpoint of that class listening on a free port of 127.0.0.1 for the lifetime of the
// object; Comm() is empty when none could be opened.
template <class Endpoint>
class ServerOf {
public:
    ServerOf() {
        for (int32_t attempt = 0; attempt < 20 && !comm_; ++attempt) {
            port_ = FreePort();
            TPtr<Endpoint> comm = new Endpoint(port_);
            if (comm->OpenComm(new CCommResult(false))) comm_ = comm;
        }
    }
    ~ServerOf() { Close(); }
    ServerOf(const ServerOf&) = delete;
    ServerOf& operator=(const ServerOf&) = delete;
    void Close() {
        if (comm_) comm_->CloseComm(new CCommResult(false));
    }
    uint16_t Port() const { return port_; }
    TPtr<Endpoint> Comm() const { return comm_; }

private:
    uint16_t port_ = 0;
    TPtr<Endpoint> comm_;
};

}  // namespace tltest
