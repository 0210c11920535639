// A stand-in SMS gateway: an HTTP server on 127.0.0.1 that records every
// request it receives.
#ifndef ORVA_TESTS_E2E_TEST_GATEWAY_H_
#define ORVA_TESTS_E2E_TEST_GATEWAY_H_

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orva_test {

struct GatewayRequest {
  std::string path;
  httplib::Params params;  // query fields, percent-decoded

  std::string Param(const std::string& name) const;
};

class TestGateway {
 public:
  TestGateway();   // listening on a free port when it returns
  ~TestGateway();  // stops and joins

  int port() const { return port_; }

  // Waits up to timeout_ms until at least count requests arrived; returns
  // every request received so far.
  std::vector<GatewayRequest> WaitFor(size_t count, int timeout_ms);

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable received_;
  std::vector<GatewayRequest> requests_;
};

}  // namespace orva_test

#endif  // ORVA_TESTS_E2E_TEST_GATEWAY_H_
