/*
 * Turns argv into HostOptions and splits the listen address into host and port. Defaults go into
 * the struct first, since the option definitions read them for the help text and parsing
 * overwrites just what was given. The address stays plain text until the rest has parsed, and is
 * then split and checked by ParseListenAddress.
 */
#include "server/options.h"

#include <CLI/CLI.hpp>

namespace orva {

bool ParseListenAddress(const std::string& text, std::string* host, int* port) {
  std::string h;
  std::string p;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() ||
        text[close + 1] != ':') {
      return false;
    }
    // For "[::1]:5000" close is 4, so the host is "::1" and the port text starts at 6. "[::1]"
    // alone was refused above.
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
    if (h.find(':') != std::string::npos) return false;  // IPv6 needs [..]
  }
  // At most five characters keep stoi within the range of int; "99999" gets past this line and
  // fails the range check below.
  if (h.empty() || p.empty() || p.size() > 5) return false;
  for (char c : p) {
    if (c < '0' || c > '9') return false;
  }
  int value = std::stoi(p);
  if (value > 65535) return false;
  *host = h;
  *port = value;
  return true;
}

int ParseOptions(int argc, char** argv, HostOptions* options) {
  *options = HostOptions();
  options->module_dir = ORVA_DEFAULT_MODULE_DIR;
  options->web_root = ORVA_DEFAULT_WEB_ROOT;

  CLI::App app{
      "orva-webapi: serves the WebAPI modules over HTTP.\n"
      "The token is taken from ORVA_WEBAPI_TOKEN when set, else from the "
      "token file (created with a random token when missing)."};
  std::string listen = "127.0.0.1:5000";
  app.add_option("--listen", listen,
                 "HOST:PORT to listen on (port 0: any free port)")
      ->capture_default_str();
  app.add_option("--root", options->root,
                 "platform root directory, created on first start")
      ->capture_default_str();
  app.add_option("--module", options->modules,
                 "module to load (repeatable; default: every *.so in " +
                     options->module_dir + ")");
  app.add_option("--web-root", options->web_root,
                 "directory of the management page")
      ->capture_default_str();
  app.add_option("--token-file", options->token_file,
                 "file holding the token (default: ROOT/webapi.token)");
  app.add_option("--allow-host", options->allowed_hosts,
                 "extra name accepted in the Host header (repeatable)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help arrives here as a ParseError too. exit prints the help or the error and returns the
    // matching code.
    return app.exit(e);
  }
  if (!ParseListenAddress(listen, &options->listen_host,
                          &options->listen_port)) {
    std::fprintf(stderr, "orva-webapi: bad --listen address '%s'\n",
                 listen.c_str());
    return 2;
  }
  return -1;
}

}  // namespace orva
