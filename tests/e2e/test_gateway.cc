/*
 * Runs an HTTP server on its own thread that answers any GET with the same text. Its handler
 * stores each request under a mutex and then wakes WaitFor, which returns a copy of the list.
 */
#include "test_gateway.h"

#include <chrono>

namespace orva_test {

// The marker keeps a missing field apart from one sent empty.
std::string GatewayRequest::Param(const std::string& name) const {
  auto it = params.find(name);
  return it != params.end() ? it->second : "<absent>";
}

TestGateway::TestGateway() {
  server_.Get(".*",
              [this](const httplib::Request& req, httplib::Response& res) {
                {
                  std::lock_guard<std::mutex> lock(mu_);
                  requests_.push_back(GatewayRequest{req.path, req.params});
                }
                received_.notify_all();
                res.set_content("ID: 1", "text/plain");
              });
  // Binding comes before the thread starts, so the port is known when the constructor returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() has no effect before the listener runs: wait for it here.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TestGateway::~TestGateway() {
  server_.stop();
  thread_.join();
}

std::vector<GatewayRequest> TestGateway::WaitFor(size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  // The count is tested before sleeping, so earlier requests are not missed. On timeout the list
  // may be shorter than count.
  received_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                     [&] { return requests_.size() >= count; });
  return requests_;
}

}  // namespace orva_test
