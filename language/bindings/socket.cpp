// Module "CSOCKET": TCP stream sockets.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/comm/socket.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SocketBind = Bind<CSocket>;

// Only "no socket yet" (-1): any other number would name a descriptor the script does not own.
CSocket* newSocket(int32_t number, bool blocking) {
    return number == -1 ? new CSocket(number, blocking) : nullptr;
}

// The socket layer is started only while no socket exists.
bool socketInitialize(int16_t patience) {
    return CSocket::NrSocketsOpen() == 0 && CSocket::Initialize(patience);
}

// GetLine(buffer, size, wait): the script's text may be shorter than the size it gives, so the
// line goes into a buffer as large as the member may write (the size, at most a line and its
// zero) and at least the text. The line stays with the binding, as it always did.
bool socketGetLine(CSocket& socket, const char* text, int16_t size, bool wait) {
    const size_t length = std::strlen(text);
    const size_t writes = size_t(std::clamp<int32_t>(size, 1, CSocket::longestLine + 1));
    std::vector<char> buffer(std::max(length + 1, writes));
    std::memcpy(buffer.data(), text, length + 1);
    return socket.GetLine(buffer.data(), size, wait);
}

const aSlot kSocketSlots[] = {
    SocketBind::Make<&newSocket>(),
    SocketBind::Ima(),
    SocketBind::IAm(),
    SocketBind::Isa(),
    SocketBind::Static<&socketInitialize>("Initialize"),
    SocketBind::Static<&CSocket::UnInitialize>("UnInitialize"),
    SocketBind::Fn<&CSocket::ClientConnect>("ClientConnect"),
    SocketBind::Fn<&CSocket::ServerConnect>("ServerConnect"),
    SocketBind::Fn<&CSocket::Disconnect>("Disconnect"),
    SocketBind::Fn<&CSocket::Accept>("Accept"),
    SocketBind::Fn<&CSocket::IsConnected>("IsConnected"),
    SocketBind::Fn<&CSocket::GetErrorCode>("GetErrorCode"),
    SocketBind::Fn<&CSocket::GetErrorMessage>("GetErrorMessage"),
    SocketBind::Fn<&CSocket::SendEmpty>("SendEmpty"),
    SocketBind::Fn<&CSocket::SendData>("SendData"),
    SocketBind::Fn<&CSocket::Printf>("Printf"),
    // A script's length may run past its text: the send that stops at the text's zero.
    SocketBind::Fn<&CSocket::SendData>("Send"),
    SocketBind::Fn<Pick<bool(TPtr<CBlock>)>(&CSocket::Send)>("Send"),
    SocketBind::Fn<Pick<bool(TPtr<CList>)>(&CSocket::Send)>("Send"),
    SocketBind::Fn<&CSocket::GetAvailableSize>("GetAvailableSize"),
    SocketBind::Fn<Pick<uint32_t(TPtr<CBlock>, uint32_t)>(&CSocket::Receive)>("Receive"),
    SocketBind::Fn<&CSocket::GetChar>("GetChar"),
    SocketBind::Via<&socketGetLine>("GetLine"),
    SocketBind::Fn<&CSocket::GetPeerAddress>("GetPeerAddress"),
    SocketBind::Fn<&CSocket::GetPeerPort>("GetPeerPort"),
    SocketBind::Fn<&CSocket::SError>("SError"),
    SocketBind::Fn<&CSocket::MsgError>("MsgError"),
    SocketBind::Static<&CSocket::GetErrorString>("GetErrorString"),
};

}  // namespace

const aTable kSocketTable = SocketBind::Table(kSocketSlots);
