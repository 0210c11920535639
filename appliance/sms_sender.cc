/*
 * Sends queued messages from one background thread, so that callers do not wait for the network.
 * Submit fills the queue and starts the thread; Run takes one message at a time and passes it
 * through Send to SendTo, which makes the request and logs the outcome. One mutex guards the queue
 * and the flags, and it is released during requests. Shutdown sets the flags that end the loop and
 * abort a running transfer, then joins the thread.
 */
#include "appliance/sms_sender.h"

#include <curl/curl.h>
#include <errno.h>
#include <sodium.h>
#include <syslog.h>
#include <unistd.h>

#include <chrono>

#include "appliance/last_error.h"
#include "appliance/url_template.h"

namespace orva {
namespace {

// sodium_memzero is used because the compiler may drop a plain memset on memory that is not read
// again.
void Wipe(std::string* s) {
  if (!s->empty()) sodium_memzero(&(*s)[0], s->size());
}

// libcurl treats a smaller return value as a write error, and without a callback it would print
// the response to stdout.
size_t DiscardBody(char*, size_t size, size_t nmemb, void*) {
  return size * nmemb;
}

std::once_flag curl_once;

}  // namespace

OutgoingSms::~OutgoingSms() {
  Wipe(&passwd);
  Wipe(&user);
}

// "886912345678" becomes "****5678". Four characters or fewer are hidden entirely, since the tail
// would be the whole number.
std::string MaskDestination(const std::string& destination) {
  if (destination.size() <= 4) return "****";
  return "****" + destination.substr(destination.size() - 4);
}

std::string TestMessageText() {
  char host[256] = {0};
  // Passing one byte less than the buffer keeps the final zero in place even if a long name is cut
  // without a terminator.
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
    return "Test SMS from your storage appliance.";
  }
  return std::string("Test SMS from storage appliance ") + host + ".";
}

SmsSender::SmsSender(SenderOptions options) : options_(std::move(options)) {}

SmsSender::~SmsSender() { Shutdown(0); }

Status SmsSender::Submit(std::vector<OutgoingSms> messages) {
  std::lock_guard<std::mutex> hold(mu_);
  if (stopping_) return ORVA_ERROR(ESHUTDOWN, "sender is stopped");
  // The batch is checked as a whole: with a limit of 64, 60 waiting and 5 new ones are refused
  // together.
  if (queue_.size() + messages.size() > options_.max_queued) {
    return ORVA_ERROR(EAGAIN, "send queue is full");
  }
  if (!worker_.joinable()) worker_ = std::thread(&SmsSender::Run, this);
  for (auto& m : messages) queue_.push_back(std::move(m));
  wake_.notify_one();
  return Status();
}

bool SmsSender::Shutdown(int timeout_ms) {
  std::unique_lock<std::mutex> hold(mu_);
  stopping_ = true;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(std::max(timeout_ms, 0));
  // The predicate is tested even with a zero or negative timeout, so an idle sender still reports
  // true.
  idle_.wait_until(hold, deadline, [this] { return queue_.empty() && !busy_; });
  bool drained = queue_.empty() && !busy_;
  queue_.clear();
  abort_ = true;
  quit_ = true;
  wake_.notify_all();
  // The worker needs mu_ to see quit_ and finish, so joining with the lock held would deadlock.
  hold.unlock();
  if (worker_.joinable()) worker_.join();
  return drained;
}

void SmsSender::Run() {
  std::call_once(curl_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_lock<std::mutex> hold(mu_);
  for (;;) {
    wake_.wait(hold, [this] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    OutgoingSms message = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock as the pop. Otherwise Shutdown could see an empty queue and an idle
    // worker while a message is in hand.
    busy_ = true;
    hold.unlock();
    Send(message);
    hold.lock();
    busy_ = false;
    idle_.notify_all();
  }
}

void SmsSender::Send(const OutgoingSms& message) {
  for (const auto& destination : message.destinations) {
    {
      std::lock_guard<std::mutex> hold(mu_);
      if (abort_) return;
    }
    SendTo(message, destination);
  }
}

// A nonzero return makes curl_easy_perform stop with an error, so Shutdown need not wait for the
// full request timeout.
int SmsSender::AbortCheck(void* self, long, long, long, long) {
  auto* sender = static_cast<SmsSender*>(self);
  std::lock_guard<std::mutex> hold(sender->mu_);
  return sender->abort_ ? 1 : 0;
}

void SmsSender::SendTo(const OutgoingSms& message,
                       const std::string& destination) {
  const std::string who = "SMS via provider [" + message.provider + "] to [" +
                          MaskDestination(destination) + "]";
  std::string url = ExpandTemplate(
      message.tpl,
      TemplateValues{message.user, message.passwd, destination, message.text});
  if (!IsSendableUrl(url)) {
    Wipe(&url);
    Log(LOG_ERR, who + " not sent: the template is not a valid URL");
    return;
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    Wipe(&url);
    Log(LOG_ERR, who + " not sent: no HTTP client");
    return;
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   options_.connect_timeout_ms);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options_.total_timeout_ms);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
  // libcurl calls the progress callback, and with it AbortCheck, only when this is 0.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(
      curl, CURLOPT_XFERINFOFUNCTION,
      +[](void* p, curl_off_t a, curl_off_t b, curl_off_t c, curl_off_t d) {
        return AbortCheck(p, static_cast<long>(a), static_cast<long>(b),
                          static_cast<long>(c), static_cast<long>(d));
      });
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // The expanded URL contains the user and password, so it is cleared on this path as on the early
  // returns.
  Wipe(&url);

  // curl_easy_strerror gives fixed texts that never quote the URL.
  if (rc != CURLE_OK) {
    Log(LOG_ERR, who + " failed: " + curl_easy_strerror(rc));
  } else if (status < 200 || status > 299) {
    Log(LOG_ERR, who + " failed: HTTP " + std::to_string(status));
  } else {
    Log(LOG_INFO, who + " sent: HTTP " + std::to_string(status));
  }
}

void SmsSender::Log(int priority, const std::string& line) {
  if (options_.log) {
    options_.log(priority, line);
  } else {
    // The fixed format keeps a "%" in a provider name from being read as a conversion.
    syslog(priority, "%s", line.c_str());
  }
}

SmsSender& DefaultSender() {
  // Built on first use and destroyed at process exit, where the destructor drops whatever is still
  // queued.
  static SmsSender sender;
  return sender;
}

}  // namespace orva
