// Module "CSESSION": one conversation with a peer, run as a thread.
#include "base/comm/comm.h"
#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SessionBind = Bind<CSession>;

// A session needs an id, a host and a port with places (nil otherwise). The script may drop
// its endpoint first, so the session counts it.
CSession* newSession(CComm* comm, TPtr<CAtom> owner, const char* userName, const char* secondName,
                     const char* sessionID, const char* hostIP, int32_t hostPort,
                     int32_t announcedPort, int16_t capacity) {
    if (StrEmpty(sessionID) || StrEmpty(hostIP) || capacity <= 0) return nullptr;
    CSession* session = new CSession(comm, std::move(owner), userName, secondName, sessionID,
                                     hostIP, hostPort, announcedPort, capacity);
    session->HoldComm();
    return session;
}

// A session whose own thread runs is that thread's alone: its socket, its current result and
// its command loop are touched from nowhere else. The script's call is refused then.
bool sessionIdle(const CSession& session) {
    const int32_t state = session.GetState();
    return state == THREAD_READY || state == THREAD_STOPPED;
}

void sessionSocket(CSession& session, TPtr<CSocket> socket) {
    if (sessionIdle(session)) session.Socket(std::move(socket));
}
bool sessionSend(CSession& session, TPtr<CSendMessage> message) {
    return sessionIdle(session) && session.Send(std::move(message));
}
bool sessionReceive(CSession& session, TPtr<CReceiveMessage> message) {
    return sessionIdle(session) && session.Receive(std::move(message));
}
void sessionRun(CSession& session) {
    if (sessionIdle(session)) session.Run();
}

const aSlot kSessionSlots[] = {
    SessionBind::Make<&newSession>(),
    SessionBind::Ima(),
    SessionBind::IAm(),
    SessionBind::Isa(),
    SessionBind::Fn<&CSession::CommID>("CommID"),
    SessionBind::Fn<&CSession::CommIP>("CommIP"),
    SessionBind::Fn<&CSession::CommPort>("CommPort"),
    SessionBind::Via<&sessionSocket>("Socket"),
    SessionBind::Fn<&CSession::GetSocket>("GetSocket"),
    SessionBind::Fn<&CSession::GetResult>("GetResult"),
    SessionBind::Via<&sessionSend>("Send"),
    SessionBind::Via<&sessionReceive>("Receive"),
    SessionBind::Via<&sessionRun>("Run"),
    SessionBind::Fn<&CSession::Close>("Close"),
};

}  // namespace

const aTable kSessionTable = SessionBind::Table(kSessionSlots);
