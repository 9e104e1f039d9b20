// What the memory benchmarks share: the process's resident-memory figures, and a loopback peer that
// serves one connection at a time, reading the request and leaving the reply to the benchmark.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/LoopbackListener.h"

namespace orvex::bench {

// VmRSS or VmHWM of this process, in kB.
inline long statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
    }
    return 0;
}

// Starts VmHWM again from the present resident size.
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Sends all of `size` bytes unless the other side goes; answers whether it is still there.
inline bool sendAll(int client, const char* data, std::size_t size) {
    for (std::size_t sent = 0; sent < size;) {
        const ssize_t n = ::send(client, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

class LoopbackPeer {
public:
    // `reply` writes the whole answer to the connection; the peer closes it afterwards.
    LoopbackPeer(std::string path, std::function<void(int client)> reply)
        : path_(std::move(path)), reply_(std::move(reply)) {
        const auto listener = orvex::test::listenOnLoopback(4);
        fd_ = listener.fd;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackPeer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + path_; }

private:
    void serve() {
        while (!stopping_) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            char request[4096];
            (void)::recv(client, request, sizeof request, 0);
            reply_(client);
            ::close(client);
        }
    }

    std::string path_;
    std::function<void(int)> reply_;
    int fd_ = -1, port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace orvex::bench
