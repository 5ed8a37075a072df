// The book server on loopback beside nginx (package nginx, when installed), in the same run:
//
// - Throughput: IK requests on 1, 16 and 64 keep-alive connections, each in a loop of its own,
//   beside nginx answering GETs of a small page on as many keep-alive connections.
// - Transfers: SF and RF of a 100 MB file by a client that speaks the protocol (64,000 bytes a
//   request), beside curl getting and putting the same file through nginx.
// - Load: 1,000 connections held open and 50 clients that send a byte a second, while 950 fast
//   clients each connect, ask once (OB; a GET of nginx) and close, again and again, for ten
//   seconds: how many fast requests were answered, their latencies, and the server's memory and
//   threads at their peak and once they stop falling after the connections close.
// - Memory: the server's peak resident memory for each request that reads or sends much (a part
//   file larger than a client reads, a part of many empty lines, WP and CR bodies at their bound,
//   an unnamed visitor's RP and LL of a topic whose manifest and body lie at the book's part
//   bound, SB and FK of forty topics with manifests of 2.5 MB), one at a time and four at once,
//   beside the bytes the requests and their replies carry; nginx sending a file of a whole
//   reply's size beside it.
//
// Files lie in the folder named by TOLVANE_BENCH_DIR, /dev/shm by default, for both servers.
// At the end every figure of the book server is printed beside nginx's and the ratio of the two.
#include <fcntl.h>
#include <malloc.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/server/server.h"
#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "bench/benchfolder.h"
#include "bench/ratio.h"
#include "bench/serversite.h"
#include "platform/os/heap.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPage = "<html><body>Hello from the book server.</body></html>\n";
constexpr uint32_t kBigFile = 100u << 20;
constexpr int32_t kHeld = 1000;
constexpr int32_t kSlow = 50;
constexpr int32_t kFast = 950;
constexpr auto kLoadTime = std::chrono::seconds(10);
// A fast request not answered within this long counts as unanswered.
constexpr auto kAnswerLimit = std::chrono::seconds(5);

// ---- connections ----

using bench::Connect;
using bench::SendAll;
using bench::Usage;
using bench::UsageOf;

// The length a reply's head announces; 0 without one.
size_t ContentLength(const std::string& head) {
    const size_t field = head.find("Content-Length: ");
    return field == std::string::npos ? 0 : std::strtoul(head.c_str() + field + 16, nullptr, 10);
}

// Whole replies read from one connection: the head, then as many body bytes as it announces.
class Replies {
public:
    // False when the connection ends first; the reply's head and the size of its body.
    bool Next(int fd, std::string& head, size_t& body) {
        size_t end;
        while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
            if (!more(fd)) return false;
        }
        head = pending_.substr(0, end + 4);
        body = ContentLength(head);
        pending_.erase(0, end + 4);
        // Large bodies are counted as they pass rather than kept.
        size_t left = body;
        while (left > 0) {
            if (pending_.empty() && !more(fd)) return false;
            const size_t taken = std::min(left, pending_.size());
            pending_.erase(0, taken);
            left -= taken;
        }
        return true;
    }

private:
    bool more(int fd) {
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending_.append(buffer, size_t(n));
        return true;
    }
    std::string pending_;
};

std::string Kiv(const std::string& code, const std::string& body,
                const std::string& type = "text/xml",
                const std::string& connection = "keep-alive") {
    return "KIV /" + code + " HTTP/1.0\r\nConnection: " + connection + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kOpen = Kiv("OB", "<request op='ob' book='demo' user='ann' id='bench'/>");
const std::string kAskKey = Kiv("IK", "<request op='ik' mark='N' key='Home' id='bench'/>");
const std::string kGetPage = "GET /page.html HTTP/1.1\r\nHost: bench\r\n\r\n";
const std::string kGetPageOnce = "GET /page.html HTTP/1.0\r\n\r\n";
const std::string kGetEmpty = "GET /empty.txt HTTP/1.0\r\n\r\n";

// ---- the two servers ----

bench::ServerSite sites;

std::string BigBytes() {
    std::string bytes(kBigFile, '\0');
    uint32_t seed = 7;
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return bytes;
}

bool MakeBook(const fs::path& path) {
    TPtr<CLocalBook> book = new CLocalBook(path.c_str());
    if (!book->Create(2, 8, 16, 48, 100) || !book->Open()) return false;
    TPtr<CManifest> manifest = new CManifest;
    manifest->StrInsert("[Manifest]", atTail);
    manifest->StrInsert("Name=Home", atTail);
    TPtr<CStrList> body = new CStrList;
    body->StrInsert("The home page.", atTail);
    TPtr<CRef> ref = new CRef;
    const bool made = book->CreateNode(ref, TPtr<CAtom>(manifest), TPtr<CAtom>(body), "") &&
                      book->MakeBookKey('N', "Home", ref, false);
    return book->Close() && made;
}

void Start() {
    bench::RaiseFileLimit();
    // The heap as Run mode sets it up for the server.
    os::ArenaPerProcessor();
    os::MapLargeBlocks();

    if (!sites.Open(bench::BenchFolder(), "tolvane-server") || !MakeBook(sites.dir / "demo.tov"))
        return;
    sites.LoadPreferences("tolvane.kpf", "<preferences><books><demo>" +
                                             (sites.dir / "demo.tov").string() +
                                             "</demo></books><demo><ann>|staff</ann>"
                                             "<anyone>|public</anyone>"
                                             "<remotesearch>full</remotesearch></demo>"
                                             "</preferences>\n");
    const std::string big = BigBytes();
    bench::WriteFile(sites.dir / "big.bin", big);
    sites.Listen([](uint16_t port) {
        TPtr<CCommA> server = new CCommA(TPtr<CAtom>(), "bench", "", port, 100, 8);
        server->FileFolder(sites.dir.c_str());
        // Every client of the load is on this machine, one address for thousands.
        server->SetSessionLimit(2 * (kHeld + kSlow + kFast));
        server->SetPeerLimit(2 * (kHeld + kSlow + kFast));
        server->OpenComm(new CCommResult(false));
        return server;
    });
    if (sites.StartNginx("page.html", kPage,
                         "    client_max_body_size 200m;\n"
                         "    location /up/ { dav_methods PUT; create_full_put_path on; }\n",
                         4 * (kHeld + kSlow + kFast)))
        bench::WriteFile(sites.nginx.Root() / "big.bin", big);
}

// ---- throughput ----

// Each thread's connection: opened, and for the book server the book opened, before its loop.
void Requests(benchmark::State& state, uint16_t port, const std::string& first,
              const std::string& request) {
    const int fd = Connect(port);
    Replies replies;
    std::string head;
    size_t body = 0;
    if (fd < 0 || (!first.empty() && (!SendAll(fd, first) || !replies.Next(fd, head, body)))) {
        if (fd >= 0) close(fd);
        return state.SkipWithError("no connection");
    }
    int64_t failed = 0;
    for (auto _ : state) {
        if (!SendAll(fd, request) || !replies.Next(fd, head, body) ||
            head.compare(9, 6, "200 OK") != 0)
            ++failed;
    }
    close(fd);
    state.SetItemsProcessed(state.iterations());
    state.counters["failed"] = benchmark::Counter(double(failed), benchmark::Counter::kAvgThreads);
}

void BM_ServerIK(benchmark::State& state) {
    if (!sites.server) return state.SkipWithError("the book server did not open");
    Requests(state, sites.port, kOpen, kAskKey);
}

void BM_NginxPage(benchmark::State& state) {
    if (!sites.nginxUp) return state.SkipWithError("nginx is not there");
    Requests(state, sites.nginx.Port(), "", kGetPage);
}

// ---- transfers ----

void BM_ServerSF(benchmark::State& state) {
    if (!sites.server) return state.SkipWithError("the book server did not open");
    const std::string request = Kiv("SF", "<request  op='sf' file='big.bin' user='ann'/>");
    for (auto _ : state) {
        const int fd = Connect(sites.port);
        Replies replies;
        std::string head;
        size_t body = 0;
        size_t total = 0;
        do {
            if (!SendAll(fd, request) || !replies.Next(fd, head, body)) break;
            total += body;
        } while (head.find("Connection: close") == std::string::npos);
        close(fd);
        if (total != kBigFile) state.SkipWithError("SF did not send the whole file");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBigFile));
}

// Blocks as the remote file sends them: the request element, a zero byte and the data, 64,000
// bytes in all.
void BM_ServerRF(benchmark::State& state) {
    if (!sites.server) return state.SkipWithError("the book server did not open");
    const std::string big = BigBytes();
    const std::string element = "<request op='rf' file='up.bin' user='ann'/>";
    const size_t room = CServer::kFileBlock - element.size() - 1;
    for (auto _ : state) {
        const int fd = Connect(sites.port);
        Replies replies;
        std::string head;
        size_t body = 0;
        bool whole = true;
        for (size_t at = 0; whole;) {
            const size_t n = std::min(room, big.size() - at);
            const bool last = at + n == big.size();
            const std::string request =
                Kiv("RF", element + std::string(1, '\0') + big.substr(at, n), "APPLICATION/BINARY",
                    last ? "close" : "keep-alive");
            whole = SendAll(fd, request) && replies.Next(fd, head, body) &&
                    head.compare(0, 15, "HTTP/1.0 200 OK") == 0;
            at += n;
            if (last) break;
        }
        close(fd);
        if (!whole || fs::file_size(sites.dir / "up.bin") != kBigFile)
            state.SkipWithError("RF did not write the whole file");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBigFile));
}

bool Curl(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string NginxUrl(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(sites.nginx.Port()) + path;
}

void BM_CurlGet(benchmark::State& state) {
    if (!sites.nginxUp) return state.SkipWithError("nginx is not there");
    for (auto _ : state) {
        if (!Curl({"curl", "-sf", "-o", "/dev/null", NginxUrl("/big.bin")}))
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBigFile));
}

void BM_CurlPut(benchmark::State& state) {
    if (!sites.nginxUp) return state.SkipWithError("nginx is not there");
    for (auto _ : state) {
        if (!Curl({"curl", "-sf", "-o", "/dev/null", "-T", (sites.dir / "big.bin").string(),
                   NginxUrl("/up/big.bin")}) ||
            fs::file_size(sites.nginx.Root() / "up/big.bin") != kBigFile)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBigFile));
}

// ---- load ----

struct LoadFigures {
    int64_t answered = 0;
    int64_t unanswered = 0;
    double p50 = 0;
    double p99 = 0;
    double worst = 0;
    Usage peak;
    Usage before;
    // Once the threads stop falling after the run's connections are closed.
    Usage after;
    double settle = 0;
};

// The fast clients of the load, driven by one thread: each connects, sends its request, reads
// the whole reply, closes and starts again, until the run's time is up.
class FastClients {
public:
    FastClients(uint16_t port, std::string request) : port_(port), request_(std::move(request)) {}

    void Run(LoadFigures& figures) {
        figures_ = &figures;
        poller_ = epoll_create1(EPOLL_CLOEXEC);
        clients_.assign(kFast, Client{});
        end_ = Clock::now() + kLoadTime;
        for (size_t i = 0; i < clients_.size(); ++i) begin(i);
        std::vector<epoll_event> events(kFast);
        while (active_ > 0) {
            const int n = epoll_wait(poller_, events.data(), int(events.size()), 50);
            for (int k = 0; k < n; ++k) {
                const size_t i = events[size_t(k)].data.u64;
                if (clients_[i].fd < 0) continue;
                if (clients_[i].sent < request_.size()) {
                    writable(i, events[size_t(k)].events);
                } else {
                    readable(i);
                }
            }
            // A request that waits too long counts as unanswered.
            const Clock::time_point now = Clock::now();
            for (size_t i = 0; i < clients_.size(); ++i) {
                if (clients_[i].fd >= 0 && now - clients_[i].start > kAnswerLimit) finish(i, false);
            }
        }
        close(poller_);
        std::sort(latencies_.begin(), latencies_.end());
        const auto at = [&](double share) {
            return latencies_.empty() ? 0.0
                                      : latencies_[size_t(share * double(latencies_.size() - 1))];
        };
        figures.p50 = at(0.50);
        figures.p99 = at(0.99);
        figures.worst = latencies_.empty() ? 0.0 : latencies_.back();
    }

private:
    struct Client {
        int fd = -1;
        Clock::time_point start;
        size_t sent = 0;
        std::string got;
    };

    void watch(size_t i, uint32_t events, int operation) {
        epoll_event event{};
        event.events = events;
        event.data.u64 = i;
        epoll_ctl(poller_, operation, clients_[i].fd, &event);
    }

    void begin(size_t i) {
        Client& c = clients_[i];
        c = Client{};
        c.start = Clock::now();
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        watch(i, EPOLLOUT, EPOLL_CTL_ADD);
        ++active_;
    }

    void finish(size_t i, bool answered) {
        Client& c = clients_[i];
        epoll_ctl(poller_, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        c.fd = -1;
        --active_;
        if (answered) {
            ++figures_->answered;
            latencies_.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - c.start).count());
        } else {
            ++figures_->unanswered;
        }
        if (Clock::now() < end_) begin(i);
    }

    void writable(size_t i, uint32_t events) {
        Client& c = clients_[i];
        if (events & (EPOLLERR | EPOLLHUP)) return finish(i, false);
        const ssize_t n =
            send(c.fd, request_.data() + c.sent, request_.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN) return finish(i, false);
        if (n > 0) c.sent += size_t(n);
        if (c.sent == request_.size()) watch(i, EPOLLIN, EPOLL_CTL_MOD);
    }

    // Answered: a whole reply with status 200 (a refusal such as "503" is no answer).
    void readable(size_t i) {
        Client& c = clients_[i];
        char buffer[4096];
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EAGAIN) return;
        if (n > 0) c.got.append(buffer, size_t(n));
        const size_t end = c.got.find("\r\n\r\n");
        const bool whole = end != std::string::npos &&
                           c.got.size() >= end + 4 + ContentLength(c.got.substr(0, end + 4));
        if (whole) return finish(i, c.got.find(" 200 ") < end);
        if (n <= 0) finish(i, false);
    }

    uint16_t port_;
    std::string request_;
    LoadFigures* figures_ = nullptr;
    int poller_ = -1;
    std::vector<Client> clients_;
    std::vector<double> latencies_;
    Clock::time_point end_;
    int32_t active_ = 0;
};

// The connections held open and the slow clients around a run of the fast ones.
LoadFigures RunLoad(uint16_t port, const std::string& request,
                    const std::function<Usage()>& usage) {
    LoadFigures figures;
    figures.before = usage();
    figures.peak = figures.before;
    std::vector<int> held;
    for (int32_t i = 0; i < kHeld; ++i) held.push_back(Connect(port));
    std::vector<int> slow;
    for (int32_t i = 0; i < kSlow; ++i) slow.push_back(Connect(port));
    std::atomic<bool> done{false};
    std::mutex peakLock;
    // A byte a second of a request that takes longer than the run to arrive.
    std::thread trickle([&] {
        const std::string request = Kiv("IK", std::string(60, 'x'));
        for (size_t at = 0; !done && at < request.size(); ++at) {
            for (int fd : slow) send(fd, &request[at], 1, MSG_NOSIGNAL);
            for (int32_t i = 0; i < 10 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::thread sample([&] {
        while (!done) {
            const Usage now = usage();
            {
                const std::lock_guard<std::mutex> hold(peakLock);
                figures.peak.megabytes = std::max(figures.peak.megabytes, now.megabytes);
                figures.peak.threads = std::max(figures.peak.threads, now.threads);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    FastClients(port, request).Run(figures);
    done = true;
    trickle.join();
    sample.join();
    for (int fd : held) close(fd);
    for (int fd : slow) close(fd);
    // What the burst leaves behind, at most ten seconds after it.
    const Clock::time_point closed = Clock::now();
    figures.after = usage();
    while (figures.after.threads > figures.before.threads + 4 &&
           Clock::now() - closed < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        figures.after = usage();
    }
    figures.settle = std::chrono::duration<double>(Clock::now() - closed).count();
    return figures;
}

void Report(benchmark::State& state, const LoadFigures& figures) {
    state.counters["answered"] = double(figures.answered);
    state.counters["unanswered"] = double(figures.unanswered);
    state.counters["p50_ms"] = figures.p50;
    state.counters["p99_ms"] = figures.p99;
    state.counters["max_ms"] = figures.worst;
    state.counters["MiB"] = figures.peak.megabytes;
    state.counters["MiB_before"] = figures.before.megabytes;
    state.counters["threads"] = figures.peak.threads;
    state.counters["threads_before"] = figures.before.threads;
    state.counters["MiB_after"] = figures.after.megabytes;
    state.counters["threads_after"] = figures.after.threads;
    state.counters["settle_s"] = figures.settle;
}

void BM_ServerLoad(benchmark::State& state) {
    if (!sites.server) return state.SkipWithError("the book server did not open");
    for (auto _ : state) {
        Report(state, RunLoad(sites.port,
                              Kiv("OB",
                                  "<request op='ob' book='demo' user='ann' "
                                  "id='fast'/>"),
                              [] { return UsageOf({getpid()}); }));
    }
}

void BM_NginxLoad(benchmark::State& state) {
    if (!sites.nginxUp) return state.SkipWithError("nginx is not there");
    for (auto _ : state) {
        Report(state, RunLoad(sites.nginx.Port(), kGetPageOnce,
                              [] { return UsageOf(sites.nginx.Processes()); }));
    }
}

// ---- memory ----

// Resident memory of processes, MiB: now, and at its peak since ResetPeak.
double ResidentMiB(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) return std::atof(line.c_str() + std::strlen(field)) / 1024;
    }
    return 0;
}

double ResidentMiB(const std::vector<pid_t>& pids, const char* field) {
    double sum = 0;
    for (pid_t pid : pids) sum += ResidentMiB(pid, field);
    return sum;
}

void ResetPeak(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

constexpr uint64_t kOverFile = 200u << 20;
// Empty lines, as many as make a whole reply of a client.
constexpr uint32_t kEmptyFile = 16u << 20;
// Lines of the manifest and the body of the topic "Big", as many as a part the book keeps holds
// (a manifest line "n" takes 4 bytes of its 16,777,215, an empty body line 3).
constexpr uint32_t kStoredLines = 4000000;
constexpr int32_t kWideNodes = 40;
constexpr int32_t kWideLines = 2500;
constexpr int32_t kWideLine = 1000;

std::map<std::string, uint32_t> memoryNodes;

// Files written a piece at a time: the benchmark's own memory stays out of the figures.
void WriteRepeated(const fs::path& path, const std::string& piece, uint64_t size) {
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += piece;
    for (uint64_t left = size; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, chunk.size()));
        out.write(chunk.data(), std::streamsize(n));
        left -= n;
    }
}

bool MakeMemoryNode(CLocalBook& book, const std::string& name,
                    const std::vector<std::string>& fields, uint32_t manifestLines,
                    const std::string& manifestLine, uint32_t bodyLines) {
    TPtr<CManifest> manifest = new CManifest;
    manifest->StrInsert("[Manifest]", atTail);
    manifest->StrInsert(("Name=" + name).c_str(), atTail);
    for (const std::string& field : fields) manifest->StrInsert(field.c_str(), atTail);
    for (uint32_t i = 0; i < manifestLines; ++i) manifest->StrInsert(manifestLine.c_str(), atTail);
    TPtr<CStrList> body = new CStrList;
    for (uint32_t i = 0; i < bodyLines; ++i) body->StrInsert("", atTail);
    body->StrInsert("x", atTail);
    TPtr<CRef> ref = new CRef;
    if (!book.CreateNode(ref, TPtr<CAtom>(manifest), TPtr<CAtom>(body), "") ||
        !book.MakeBookKey('N', name.c_str(), ref, false))
        return false;
    memoryNodes[name] = ref->Loc();
    return true;
}

// The topics and files the memory runs read, made once: "Root" (ann edits it, so she makes
// nodes), "Big" (anyone reads it, ann edits it) and forty "Wide" topics that the word "wide" and
// the key ":A.WIDE" find.
bool MakeMemoryBook() {
    static bool made = false;
    if (made) return !memoryNodes.empty();
    made = true;
    WriteRepeated(sites.dir / "over.txt", std::string(99, 'o') + "\n", kOverFile);
    WriteRepeated(sites.dir / "empty.txt", "\n", kEmptyFile);
    TPtr<CLocalBook> book = new CLocalBook((sites.dir / "demo.tov").c_str());
    if (!book->Open()) return false;
    bool ok = MakeMemoryNode(*book, "Root", {"EditKeys=|staff"}, 0, "", 0) &&
              MakeMemoryNode(*book, "Big", {"EditKeys=|staff"}, kStoredLines, "n", kStoredLines);
    const std::string line = "Line=" + std::string(kWideLine - 5, 'w');
    for (int32_t i = 0; ok && i < kWideNodes; ++i) {
        const std::string name = "Wide" + std::to_string(i);
        ok = MakeMemoryNode(*book, name, {"Title=" + std::string(kWideLine - 6, 't')}, kWideLines,
                            line, 0) &&
             book->MakeBookKey('A', ":A.WIDE", new CRef(memoryNodes[name]), false);
    }
    ok = book->Close() && ok;
    malloc_trim(0);
    if (!ok) memoryNodes.clear();
    return ok;
}

struct MemoryCase {
    const char* name;
    // The user (ann, or an unnamed visitor) and the request, made once the topics are there.
    const char* user;
    std::function<std::string()> request;
    // The most bytes the request may read or send: its body's bound, or a reply's.
    uint64_t may;
};

constexpr uint64_t kReply = CSession::maxReplySize;
constexpr uint64_t kBody = CSession::maxBodySize;

std::string PartRead(const std::string& node, int32_t part, const std::string& file) {
    return Kiv("RP", "<request op='rp' loc='" + std::to_string(memoryNodes[node]) + "' part='" +
                         std::to_string(part) + "' name='" + file + "' id='m'/>");
}

// A body of lines at the bound of a request's body: empty lines but the last, which keeps them.
std::string LinesUpTo(const std::string& before, const std::string& after) {
    const size_t room = CSession::maxBodySize - before.size() - after.size() - 1;
    return before + std::string(room, '\n') + "x" + after;
}

const MemoryCase kMemoryCases[] = {
    {"RP_over_file", "ann", [] { return PartRead("Root", 1, "over.txt"); }, kReply},
    {"RP_empty_lines_file", "ann", [] { return PartRead("Root", 1, "empty.txt"); }, kReply},
    {"WP_lines", "ann",
     [] {
         return Kiv("WP", LinesUpTo("<request op='wp' loc='" + std::to_string(memoryNodes["Root"]) +
                                        "' part='1' type='49' name='' id='m'/>",
                                    ""));
     },
     kBody},
    {"CR_lines", "ann",
     [] {
         return Kiv("CR", LinesUpTo("<request op='cr' type='49' name='' id='m'>\n<manifest>\n"
                                    "[Manifest]\nName=\n</manifest>\n<body>",
                                    "\n</body>\n</request>"));
     },
     kBody},
    {"RP_visitor_body", "guest", [] { return PartRead("Big", 1, ""); }, kReply},
    {"RP_visitor_manifest", "guest", [] { return PartRead("Big", 0, ""); }, kReply},
    {"LL_visitor", "guest",
     [] {
         return Kiv("LL", "<request op='ll' loc='" + std::to_string(memoryNodes["Big"]) +
                              "' wait='0' id='m'/>");
     },
     CServer::kElementBody},
    {"FK_wide", "ann", [] { return Kiv("FK", "<request op='fk' mark='A' key=':A.WIDE' id='m'/>"); },
     kReply},
    {"SB_wide", "ann",
     [] { return Kiv("SB", "<request op='sb' dom='' exp='wide' txt='T' id='m'/>"); }, kReply},
};

// A connection from 127.0.0.<1 + n>: an address's bodies in flight are bounded, and four clients
// at once each stand for one of their own.
int ConnectFrom(uint16_t port, int32_t n) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + uint32_t(n));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct MemoryFigures {
    double peak = 0;
    double held = 0;
    double bytes = 0;
    int64_t refused = 0;
};

// Each client sends its request at once and reads its whole reply, on a connection opened (and
// for the book server its book opened) before the peak is reset. The peak (the resident memory
// sampled every millisecond meanwhile, or the high-water mark when higher) and what is still held
// a second and a half after are counted above what the processes held before; the bytes are
// those of the requests and their replies.
MemoryFigures MeasureMemory(uint16_t port, const std::string& open, const std::string& request,
                            int32_t clients, const std::vector<pid_t>& pids) {
    MemoryFigures figures;
    std::vector<int> fds;
    std::vector<Replies> replies(static_cast<size_t>(clients));
    for (int32_t i = 0; i < clients; ++i) {
        const int fd = ConnectFrom(port, i);
        std::string head;
        size_t body = 0;
        if (fd >= 0 && !open.empty() &&
            (!SendAll(fd, open) || !replies[size_t(i)].Next(fd, head, body))) {
            close(fd);
            continue;
        }
        if (fd >= 0) fds.push_back(fd);
    }
    malloc_trim(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double before = ResidentMiB(pids, "VmRSS:");
    ResetPeak(pids);
    std::atomic<int64_t> bytes{0};
    std::atomic<int64_t> refused{0};
    std::atomic<bool> done{false};
    double sampled = before;
    std::thread sampler([&] {
        while (!done.load()) {
            sampled = std::max(sampled, ResidentMiB(pids, "VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> threads;
    for (size_t i = 0; i < fds.size(); ++i) {
        threads.emplace_back([&, i] {
            std::string head;
            size_t body = 0;
            if (!SendAll(fds[i], request) || !replies[i].Next(fds[i], head, body) ||
                head.compare(9, 6, "200 OK") != 0)
                ++refused;
            bytes += int64_t(request.size() + head.size() + body);
        });
    }
    for (std::thread& thread : threads) thread.join();
    done = true;
    sampler.join();
    figures.peak = std::max(sampled, ResidentMiB(pids, "VmHWM:")) - before;
    for (int fd : fds) close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    figures.held = ResidentMiB(pids, "VmRSS:") - before;
    figures.bytes = double(bytes.load()) / (1 << 20);
    figures.refused = refused.load() + (clients - int64_t(fds.size()));
    return figures;
}

void ReportMemory(benchmark::State& state, const MemoryFigures& figures, uint64_t may) {
    state.counters["may_MiB"] = double(may * uint64_t(state.range(0))) / (1 << 20);
    state.counters["peak_MiB"] = figures.peak;
    state.counters["held_MiB"] = figures.held;
    state.counters["bytes_MiB"] = figures.bytes;
    state.counters["refused"] = double(figures.refused);
}

void BM_Memory(benchmark::State& state, const MemoryCase* memoryCase) {
    if (!sites.server) return state.SkipWithError("the book server did not open");
    if (!MakeMemoryBook()) return state.SkipWithError("the topics were not made");
    const std::string open = Kiv(
        "OB", std::string("<request op='ob' book='demo' user='") + memoryCase->user + "' id='m'/>");
    const std::string request = memoryCase->request();
    for (auto _ : state)
        ReportMemory(state,
                     MeasureMemory(sites.port, open, request, int32_t(state.range(0)), {getpid()}),
                     memoryCase->may);
}

void BM_NginxMemory(benchmark::State& state) {
    if (!sites.nginxUp) return state.SkipWithError("nginx is not there");
    if (!fs::exists(sites.nginx.Root() / "empty.txt"))
        fs::copy_file(sites.dir / "empty.txt", sites.nginx.Root() / "empty.txt");
    for (auto _ : state)
        ReportMemory(state,
                     MeasureMemory(sites.nginx.Port(), "", kGetEmpty, int32_t(state.range(0)),
                                   sites.nginx.Processes()),
                     kEmptyFile);
}

// ---- the run ----

void Setup(const benchmark::State&) {
    if (!sites.server && sites.dir.empty()) Start();
}

#define SERVER_BENCH(name) BENCHMARK(name)->Setup(Setup)->UseRealTime()
SERVER_BENCH(BM_ServerIK)->Threads(1)->Threads(16)->Threads(64)->MinTime(2.0);
SERVER_BENCH(BM_NginxPage)->Threads(1)->Threads(16)->Threads(64)->MinTime(2.0);
SERVER_BENCH(BM_ServerSF)->Iterations(5)->Unit(benchmark::kMillisecond);
SERVER_BENCH(BM_CurlGet)->Iterations(5)->Unit(benchmark::kMillisecond);
SERVER_BENCH(BM_ServerRF)->Iterations(5)->Unit(benchmark::kMillisecond);
SERVER_BENCH(BM_CurlPut)->Iterations(5)->Unit(benchmark::kMillisecond);
SERVER_BENCH(BM_ServerLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
SERVER_BENCH(BM_NginxLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

std::vector<std::string> MemoryNames();

// Prints the usual report, then each figure of the book server beside nginx's: with
// repetitions, the medians; then each memory run's figures.
class PeerReporter : public bench::FigureReporter {
public:
    PeerReporter() : FigureReporter(bench::Clock::Wall) {}

    void Finalize() override {
        ConsoleReporter::Finalize();
        struct Pair {
            const char* ours;
            const char* peer;
            const char* figure;
        };
        const Pair pairs[] = {
            {"BM_ServerIK/min_time:2.000/real_time/threads:1",
             "BM_NginxPage/min_time:2.000/real_time/threads:1", "items_per_second"},
            {"BM_ServerIK/min_time:2.000/real_time/threads:16",
             "BM_NginxPage/min_time:2.000/real_time/threads:16", "items_per_second"},
            {"BM_ServerIK/min_time:2.000/real_time/threads:64",
             "BM_NginxPage/min_time:2.000/real_time/threads:64", "items_per_second"},
            {"BM_ServerSF/iterations:5/real_time", "BM_CurlGet/iterations:5/real_time",
             "bytes_per_second"},
            {"BM_ServerRF/iterations:5/real_time", "BM_CurlPut/iterations:5/real_time",
             "bytes_per_second"},
            {"BM_ServerLoad/iterations:1/real_time", "BM_NginxLoad/iterations:1/real_time",
             "answered"},
            {"BM_ServerLoad/iterations:1/real_time", "BM_NginxLoad/iterations:1/real_time",
             "unanswered"},
            {"BM_ServerLoad/iterations:1/real_time", "BM_NginxLoad/iterations:1/real_time",
             "p99_ms"},
            {"BM_ServerLoad/iterations:1/real_time", "BM_NginxLoad/iterations:1/real_time", "MiB"},
            {"BM_ServerLoad/iterations:1/real_time", "BM_NginxLoad/iterations:1/real_time",
             "threads"},
            {"BM_ServerLoad/iterations:1/real_time", "BM_NginxLoad/iterations:1/real_time",
             "MiB_after"},
            {"BM_ServerLoad/iterations:1/real_time", "BM_NginxLoad/iterations:1/real_time",
             "threads_after"},
        };
        std::printf("\n%-54s %-18s %14s %14s %8s\n", "book server", "figure", "ours", "nginx",
                    "ratio");
        for (const Pair& pair : pairs) {
            double ours = 0;
            double peer = 0;
            if (!Counter(pair.ours, pair.figure, ours) || !Counter(pair.peer, pair.figure, peer)) {
                continue;
            }
            std::printf("%-54s %-18s %14.1f %14.1f %8.2f\n", pair.ours, pair.figure, ours, peer,
                        peer != 0 ? ours / peer : 0.0);
        }
        memoryTable();
    }

private:
    // Each request's peak memory beside its bytes, and their ratio.
    void memoryTable() const {
        std::printf("\n%-38s %7s %9s %9s %9s %9s %7s %7s %7s\n", "memory", "clients", "bytes MiB",
                    "may MiB", "peak MiB", "held MiB", "/bytes", "/may", "refused");
        for (const std::string& name : MemoryNames()) {
            for (const char* clients : {"1", "4"}) {
                const std::string run = name + "/" + clients + "/iterations:1/real_time";
                double bytes = 0;
                double may = 0;
                double peak = 0;
                double held = 0;
                double refused = 0;
                if (!Counter(run, "bytes_MiB", bytes) || !Counter(run, "may_MiB", may) ||
                    !Counter(run, "peak_MiB", peak) || !Counter(run, "held_MiB", held) ||
                    !Counter(run, "refused", refused))
                    continue;
                // The peak against what the requests carried, and against what they may carry
                // (a refused one carries next to nothing).
                std::printf("%-38s %7s %9.2f %9.2f %9.1f %9.1f %7.2f %7.2f %7.0f\n", name.c_str(),
                            clients, bytes, may, peak, held, bytes > 0.01 ? peak / bytes : 0.0,
                            may > 0 ? peak / may : 0.0, refused);
            }
        }
    }
};

// The memory runs, one per request and one for nginx.
std::vector<std::string> MemoryNames() {
    std::vector<std::string> names;
    for (const MemoryCase& memoryCase : kMemoryCases)
        names.push_back(std::string("BM_Memory/") + memoryCase.name);
    names.push_back("BM_NginxMemory/GET_empty_lines_file");
    return names;
}

// Once each, by one client and by four at once.
void MemoryRuns(benchmark::internal::Benchmark* run) {
    run->Setup(Setup)->UseRealTime()->Iterations(1)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
}

void RegisterMemory() {
    const std::vector<std::string> names = MemoryNames();
    for (size_t i = 0; i < std::size(kMemoryCases); ++i)
        benchmark::RegisterBenchmark(names[i].c_str(), BM_Memory, &kMemoryCases[i])
            ->Apply(MemoryRuns);
    benchmark::RegisterBenchmark(names.back().c_str(), BM_NginxMemory)->Apply(MemoryRuns);
}

}  // namespace

int main(int argc, char** argv) {
    RegisterMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PeerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    sites.Close();
    return 0;
}
