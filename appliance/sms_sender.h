// The SMS sender: a bounded queue and one background worker that sends
// each queued message to the gateway, one HTTP GET per destination.
//
// The request URL is the message's template with the placeholders
// replaced by percent-encoded values (url_template.h). TLS peer and host
// verification stay on, redirects are not followed, only http and https
// are spoken, and connect and total times are bounded. Each outcome is
// logged with the provider, the destination's last four digits and the
// HTTP status or transport error; never the URL, the user or the password.
#ifndef ORVA_APPLIANCE_SMS_SENDER_H_
#define ORVA_APPLIANCE_SMS_SENDER_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "appliance/status.h"

namespace orva {

struct SenderOptions {
  size_t max_queued = 64;  // messages waiting, not counting the one in flight
  long connect_timeout_ms = 10000;
  long total_timeout_ms = 30000;
  // Where outcome lines go; syslog when empty.
  std::function<void(int priority, const std::string& line)> log;
};

// One message as the sender keeps it: its own copies, wiped when dropped.
struct OutgoingSms {
  OutgoingSms() = default;
  OutgoingSms(OutgoingSms&&) = default;
  OutgoingSms& operator=(OutgoingSms&&) = default;
  ~OutgoingSms();

  std::string provider;
  std::string tpl;
  std::string user;
  std::string passwd;
  std::vector<std::string> destinations;  // non-empty numbers only
  std::string text;
};

class SmsSender {
 public:
  explicit SmsSender(SenderOptions options = SenderOptions());
  ~SmsSender();  // Shutdown(0)
  SmsSender(const SmsSender&) = delete;
  SmsSender& operator=(const SmsSender&) = delete;

  // Queues all of messages, or none: EAGAIN when they do not fit,
  // ESHUTDOWN once Shutdown has begun. Starts the worker on first use.
  Status Submit(std::vector<OutgoingSms> messages);

  // Refuses new messages, waits up to timeout_ms for the queue to drain,
  // then drops what is left, aborts a request in flight and joins the
  // worker. True when nothing was dropped.
  bool Shutdown(int timeout_ms);

 private:
  void Run();
  void Send(const OutgoingSms& message);
  void SendTo(const OutgoingSms& message, const std::string& destination);
  void Log(int priority, const std::string& line);
  static int AbortCheck(void* self, long, long, long, long);

  const SenderOptions options_;
  std::mutex mu_;
  std::condition_variable wake_;  // for the worker
  std::condition_variable idle_;  // for Shutdown
  std::deque<OutgoingSms> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  bool quit_ = false;
  bool abort_ = false;
  std::thread worker_;
};

// The sender behind ORVASmsSendMessageWithoutBlock.
SmsSender& DefaultSender();

// The text of the "TestMail" message, naming this host.
std::string TestMessageText();

// A destination as logs show it: only its last four characters.
std::string MaskDestination(const std::string& destination);

}  // namespace orva

#endif  // ORVA_APPLIANCE_SMS_SENDER_H_
