// Which Host header values the host answers. Refusing foreign names keeps
// a page of another site, whose name was rebound to 127.0.0.1, from
// talking to the WebAPI with the browser's help.
#ifndef ORVA_SERVER_HOST_CHECK_H_
#define ORVA_SERVER_HOST_CHECK_H_

#include <string>
#include <vector>

namespace orva {

class HostCheck {
 public:
  // Accepts "localhost", "127.0.0.1", "[::1]", listen_host and every name
  // of extra_names (IPv6 addresses with or without brackets).
  HostCheck(const std::string& listen_host,
            const std::vector<std::string>& extra_names);

  // True when the Host header value names an accepted host, with or
  // without a port. Names compare case-insensitively; an empty value is
  // refused.
  bool Allowed(const std::string& host_header) const;

 private:
  std::vector<std::string> names_;  // lowercase, IPv6 in brackets
};

}  // namespace orva

#endif  // ORVA_SERVER_HOST_CHECK_H_
