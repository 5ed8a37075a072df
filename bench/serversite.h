// The start-up the benchmarks of the book server share: a scratch folder, the process's factory
// and preferences (from a file written there), the book server's listener in this process on a
// free port of 127.0.0.1, and nginx beside it (when installed) serving pages of its own folder;
// and raw connections to either.
#pragma once
#include <netinet/tcp.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/server/server.h"
#include "base/config/prefs.h"
#include "base/core/factory.h"
#include "bench/nginxpeer.h"

namespace bench {

// The process may hold as many descriptors as the system lets it: the load runs hold thousands.
inline void RaiseFileLimit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

// Memory (resident, MiB) and threads of processes, from /proc.
struct Usage {
    double megabytes = 0;
    int32_t threads = 0;
};

inline Usage UsageOf(const std::vector<pid_t>& pids) {
    Usage usage;
    for (pid_t pid : pids) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("VmRSS:")) usage.megabytes += std::atof(line.c_str() + 6) / 1024;
            if (line.starts_with("Threads:")) usage.threads += std::atoi(line.c_str() + 8);
        }
    }
    return usage;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A connection to the port of 127.0.0.1 that sends each write at once; -1 when none.
inline int Connect(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

inline bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

inline bool SendAll(int fd, const std::string& bytes) {
    return SendAll(fd, bytes.data(), bytes.size());
}

class ServerSite {
public:
    // The scratch folder "<prefix>-XXXXXX" in parent, and the process's factory; false when
    // the folder cannot be made.
    bool Open(const std::filesystem::path& parent, const char* prefix) {
        std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) return false;
        dir = pattern;
        CFactory::CreateInstance();
        return true;
    }

    // The preferences file of that name, written in the folder and loaded as the process's.
    bool LoadPreferences(const char* file, const std::string& text) {
        WriteFile(dir / file, text);
        CPreferences::CreateInstance();
        return CPreferences::GetInstance()->Load((dir / file).c_str());
    }

    // The listener that open makes for a port, on free ports until one listens (ten tries).
    bool Listen(const std::function<TPtr<CCommA>(uint16_t)>& open) {
        for (int32_t attempt = 0; attempt < 10 && !server; ++attempt) {
            port = FreePort();
            TPtr<CCommA> made = open(port);
            if (made && made->IsListening()) server = made;
        }
        return bool(server);
    }

    // nginx with the server block's directives and the connections a worker takes, serving
    // page as name; false when it is not there.
    bool StartNginx(const std::string& name, const std::string& page,
                    const std::string& directives = "", int32_t workerConnections = 1024) {
        nginxUp = nginx.Start(directives, workerConnections);
        if (nginxUp) WriteFile(nginx.Root() / name, page);
        return nginxUp;
    }

    // nginx and the listener stopped, the preferences and factory gone, the folder removed.
    void Close() {
        nginx.Stop();
        nginxUp = false;
        CloseBookServer(server);
        CPreferences::DeleteInstance();
        CFactory::DeleteInstance();
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
        dir.clear();
    }

    std::filesystem::path dir;
    TPtr<CCommA> server;
    uint16_t port = 0;
    NginxPeer nginx;
    bool nginxUp = false;
};

}  // namespace bench
