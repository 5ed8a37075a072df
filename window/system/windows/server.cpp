/*
 * Adds servers to the application's list, once the window message named by the application has
 * been registered.
 */
#include "window/system/windows/server.h"

#include "platform/gui/message.h"
#include "window/system/events/event.h"
#include "window/system/windows/app.h"

CServerInfo::CServerInfo(CAtom* server, uint32_t first, uint32_t second)
    : server_(server), first_(first), second_(second) {
    SetTypeCode(kType);
}

bool CEvent::InitServer(CAtom* server, uint32_t first, uint32_t second) {
    CApplication* app = CApplication::App();
    // A message number already held is kept, so later calls only add a server; an empty name
    // registers nothing and the call fails.
    if (clientServerMsg == 0 && app && *app->GetClientSrvMsg()) {
        clientServerMsg = gui::RegisterWindowMessage(app->GetClientSrvMsg());
    }
    if (clientServerMsg == 0 || !app || !app->GetServers()) return false;
    TL_ASSERT_AS(server && server->Isa(iReceiver), "event: server->Isa(iReceiver)");
    app->GetServers()->Insert(new CServerInfo(server, first, second), atTail);
    return true;
}
