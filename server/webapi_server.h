// The HTTP side of the host: the WebAPI entry, authentication, the Host
// check, the management page's files, limits and the access log.
#ifndef ORVA_SERVER_WEBAPI_SERVER_H_
#define ORVA_SERVER_WEBAPI_SERVER_H_

#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "server/api_registry.h"
#include "server/host_check.h"
#include "server/static_files.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace orva {

// Path of the one WebAPI entry.
constexpr char kApiEntryPath[] = "/webapi/entry.cgi";

struct ServerLimits {
  size_t max_body_bytes = 64 * 1024;  // larger bodies get 413
  time_t read_timeout_sec = 5;
  time_t write_timeout_sec = 5;
  time_t keep_alive_timeout_sec = 5;
  size_t worker_threads = 8;  // requests served at the same time
};

struct ServerConfig {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string token;
  std::string web_root;
  std::vector<std::string> allowed_hosts;
  ServerLimits limits;
};

class WebApiServer {
 public:
  // registry must outlive the server.
  WebApiServer(ServerConfig config, const ApiRegistry* registry);
  ~WebApiServer();

  WebApiServer(const WebApiServer&) = delete;
  WebApiServer& operator=(const WebApiServer&) = delete;

  // Binds and listens on the configured address. Returns the bound port,
  // or -1 when the address cannot be bound.
  int Bind();

  // Serves requests until Stop; returns once the requests in flight have
  // been answered. REQUIRES: Bind succeeded.
  void Serve();

  // Stops accepting. Safe from any thread; has no effect before Serve has
  // started running, so a caller racing with start repeats it until Serve
  // returns.
  void Stop();

 private:
  void Setup();
  bool PreRoute(const httplib::Request& req, httplib::Response& res);
  void HandleApi(const httplib::Request& req, httplib::Response& res);

  ServerConfig config_;
  const ApiRegistry* registry_;
  HostCheck host_check_;
  StaticFiles static_files_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace orva

#endif  // ORVA_SERVER_WEBAPI_SERVER_H_
