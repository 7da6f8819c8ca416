#pragma once
// A loopback server (127.0.0.1, a port of the system's choice) that takes connections and never
// answers, as a stalled peer would, and counts what reached it. Bounded: it stops taking
// connections after a minute or 64 of them.
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace TestSupport {

class SilentServer {
public:
  SilentServer()
  {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
      ADD_FAILURE() << "no loopback socket";
      return;
    }
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] {
      for (int round = 0; round < 600 && !stop_ && accepted_.size() < 64; ++round) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 100) == 1) {
          const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
          if (peer >= 0) {
            accepted_.push_back(peer);
            ++connections_;
          }
        }
      }
    });
  }
  ~SilentServer()
  {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    for (int fd : accepted_)
      ::close(fd);
    if (listener_ >= 0)
      ::close(listener_);
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::vector<int> accepted_;
  std::thread thread_;
};

} // namespace TestSupport
