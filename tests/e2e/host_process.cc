/*
 * Runs the real host binary as a child process and gives the end-to-end tests what they need to
 * talk to it. Start forks the child with both outputs on pipes, waits up to ten seconds for its
 * start line and takes port_ and token_ from it, which callers pass on to MakeClient, Bearer and
 * CallJson. Meanwhile a thread collects standard error in stderr_, guarded by stderr_mu_. Wait and
 * the destructor reap the child first and join that thread afterwards, because it runs until the
 * write end of the pipe is closed.
 */
#include "host_process.h"

#include <fcntl.h>
#include <ftw.h>
#include <json/reader.h>
#include <json/writer.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

namespace orva_test {
namespace {

using Clock = std::chrono::steady_clock;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

// nftw passes no user data to its callback, so ListFiles hands over its vector here; two calls
// must not run at the same time.
std::vector<std::string>* listed_files = nullptr;

int AddFile(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_F) listed_files->push_back(path);
  return 0;
}

}  // namespace

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr ? base : "/tmp") + "/orva-e2e-XXXXXX";
  char* made = mkdtemp(&pattern[0]);
  // On failure path_ stays empty, and the destructor then removes nothing.
  if (made != nullptr) path_ = made;
}

TempDir::~TempDir() {
  if (!path_.empty())
    nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

HostProcess::~HostProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Reap(10000);
  }
  if (stderr_reader_.joinable()) stderr_reader_.join();
}

bool HostProcess::Start(const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env,
                        bool listen) {
  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps a host started later from inheriting these ends and holding the pipes
  // open. The copies made by dup2 do not carry the flag, so the child keeps its outputs.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  std::vector<std::string> argv_text = {ORVA_WEBAPI_BINARY};
  if (listen) {
    argv_text.push_back("--listen");
    // Port 0 lets the system pick a free port; the start line tells which one.
    argv_text.push_back("127.0.0.1:0");
  }
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  // Built before fork: the child of a threaded process may not allocate.
  std::vector<std::string> env_text;
  for (char** var = environ; *var != nullptr; ++var) {
    std::string entry = *var;
    // Variables given in env replace inherited ones: with TMPDIR in env, the entry "TMPDIR=/x" is
    // left out here and the new one added below.
    if (env.count(entry.substr(0, entry.find('='))) == 0) {
      env_text.push_back(entry);
    }
  }
  for (const auto& var : env) env_text.push_back(var.first + "=" + var.second);
  // The pointers are taken once env_text is complete, since a growing vector would move its
  // strings.
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(&entry[0]);
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve failed. _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent held its own write ends, the reads below would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid_ < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    error_ = "fork failed";
    return false;
  }
  int err_fd = err_pipe[0];
  // Started before the wait for the start line, so a child that writes a lot to standard error
  // does not block on a full pipe.
  stderr_reader_ = std::thread([this, err_fd] { ReadStderr(err_fd); });

  // The start line, read with a deadline.
  std::string out;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (out.find('\n') == std::string::npos && Clock::now() < deadline) {
    struct pollfd p = {out_pipe[0], POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    // The cast drops part of a millisecond, and adding 1 makes up for it. A timeout or an
    // interrupted poll goes back to the deadline check.
    if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char buffer[512];
    ssize_t n = read(out_pipe[0], buffer, sizeof(buffer));
    if (n <= 0) break;  // the child closed its output: it exited
    out.append(buffer, n);
  }
  close(out_pipe[0]);
  size_t end = out.find('\n');
  // pid_ stays set on this path, so Wait can still collect the exit status of a child that quit
  // early.
  if (end == std::string::npos) {
    error_ = "no start line; output: " + out;
    return false;
  }
  start_line_ = out.substr(0, end);
  // "orva-webapi listening on http://127.0.0.1:PORT/#token=TOKEN (...)"
  static const char kPrefix[] = "orva-webapi listening on http://127.0.0.1:";
  size_t slash = start_line_.find("/#token=");
  // Searched from the slash on, as the prefix has spaces of its own.
  size_t space = start_line_.find(' ', slash == std::string::npos ? 0 : slash);
  // sizeof counts the closing NUL, so the prefix is 42 characters long. With the slash at 47, the
  // length is 47 - 43 + 1 = 5 digits.
  std::string port_text = slash == std::string::npos
                              ? ""
                              : start_line_.substr(sizeof(kPrefix) - 1,
                                                   slash - sizeof(kPrefix) + 1);
  bool tail_ok = space != std::string::npos &&
                 (start_line_.compare(space, std::string::npos,
                                      " (token from ORVA_WEBAPI_TOKEN)") == 0 ||
                  (start_line_.compare(space, 14, " (token file: ") == 0 &&
                   start_line_.back() == ')'));
  if (start_line_.rfind(kPrefix, 0) != 0 || port_text.empty() ||
      port_text.find_first_not_of("0123456789") != std::string::npos ||
      !tail_ok) {
    error_ = "unexpected start line: " + start_line_;
    return false;
  }
  port_ = std::stoi(port_text);
  // 8 is the length of "/#token=".
  token_ = start_line_.substr(slash + 8, space - slash - 8);
  return true;
}

void HostProcess::ReadStderr(int fd) {
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0) {
    // Locked for the append only, so stderr_text never waits for a blocked read.
    std::lock_guard<std::mutex> lock(stderr_mu_);
    stderr_.append(buffer, n);
  }
  close(fd);
}

std::string HostProcess::stderr_text() {
  std::lock_guard<std::mutex> lock(stderr_mu_);
  return stderr_;
}

// Returns the raw waitpid status, to be taken apart with WIFEXITED and the like, or -1 if the
// child was not collected in time; pid_ then stays set.
int HostProcess::Reap(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  while (true) {
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Later calls test pid_ > 0 before kill: a reaped pid may belong to another process, and -1
      // would signal every process it can.
      pid_ = -1;
      return status;
    }
    if (done < 0 || Clock::now() >= deadline) return -1;
    usleep(10000);
  }
}

int HostProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = Reap(10000);
  // The child outlived the timeout. It is killed and collected, but the caller still gets -1.
  if (status == -1 && pid_ > 0) {
    kill(pid_, SIGKILL);
    Reap(10000);
    pid_ = -1;
  }
  // After the join stderr_ holds everything the reader received.
  if (stderr_reader_.joinable()) stderr_reader_.join();
  return status;
}

int HostProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  return Wait();
}

std::unique_ptr<httplib::Client> MakeClient(int port) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_connection_timeout(5);
  client->set_read_timeout(10);
  client->set_write_timeout(10);
  return client;
}

httplib::Headers Bearer(const std::string& token) {
  return {{"Authorization", "Bearer " + token}};
}

httplib::Result CallJson(httplib::Client& client, const std::string& token,
                         const std::string& api, const std::string& method,
                         const Json::Value& params) {
  Json::Value body(Json::objectValue);
  body["api"] = api;
  body["version"] = 1;
  body["method"] = method;
  // A null params leaves the member out of the request altogether.
  if (!params.isNull()) body["params"] = params;
  Json::StreamWriterBuilder writer;
  return client.Post("/webapi/entry.cgi", Bearer(token),
                     Json::writeString(writer, body), "application/json");
}

Json::Value ParseBody(const std::string& body) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  // Text that does not parse gives a null value, in which a lookup such as "success" reads as
  // false.
  if (!reader->parse(body.data(), body.data() + body.size(), &value, nullptr)) {
    return Json::Value();
  }
  return value;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ListFiles(const std::string& dir) {
  std::vector<std::string> files;
  listed_files = &files;
  nftw(dir.c_str(), AddFile, 16, FTW_PHYS);
  listed_files = nullptr;
  return files;
}

}  // namespace orva_test
