// HTTP replies: a loopback server answers the client's request with the input's bytes and
// closes; the client takes the reply or refuses it with a code, and never waits past its limit.
#include "base/comm/httpreader.h"
#include "fuzz/fuzzing.h"
#include "tests/support/httpserver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tltest::HttpServer server({{tlfuzz::TextOf(data, size)}});
    HTTPReader reader;
    reader.SetLimits(250, 1u << 20);
    TPtr<CBlock> reply = new CBlock;
    reader.Request(server.Url("/page").c_str(), nullptr, nullptr, 0, reply);
    return 0;
}
