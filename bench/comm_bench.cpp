// Request round trips per second on loopback: several clients, each in a loop of its own,
// connect, send one HTTP/1.0 GET and read the reply until the server closes. The same clients
// measure the endpoint with a server session that answers with a fixed body, and nginx (when
// /usr/sbin/nginx exists) serving the same bytes from a file, started on a free port with a
// configuration of our own in a temporary folder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "base/comm/comm.h"
#include "base/core/block.h"
#include "bench/nginxpeer.h"

namespace {

// The page both servers send.
const std::string kPage = "<html><body>Hello from the book server.</body></html>\n";
constexpr int32_t kClients = 4;

// One round trip on a new connection; false when the reply did not come whole.
bool RoundTrip(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    static const char kRequest[] = "GET /page.html HTTP/1.0\r\n\r\n";
    ok =
        ok && send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == ssize_t(sizeof kRequest - 1);
    size_t total = 0;
    char buffer[4096];
    while (ok) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        total += size_t(n);
    }
    close(fd);
    return ok && total > kPage.size();
}

void Measure(benchmark::State& state, uint16_t port) {
    int64_t failed = 0;
    for (auto _ : state)
        if (!RoundTrip(port)) ++failed;
    state.SetItemsProcessed(state.iterations());
    state.counters["failed"] = benchmark::Counter(double(failed), benchmark::Counter::kAvgThreads);
}

// ---- The endpoint ----

class PageSession : public CSession {
public:
    using CSession::CSession;
    bool doRequest(TPtr<CStrList>, TPtr<CAtom>) override {
        return Comm()->SendMessageA(CommIDPtr(), "ACK", "", "200 OK", "text/html",
                                    new CBlock(kPage.data(), uint32_t(kPage.size())), dispClose,
                                    new CCommResult(false));
    }
};

class PageComm : public CComm {
public:
    explicit PageComm(int32_t port) : CComm(TPtr<CAtom>(), "bench", "", port, 100, 8) {}
    TPtr<CSession> newSession(const char* id, const char* hostIP, int32_t hostPort,
                              const char* userName) override {
        return new PageSession(this, Owner(), userName, SecondName(), id, hostIP, hostPort,
                               ListenPort(), sessionCapacity);
    }
};

TPtr<CComm> endpoint;
uint16_t endpointPort = 0;

void StartEndpoint(const benchmark::State&) {
    for (int32_t attempt = 0; attempt < 10 && !endpoint; ++attempt) {
        endpointPort = bench::FreePort();
        TPtr<CComm> comm = new PageComm(endpointPort);
        if (comm->OpenComm(new CCommResult(false))) endpoint = comm;
    }
}

void StopEndpoint(const benchmark::State&) {
    if (endpoint) endpoint->CloseComm(new CCommResult(false));
    endpoint = nullptr;
}

void BM_EndpointRoundTrips(benchmark::State& state) {
    if (!endpoint) return state.SkipWithError("the endpoint did not open");
    Measure(state, endpointPort);
}
BENCHMARK(BM_EndpointRoundTrips)
    ->Threads(kClients)
    ->UseRealTime()
    ->MinTime(3.0)
    ->Setup(StartEndpoint)
    ->Teardown(StopEndpoint);

// ---- nginx ----

bench::NginxPeer nginx;

void StartNginx(const benchmark::State&) {
    if (nginx.Start()) std::ofstream(nginx.Root() / "page.html", std::ios::binary) << kPage;
}

void StopNginx(const benchmark::State&) { nginx.Stop(); }

void BM_NginxRoundTrips(benchmark::State& state) {
    if (!nginx.Running()) return state.SkipWithError("nginx is not there");
    Measure(state, nginx.Port());
}
BENCHMARK(BM_NginxRoundTrips)
    ->Threads(kClients)
    ->UseRealTime()
    ->MinTime(3.0)
    ->Setup(StartNginx)
    ->Teardown(StopNginx);

}  // namespace

BENCHMARK_MAIN();
