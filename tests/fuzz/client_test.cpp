// The fuzz targets' client: a signal that interrupts its wait for the server (the fuzzing
// engine's alarm) is no answer from the server.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "fuzz/client.h"

namespace {

std::atomic<int> signalsTaken{0};

void onSignal(int) { signalsTaken.fetch_add(1); }

// A handler for SIGUSR1 without SA_RESTART, as the engine's own: a wait it interrupts fails
// with EINTR. The previous handler comes back at the end.
class InterruptingSignal {
public:
    InterruptingSignal() {
        struct sigaction action{};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous_);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &previous_, nullptr); }

private:
    struct sigaction previous_{};
};

// The system call that the thread is blocked in; -1 while it runs or waits outside one.
long blockedCall(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string first;
    file >> first;
    return first.empty() || first == "running" ? -1 : std::stol(first);
}

bool inPoll(pid_t thread) {
    const long call = blockedCall(thread);
    return call == SYS_poll || call == SYS_ppoll;
}

void waitUntilInPoll(pid_t thread) {
    while (!inPoll(thread)) std::this_thread::yield();
}

TEST(FuzzClient, ASignalDuringTheWaitForTheServerIsNoAnswer) {
    InterruptingSignal signal;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    // The server reads the request, interrupts the client while it waits for the answer, waits
    // until the client waits again, then answers and ends the connection.
    const pid_t client = pid_t(syscall(SYS_gettid));
    const pthread_t clientThread = pthread_self();
    std::string request;
    std::thread server([&] {
        const int connection = accept(listener, nullptr, nullptr);
        char buffer[64];
        for (ssize_t n; (n = recv(connection, buffer, sizeof buffer, 0)) > 0;)
            request.append(buffer, size_t(n));
        waitUntilInPoll(client);
        pthread_kill(clientThread, SIGUSR1);
        while (signalsTaken.load() == 0) std::this_thread::yield();
        waitUntilInPoll(client);
        send(connection, "done", 4, MSG_NOSIGNAL);
        close(connection);
    });
    tlfuzz::SendAndRead(ntohs(address.sin_port), "a request");
    server.join();
    close(listener);
    EXPECT_EQ(request, "a request");
    EXPECT_EQ(signalsTaken.load(), 1);
}

}  // namespace
