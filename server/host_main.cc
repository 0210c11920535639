/*
 * Starts the WebAPI host and runs it until a stop signal: options, signal mask, root directory,
 * token, modules, then bind and serve. A step that fails after the options are read ends the
 * program with 1 through Fail. Serve runs on the calling thread while a second thread waits for
 * the signal and calls Stop; the two share served, guarded by mutex. Once that thread has been
 * joined, queued SMS messages get a limited time to go out.
 */
#include "server/host_main.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "appliance/appliance.h"
#include "server/api_registry.h"
#include "server/options.h"
#include "server/token.h"
#include "server/webapi_server.h"

namespace orva {
namespace {

// How long the SMS sender may take to send what is queued at exit.
constexpr int kSenderDrainMs = 3000;

// Creates dir and its missing parents, new ones private to the user: the
// root holds the token and the gateway password.
bool MakeDirs(const std::string& dir) {
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading slash: "/srv/orva" makes "/srv", then "/srv/orva".
    pos = dir.find('/', pos + 1);
    partial = dir.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  // mkdir reports EEXIST for a plain file too, so the last component is checked here.
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// realpath needs an existing path, so this runs after MakeDirs. Empty means failure.
std::string Resolve(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer)
                                                   : std::string();
}

std::string UrlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

int Fail(const std::string& message) {
  syslog(LOG_ERR, "%s", message.c_str());
  return 1;
}

}  // namespace

int HostMain(int argc, char** argv) {
  HostOptions options;
  int exit_code = ParseOptions(argc, argv, &options);
  if (exit_code >= 0) return exit_code;

  // Signals go to one waiting thread only, so every thread started later
  // (workers, the SMS sender, a module's own) inherits the blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Writing to a connection the client has closed would otherwise end the whole process; now the
  // write fails with EPIPE.
  signal(SIGPIPE, SIG_IGN);

  openlog("orva-webapi", LOG_PID | LOG_PERROR, LOG_USER);

  if (!MakeDirs(options.root)) {
    return Fail("cannot create root directory " + options.root + ": " +
                strerror(errno));
  }
  std::string root = Resolve(options.root);
  if (root.empty() || OrvaPlatformSetRoot(root.c_str()) != 0) {
    return Fail("cannot use root directory " + options.root);
  }

  std::string token_file =
      options.token_file.empty() ? root + "/webapi.token" : options.token_file;
  TokenSource token;
  std::string error;
  if (!ResolveToken(getenv("ORVA_WEBAPI_TOKEN"), token_file, &token, &error)) {
    return Fail(error);
  }

  std::vector<std::string> modules = options.modules;
  if (modules.empty()) modules = ListModules(options.module_dir);
  if (modules.empty()) {
    return Fail("no module found in " + options.module_dir);
  }
  ApiRegistry registry;
  for (const std::string& module : modules) {
    if (!registry.LoadModule(module, &error)) return Fail(error);
  }

  ServerConfig config;
  config.host = options.listen_host;
  config.port = options.listen_port;
  config.token = token.token;
  config.web_root = options.web_root;
  config.allowed_hosts = options.allowed_hosts;
  WebApiServer server(config, &registry);
  // With port 0 the real port is known only from this result, so the printed URL uses it and not
  // the option.
  int port = server.Bind();
  if (port < 0) {
    return Fail("cannot listen on " + UrlHost(options.listen_host) + ":" +
                std::to_string(options.listen_port));
  }

  std::string where = token.file.empty() ? "(token from ORVA_WEBAPI_TOKEN)"
                                         : "(token file: " + token.file + ")";
  // The token sits in the URL fragment, which a browser does not send with its request.
  printf("orva-webapi listening on http://%s:%d/#token=%s %s\n",
         UrlHost(options.listen_host).c_str(), port, token.token.c_str(),
         where.c_str());
  // Output to a pipe is buffered, so without the flush a parent process waiting for this line
  // would not see it while the server runs.
  fflush(stdout);
  syslog(LOG_INFO, "serving %zu methods from %zu modules", registry.size(),
         modules.size());

  std::mutex mutex;
  std::condition_variable served_cv;
  bool served = false;
  std::thread signal_waiter([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    std::unique_lock<std::mutex> lock(mutex);
    // Stop has no effect until Serve is running; repeat until it returns.
    while (!served) {
      server.Stop();
      // wait_for releases the mutex while it waits, which lets the main thread set served. A plain
      // sleep would keep it locked.
      served_cv.wait_for(lock, std::chrono::milliseconds(20));
    }
  });

  server.Serve();
  {
    std::lock_guard<std::mutex> lock(mutex);
    served = true;
  }
  // The waiter is either in wait_for, which this ends early, or still in sigwait, which the
  // SIGTERM below ends. served is already true by then, so a waiter woken that way does not call
  // Stop.
  served_cv.notify_all();
  // Wakes the waiter when Serve ended without a signal.
  pthread_kill(signal_waiter.native_handle(), SIGTERM);
  signal_waiter.join();

  syslog(LOG_INFO, "stopped; draining the SMS sender");
  if (OrvaSmsSenderShutdown(kSenderDrainMs) != 0) {
    syslog(LOG_WARNING, "SMS messages still queued were dropped");
  }
  closelog();
  return 0;
}

}  // namespace orva
