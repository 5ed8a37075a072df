// CServerInfo: one server of the same-machine request channel, as CEvent::InitServer registers
// it in the application's server list. A request another instance of the program sends goes
// to the first server of the list.
#pragma once
#include <cstdint>

#include "base/core/list.h"
#include "base/core/ptr.h"
#include "window/system/typecodes.h"

class CServerInfo : public CItem {
    TL_TYPE(ServerInfo, CItem)
public:
    // The server is a receiver; it is not counted: whoever registers it keeps it alive while
    // it is registered.
    CServerInfo(CAtom* server, uint32_t first, uint32_t second);

    CAtom* Server() const { return server_; }
    uint32_t First() const { return first_; }
    uint32_t Second() const { return second_; }
    // From now on the entry holds its server, for one who registers a server that nothing else
    // keeps (a script). Never the application, whose list holds the entry.
    void KeepServer() { kept_ = server_; }

private:
    CAtom* server_;
    uint32_t first_;
    uint32_t second_;
    TPtr<CAtom> kept_;
};
