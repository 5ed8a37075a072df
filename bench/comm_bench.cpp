// Request round trips per second on loopback: several clients, each in a loop of its own,
// connect, send one HTTP/1.0 GET and read the reply until the server closes. The same clients
// measure the endpoint with a server session that answers with a fixed body, and nginx (when
// /usr/sbin/nginx exists) serving the same bytes from a file, started on a free port with a
// configuration of our own in a temporary folder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/comm/comm.h"
#include "base/core/block.h"
#include "platform/os/socket.h"

namespace {

namespace fs = std::filesystem;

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

uint16_t FreePort() {
    os::Socket probe;
    if (!probe.Create() || !probe.Bind(0)) return 0;
    return probe.LocalPort();
}

TPtr<CComm> endpoint;
uint16_t endpointPort = 0;

void StartEndpoint(const benchmark::State&) {
    for (int32_t attempt = 0; attempt < 10 && !endpoint; ++attempt) {
        endpointPort = FreePort();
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

struct Nginx {
    fs::path dir;
    pid_t pid = 0;
    uint16_t port = 0;
};
Nginx nginx;

bool Accepts(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

void StartNginx(const benchmark::State&) {
    if (!fs::exists("/usr/sbin/nginx")) return;
    std::string pattern = (fs::temp_directory_path() / "tolvane-nginx-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    nginx.dir = pattern;
    nginx.port = FreePort();
    fs::create_directories(nginx.dir / "www");
    fs::create_directories(nginx.dir / "temp");
    std::ofstream(nginx.dir / "www" / "page.html", std::ios::binary) << kPage;
    const std::string d = nginx.dir.string();
    std::ofstream(nginx.dir / "nginx.conf")
        << "daemon off;\nworker_processes auto;\npid " << d << "/nginx.pid;\n"
        << "error_log " << d << "/error.log;\nevents { worker_connections 1024; }\n"
        << "http {\n  access_log off;\n  default_type text/html;\n"
        << "  client_body_temp_path " << d << "/temp;\n  proxy_temp_path " << d << "/temp;\n"
        << "  fastcgi_temp_path " << d << "/temp;\n  uwsgi_temp_path " << d << "/temp;\n"
        << "  scgi_temp_path " << d << "/temp;\n"
        << "  server {\n    listen 127.0.0.1:" << nginx.port << ";\n    root " << d
        << "/www;\n  }\n}\n";
    const std::string conf = (nginx.dir / "nginx.conf").string();
    char* argv[] = {const_cast<char*>("nginx"),      const_cast<char*>("-p"),
                    const_cast<char*>(d.c_str()),    const_cast<char*>("-c"),
                    const_cast<char*>(conf.c_str()), nullptr};
    if (posix_spawn(&nginx.pid, "/usr/sbin/nginx", nullptr, nullptr, argv, environ) != 0) {
        nginx.pid = 0;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(nginx.port) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void StopNginx(const benchmark::State&) {
    if (nginx.pid > 0) {
        kill(nginx.pid, SIGQUIT);
        waitpid(nginx.pid, nullptr, 0);
    }
    nginx.pid = 0;
    std::error_code ignored;
    if (!nginx.dir.empty()) fs::remove_all(nginx.dir, ignored);
}

void BM_NginxRoundTrips(benchmark::State& state) {
    if (nginx.pid <= 0 || !Accepts(nginx.port)) return state.SkipWithError("nginx is not there");
    Measure(state, nginx.port);
}
BENCHMARK(BM_NginxRoundTrips)
    ->Threads(kClients)
    ->UseRealTime()
    ->MinTime(3.0)
    ->Setup(StartNginx)
    ->Teardown(StopNginx);

}  // namespace

BENCHMARK_MAIN();
