// HTTP GETs answered by a handler script of the book server beside nginx (package nginx)
// serving a static page of the same bytes, in the same run, both on loopback:
//
// - wrk (package wrk) on 16 and 64 keep-alive connections, for five seconds each;
// - ab (package apache2-utils) on 16 connections, each request on a connection of its own;
// - idle connections: 1,000 connections held open from one address that send nothing, while a
//   client asks for "/" every 100 ms for ten seconds, each time on a connection of its own: how
//   many answers "200" came within a second, the slowest, and the server's threads before,
//   at their peak and once the held connections are closed.
//
// The book server is the program's listener in this process with the preferences naming the
// module "hello" as the handler of GET; each request gets a fresh runtime that loads the
// module, whose body sends the page. The module is compiled by a request before the
// measurements, and its folder's times set a minute back, as those of a server that has run for
// a while. A peer that is not installed is left out (the figure is
// reported as an error). At the end each figure of the book server is printed beside nginx's
// and the ratio of the two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/server/server.h"
#include "bench/ratio.h"
#include "bench/serversite.h"
#include "window/system/events/system.h"

namespace {

namespace fs = std::filesystem;

const std::string kPage = "<html><body>Hello from a handler script.</body></html>\n";

const char* const kHandler =
    "module hello\n"
    "glb System : CSystem\n"
    "var page$ := '<html><body>Hello from a handler script.</body></html>\\n'\n"
    "var session : CSession := System.Session\n"
    "System.Comm.SendMessageA(session.CommID, 'ACK', '', '200 OK', 'text/html', "
    "CBlock(page, length(page)), 1, session.GetResult)\n"
    "endmodule\n";

// The book server and nginx, started once for the whole run.
bench::ServerSite sites;

// One request answered on a connection of its own: the handler compiled before it is measured.
void WarmUp() {
    const int fd = bench::Connect(sites.port);
    if (fd < 0) return;
    if (bench::SendAll(fd, "GET /index.html HTTP/1.0\r\n\r\n")) {
        char buffer[4096];
        while (recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }
    close(fd);
}

// The folder and its files written a minute ago, as a deployed server's are: the runtimes keep
// what they read of files and folders only once it has stood for a second.
void Settle() {
    const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(sites.dir, ignored))
        fs::last_write_time(entry.path(), past, ignored);
    fs::last_write_time(sites.dir, past, ignored);
}

void Start() {
    bench::RaiseFileLimit();
    if (!sites.Open(fs::temp_directory_path(), "tolvane-http")) return;
    bench::WriteFile(sites.dir / "hello.kiv", kHandler);
    sites.LoadPreferences("bench.kpf",
                          "<preferences><comm><http><get>hello</get></http></comm></preferences>\n");
    CSystem::CreateInstance();
    CSystem* system = CSystem::GetInstance();
    system->KivsPath(TL_KIVS);
    system->BookPath((sites.dir.string() + "/").c_str());
    sites.Listen([](uint16_t port) {
        return OpenBookServer("bench", port, 100, sites.dir.c_str(), "");
    });
    system->Comm(sites.server.Ptr());
    WarmUp();
    Settle();
    // Room for the idle connections beside the others.
    sites.StartNginx("index.html", kPage, "", 4096);
}

void Stop() {
    if (CSystem* system = CSystem::GetInstance()) system->Comm(nullptr);
    CloseBookServer(sites.server);
    CSystem::DeleteInstance();
    sites.Close();
}

// The output of a command line.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The number after the label in a tool's report; nothing when the report lacks it.
std::optional<double> Figure(const std::string& report, const std::string& label) {
    const size_t at = report.find(label);
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(report.c_str() + at + label.size(), nullptr);
}

// wrk: keep-alive connections for five seconds. ab: 20,000 requests, a connection each.
std::string Wrk(uint16_t port, int64_t connections) {
    return "wrk -t 4 -c " + std::to_string(connections) +
           " -d 5s http://127.0.0.1:" + std::to_string(port) + "/index.html 2>&1";
}
std::string Ab(uint16_t port, int64_t connections) {
    return "ab -q -n 20000 -c " + std::to_string(connections) +
           " http://127.0.0.1:" + std::to_string(port) + "/index.html 2>&1";
}

void Measure(benchmark::State& state, const char* tool, bool nginx,
             std::string (*command)(uint16_t, int64_t), const char* label, const char* errors) {
    if (Output(std::string("command -v ") + tool).empty())
        return state.SkipWithError((std::string(tool) + " is not there").c_str());
    if (nginx && !sites.nginxUp) return state.SkipWithError("nginx is not there");
    if (!nginx && !sites.server) return state.SkipWithError("the book server does not listen");
    const uint16_t port = nginx ? sites.nginx.Port() : sites.port;
    for (auto _ : state) {
        const std::string report = Output(command(port, state.range(0)));
        const std::optional<double> rate = Figure(report, label);
        if (!rate) return state.SkipWithError(("no figure: " + report).c_str());
        state.counters["requests_per_second"] = *rate;
        state.counters["failed"] = Figure(report, errors).value_or(0);
    }
}

// ---- idle connections ----

constexpr int32_t kIdleHeld = 1000;
constexpr int32_t kIdleAsks = 100;
constexpr auto kIdleEvery = std::chrono::milliseconds(100);
constexpr auto kIdleAnswerLimit = std::chrono::seconds(1);

// The reply to a GET of "/" on a connection of its own, read until the server closes it (at most
// five seconds); empty when no connection is made.
std::string AskRoot(uint16_t port) {
    const int fd = bench::Connect(port);
    if (fd < 0) return std::string();
    const timeval patience{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string reply;
    if (bench::SendAll(fd, "GET / HTTP/1.0\r\n\r\n")) {
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, size_t(n));
    }
    close(fd);
    return reply;
}

void Idle(benchmark::State& state, bool nginx) {
    if (nginx && !sites.nginxUp) return state.SkipWithError("nginx is not there");
    if (!nginx && !sites.server) return state.SkipWithError("the book server does not listen");
    const uint16_t port = nginx ? sites.nginx.Port() : sites.port;
    const auto usage = [nginx] {
        return bench::UsageOf(nginx ? sites.nginx.Processes() : std::vector<pid_t>{getpid()});
    };
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const bench::Usage before = usage();
        int32_t peak = before.threads;
        std::vector<int> held;
        for (int32_t i = 0; i < kIdleHeld; ++i) held.push_back(bench::Connect(port));
        int64_t answered = 0;
        double worst = 0;
        Clock::time_point next = Clock::now();
        for (int32_t i = 0; i < kIdleAsks; ++i) {
            const Clock::time_point start = Clock::now();
            const std::string reply = AskRoot(port);
            const Clock::duration took = Clock::now() - start;
            worst = std::max(worst, std::chrono::duration<double, std::milli>(took).count());
            if (reply.starts_with("HTTP/1.") && reply.find(" 200 ") == 8 &&
                took <= kIdleAnswerLimit)
                ++answered;
            peak = std::max(peak, usage().threads);
            next += kIdleEvery;
            std::this_thread::sleep_until(next);
        }
        for (int fd : held)
            if (fd >= 0) close(fd);
        // The threads once they stop falling after the held connections are gone (at most ten
        // seconds later).
        const Clock::time_point closed = Clock::now();
        int32_t after = usage().threads;
        while (after > before.threads + 4 && Clock::now() - closed < std::chrono::seconds(10)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            after = usage().threads;
        }
        state.counters["answered_1s"] = double(answered);
        state.counters["asked"] = double(kIdleAsks);
        state.counters["max_ms"] = worst;
        state.counters["threads_before"] = before.threads;
        state.counters["threads_peak"] = peak;
        state.counters["threads_after"] = after;
        state.counters["settle_s"] =
            std::chrono::duration<double>(Clock::now() - closed).count();
    }
}

void BM_ScriptIdle(benchmark::State& state) { Idle(state, false); }
void BM_NginxIdle(benchmark::State& state) { Idle(state, true); }

void BM_ScriptWrk(benchmark::State& state) {
    Measure(state, "wrk", false, Wrk, "Requests/sec:", "Non-2xx or 3xx responses:");
}
void BM_NginxWrk(benchmark::State& state) {
    Measure(state, "wrk", true, Wrk, "Requests/sec:", "Non-2xx or 3xx responses:");
}
void BM_ScriptAb(benchmark::State& state) {
    Measure(state, "ab", false, Ab, "Requests per second:", "Failed requests:");
}
void BM_NginxAb(benchmark::State& state) {
    Measure(state, "ab", true, Ab, "Requests per second:", "Failed requests:");
}

void Setup(const benchmark::State&) {
    if (sites.dir.empty()) Start();
}

#define HTTP_BENCH(name) \
    BENCHMARK(name)->Setup(Setup)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond)
HTTP_BENCH(BM_ScriptWrk)->Arg(16)->Arg(64);
HTTP_BENCH(BM_NginxWrk)->Arg(16)->Arg(64);
HTTP_BENCH(BM_ScriptAb)->Arg(16);
HTTP_BENCH(BM_NginxAb)->Arg(16);
HTTP_BENCH(BM_ScriptIdle);
HTTP_BENCH(BM_NginxIdle);

// Prints the usual report, then each figure of the book server beside nginx's: with
// repetitions, the medians.
class PeerReporter : public bench::FigureReporter {
public:
    PeerReporter() : FigureReporter(bench::Clock::Wall) {}

    void Finalize() override {
        ConsoleReporter::Finalize();
        const char* const pairs[][2] = {
            {"BM_ScriptWrk/16/iterations:1/real_time", "BM_NginxWrk/16/iterations:1/real_time"},
            {"BM_ScriptWrk/64/iterations:1/real_time", "BM_NginxWrk/64/iterations:1/real_time"},
            {"BM_ScriptAb/16/iterations:1/real_time", "BM_NginxAb/16/iterations:1/real_time"},
        };
        std::printf("\n%-42s %16s %16s %8s\n", "handler script", "requests/s", "nginx", "ratio");
        for (const auto& pair : pairs) print(pair[0], pair[1], "requests_per_second");
        for (const char* figure : {"answered_1s", "max_ms", "threads_peak", "threads_after"}) {
            print("BM_ScriptIdle/iterations:1/real_time", "BM_NginxIdle/iterations:1/real_time",
                  figure);
        }
    }

private:
    void print(const char* ours, const char* peer, const char* figure) const {
        double a = 0;
        double b = 0;
        if (!Counter(ours, figure, a) || !Counter(peer, figure, b)) return;
        const std::string name = std::string(ours) + " " + figure;
        std::printf("%-42s %16.0f %16.0f %8.2f\n", name.c_str(), a, b, b != 0 ? a / b : 0.0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PeerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Stop();
    return 0;
}
