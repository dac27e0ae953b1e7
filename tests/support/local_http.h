// Servers for the network tests, on 127.0.0.1 only, on a port the system picks, gone with the test.
//
//   testsupport::LocalHttp server([](httplib::Server& s) {
//       s.Get("/feed.xml", [](const auto&, auto& res) { res.set_content("<a>1</a>", "text/xml");
//       });
//   });
//   server.url("/feed.xml");            // "http://127.0.0.1:PORT/feed.xml"
//   testsupport::SilentServer silent;   // accepts connections and never answers
//
// LocalHttp listens before its constructor returns and stops (joining its thread) in its
// destructor. SilentServer only listens: the system completes the connections, nobody reads them,
// so a client waits until its own time limit.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <httplib.h>

namespace testsupport {

// A route that sends one byte, then a byte every 50 ms up to about 100: a transfer still under way
// for a few seconds (shutting down in the middle, downloads in flight).
inline void addTrickle(httplib::Server& s, const std::string& path, const char* contentType) {
    s.Get(path, [contentType](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(
            contentType, [](std::size_t offset, httplib::DataSink& sink) {
                if (offset > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                if (offset > 100) {
                    sink.done();
                    return true;
                }
                return sink.write("a", 1);
            });
    });
}

class LocalHttp {
public:
    explicit LocalHttp(const std::function<void(httplib::Server&)>& routes) {
        routes(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() that comes before the thread is listening is lost, and the join would wait for
        // ever: wait until it listens.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttp() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    LocalHttp(const LocalHttp&) = delete;
    LocalHttp& operator=(const LocalHttp&) = delete;

    bool ok() const { return port_ > 0; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
};

class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return;
        }
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool ok() const { return port_ > 0; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_ = -1;
    int port_ = -1;
};

}  // namespace testsupport

#include <chrono>

#include "engine/graph/scheduler.h"
#include "engine/system/director.h"

namespace testsupport {

// What the headless wait-net does: holds the clock while network work is outstanding, then runs a
// frame to hand the completions over (in issue order), and repeats while they issue new work.
// False when the network is not idle within `seconds` of real time.
inline bool settleNet(double seconds = 10) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    auto& scheduler = engine::scheduler();
    for (;;) {
        if (Clock::now() > deadline) return false;
        if (scheduler.outstandingWork() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (scheduler.postedCount() > 0) {
            engine::director().frame(1.0 / 30);
        } else {
            return true;
        }
    }
}

}  // namespace testsupport
