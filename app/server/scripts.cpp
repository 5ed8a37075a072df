// Requests that scripts answer: HTTP requests (every request that is no command), FP (a
// procedure named by an action) and TE (an event sent to a topic). The script runtime does not
// serve them yet: each is answered "501 Not Implemented", and the session ends after it.
#include "app/server/server.h"

namespace {

constexpr const char* kNotServed = "501 Not Implemented";

}  // namespace

int32_t CServer::doHTTP(TPtr<CStrList>, TPtr<CAtom>) {
    Log('K', "CServer.doHTTP:        * Entry");
    ackError("%s", kNotServed);
    return resultFailed;
}

int32_t CServer::doProc(Request&) {
    ackError("%s", kNotServed);
    return resultFailed;
}

int32_t CServer::doEvent(Request&) {
    ackError("%s", kNotServed);
    return resultFailed;
}
