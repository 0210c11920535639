// Test helpers: the real orva-webapi as a child process, and a client that
// talks to it.
#ifndef ORVA_TESTS_E2E_HOST_PROCESS_H_
#define ORVA_TESTS_E2E_HOST_PROCESS_H_

#include <httplib.h>
#include <json/value.h>
#include <sys/types.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orva_test {

// A fresh directory, removed with its contents at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class HostProcess {
 public:
  HostProcess() = default;
  ~HostProcess();  // kills and reaps the child if it still runs

  // Starts the binary with args (after --listen 127.0.0.1:0 when listen is
  // true) and env added to the environment, and waits up to 10 s for the
  // start line. False, with the reason in error(), when it exits or prints
  // no start line in time.
  bool Start(const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env = {},
             bool listen = true);

  // Sends SIGTERM and waits up to 10 s; returns the exit status as
  // waitpid gives it, or -1 after a forced kill.
  int Stop();

  // Waits up to 10 s for the child to exit on its own; the waitpid status,
  // or -1 when it did not exit (then it is killed).
  int Wait();

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  const std::string& start_line() const { return start_line_; }
  std::string error() const { return error_; }
  // Everything the child wrote to standard error so far.
  std::string stderr_text();

 private:
  void ReadStderr(int fd);
  int Reap(int timeout_ms);

  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
  std::string start_line_;
  std::string error_;
  std::thread stderr_reader_;
  std::mutex stderr_mu_;
  std::string stderr_;
};

// A client of the host on 127.0.0.1:port with bounded timeouts.
std::unique_ptr<httplib::Client> MakeClient(int port);

// Headers with "Authorization: Bearer token".
httplib::Headers Bearer(const std::string& token);

// POSTs {"api", "version": 1, "method", "params"} as JSON with the token.
httplib::Result CallJson(httplib::Client& client, const std::string& token,
                         const std::string& api, const std::string& method,
                         const Json::Value& params = Json::Value());

// Parses a response body; a null value when it is not JSON.
Json::Value ParseBody(const std::string& body);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Every regular file below dir.
std::vector<std::string> ListFiles(const std::string& dir);

}  // namespace orva_test

#endif  // ORVA_TESTS_E2E_HOST_PROCESS_H_
