// Command line of orva-webapi.
#ifndef ORVA_SERVER_OPTIONS_H_
#define ORVA_SERVER_OPTIONS_H_

#include <string>
#include <vector>

namespace orva {

struct HostOptions {
  std::string listen_host = "127.0.0.1";
  int listen_port = 5000;  // 0: any free port
  std::string root = "var";
  std::vector<std::string> modules;  // empty: every module of module_dir
  std::string module_dir;
  std::string web_root;
  std::string token_file;  // empty: a file under root
  std::vector<std::string> allowed_hosts;
};

// Splits "HOST:PORT" ("[::1]:PORT" for IPv6). The host comes back without
// brackets. False when the text has no host, no port, or a port outside
// 0..65535.
bool ParseListenAddress(const std::string& text, std::string* host, int* port);

// Parses argv into *options (defaults filled in first). Returns -1 when the
// program should go on, otherwise the exit code to leave with (0 after
// --help, 2 after a usage error, message already printed).
int ParseOptions(int argc, char** argv, HostOptions* options);

}  // namespace orva

#endif  // ORVA_SERVER_OPTIONS_H_
