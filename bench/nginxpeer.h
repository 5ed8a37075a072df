// nginx as the peer of the network benchmarks: started when /usr/sbin/nginx exists (package
// nginx), listening on a free port of 127.0.0.1, with a configuration of our own in a temporary
// folder whose "www" folder is the root of what it serves.
#pragma once
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/socket.h"
#include "tests/support/scratch.h"

namespace bench {

inline uint16_t FreePort() {
    os::Socket probe;
    if (!probe.Create() || !probe.Bind(0)) return 0;
    return probe.LocalPort();
}

inline bool Accepts(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

class NginxPeer {
public:
    static constexpr const char* kProgram = "/usr/sbin/nginx";

    ~NginxPeer() { Stop(); }

    // Starts it with the server block's extra directives and the connections a worker takes;
    // false when nginx is not installed or does not come up within ten seconds.
    bool Start(const std::string& serverDirectives = "", int32_t workerConnections = 1024) {
        namespace fs = std::filesystem;
        if (!fs::exists(kProgram)) return false;
        scratch_.emplace();
        if (scratch_->Path().empty()) return false;
        dir_ = scratch_->Path();
        port_ = FreePort();
        fs::create_directories(dir_ / "www");
        fs::create_directories(dir_ / "temp");
        // Started by root, nginx works as another user, which must reach the files and write
        // what PUT receives.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        for (const char* folder : {"www", "temp"}) fs::permissions(dir_ / folder, fs::perms::all);
        const std::string d = dir_.string();
        std::ofstream(dir_ / "nginx.conf")
            << "daemon off;\nworker_processes auto;\npid " << d << "/nginx.pid;\n"
            << "error_log " << d << "/error.log;\nevents { worker_connections "
            << workerConnections << "; }\n"
            << "http {\n  access_log off;\n  default_type text/html;\n  sendfile on;\n"
            << "  keepalive_requests 100000000;\n"
            << "  client_body_temp_path " << d << "/temp;\n  proxy_temp_path " << d << "/temp;\n"
            << "  fastcgi_temp_path " << d << "/temp;\n  uwsgi_temp_path " << d << "/temp;\n"
            << "  scgi_temp_path " << d << "/temp;\n"
            << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << d << "/www;\n"
            << serverDirectives << "  }\n}\n";
        const std::string conf = (dir_ / "nginx.conf").string();
        char* argv[] = {const_cast<char*>("nginx"),      const_cast<char*>("-p"),
                        const_cast<char*>(d.c_str()),    const_cast<char*>("-c"),
                        const_cast<char*>(conf.c_str()), nullptr};
        if (posix_spawn(&pid_, kProgram, nullptr, nullptr, argv, environ) != 0) {
            pid_ = 0;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Accepts(port_) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Running();
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGQUIT);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
        scratch_.reset();
        dir_.clear();
    }

    bool Running() const { return pid_ > 0 && Accepts(port_); }
    uint16_t Port() const { return port_; }
    std::filesystem::path Root() const { return dir_ / "www"; }
    // The master and its workers.
    std::vector<pid_t> Processes() const {
        std::vector<pid_t> found;
        if (pid_ <= 0) return found;
        found.push_back(pid_);
        DIR* proc = opendir("/proc");
        if (!proc) return found;
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            if (pid <= 0) continue;
            // One line; read through the stream, which turns the read error of a process that
            // has just ended into a failed read rather than an exception.
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string text;
            std::getline(stat, text);
            // pid (comm) state ppid ...
            const size_t close = text.rfind(')');
            if (close == std::string::npos) continue;
            int parent = 0;
            char state = 0;
            if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
                parent == pid_)
                found.push_back(pid);
        }
        closedir(proc);
        return found;
    }

private:
    std::optional<tltest::ScratchDir> scratch_;
    std::filesystem::path dir_;
    pid_t pid_ = 0;
    uint16_t port_ = 0;
};

}  // namespace bench
