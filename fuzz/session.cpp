// Requests that reach a server session: a client sends the input's bytes to an endpoint on
// 127.0.0.1 and closes its side; the session reads them as KIV or HTTP requests, hands the
// ones it takes to an echoing handler and answers, and the connection ends.
#include "fuzz/client.h"
#include "fuzz/fuzzing.h"
#include "tests/support/echoserver.h"

namespace {

struct Server {
    Server() {
        if (!endpoint.Comm()) tlfuzz::Broken("the endpoint listens");
    }
    tltest::ServerOf<tltest::EchoComm> endpoint;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Server server;
    tlfuzz::SendAndRead(server.endpoint.Port(), tlfuzz::TextOf(data, size));
    return 0;
}
