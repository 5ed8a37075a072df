// Module "CCOMM": the communication endpoint and its sessions.
#include "base/comm/comm.h"
#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using CommBind = Bind<CComm>;

// An endpoint needs a user name, and its listener a port with places: nil otherwise.
CComm* newComm(TPtr<CAtom> owner, const char* userName, const char* secondName, int32_t port,
               int16_t patience, int16_t listenerCapacity) {
    if (StrEmpty(userName) || listenerCapacity <= 0) return nullptr;
    return new CComm(std::move(owner), userName, secondName, port, patience, listenerCapacity);
}

// The socket layer starts only while no socket exists; an open endpoint has started it.
bool commOpen(CComm& comm, TPtr<CCommResult> result) {
    return (comm.IsOpen() || CSocket::NrSocketsOpen() == 0) && comm.OpenComm(std::move(result));
}

const aSlot kCommSlots[] = {
    CommBind::Make<&newComm>(),
    CommBind::Ima(),
    CommBind::IAm(),
    CommBind::Isa(),
    CommBind::Fn<&CComm::IsListening>("IsListening"),
    CommBind::Via<&commOpen>("OpenComm"),
    CommBind::Fn<&CComm::CloseComm>("CloseComm"),
    CommBind::Fn<&CComm::OpenSession>("OpenSession"),
    CommBind::Fn<&CComm::CloseSession>("CloseSession"),
    CommBind::Fn<&CComm::SendMessageA>("SendMessageA"),
    CommBind::Fn<&CComm::ReceiveMessage>("ReceiveMessage"),
};

}  // namespace

const aTable kCommTable = CommBind::Table(kCommSlots);
