// Requests that reach a server session: a client sends the input's bytes to an endpoint on
// 127.0.0.1 and closes its side; the session reads them as KIV or HTTP requests, hands the
// ones it takes to an echoing handler and answers, and the connection ends.
#include "base/comm/comm.h"
#include "base/comm/commresult.h"
#include "base/comm/session.h"
#include "base/core/block.h"
#include "base/core/strlist.h"
#include "fuzz/client.h"
#include "fuzz/fuzzing.h"
#include "platform/os/socket.h"

namespace {

// Answers every request "200 OK" with its request line and body.
class EchoSession : public CSession {
public:
    using CSession::CSession;
    bool doRequest(TPtr<CStrList> headers, TPtr<CAtom> body) override {
        std::string answer = headers->GotoHead() ? headers->StrItemPtr() : "";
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
    explicit EchoComm(int32_t port) : CComm(TPtr<CAtom>(), "fuzzer", "second", port, 100, 8) {}
    TPtr<CSession> newSession(const char* id, const char* hostIP, int32_t hostPort,
                              const char* userName) override {
        return new EchoSession(this, Owner(), userName, SecondName(), id, hostIP, hostPort,
                               ListenPort(), sessionCapacity);
    }
};

struct Server {
    Server() {
        for (int32_t attempt = 0; attempt < 20 && !comm; ++attempt) {
            os::Socket probe;
            if (!probe.Create() || !probe.Bind(0)) continue;
            port = probe.LocalPort();
            probe.Close();
            TPtr<EchoComm> made = new EchoComm(port);
            if (made->OpenComm(new CCommResult(false))) comm = made;
        }
        if (!comm) tlfuzz::Broken("the endpoint listens");
    }
    ~Server() { comm->CloseComm(new CCommResult(false)); }

    uint16_t port = 0;
    TPtr<EchoComm> comm;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Server server;
    tlfuzz::SendAndRead(server.port, tlfuzz::TextOf(data, size));
    return 0;
}
