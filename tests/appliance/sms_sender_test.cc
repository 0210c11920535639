/*
 * Runs the SMS sender against a real HTTP server on the loopback address and checks both ends: the
 * parameters the gateway received and the lines the sender logged. Messages go in through Submit,
 * are sent in the background, and Shutdown waits for them, so results are read only after it
 * returns. The gateway can answer with a chosen status, hang or redirect, which produces the
 * failures. The last test takes the C entry point, which uses a sender shared by the whole
 * process.
 */
#include "appliance/sms_sender.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "appliance/appliance.h"
#include "platform/orva_libc.h"
#include "platform/orva_sms.h"

namespace orva {
namespace {

// A gateway of the test's own on 127.0.0.1 that records every request.
class TestGateway {
 public:
  // The handlers run on the server's threads, so the request list is guarded by the mutex and the
  // status is atomic. The system picks a free port, and the constructor returns only once the
  // server is running, so a test can send at once.
  TestGateway() {
    server_.Get("/send",
                [this](const httplib::Request& req, httplib::Response& res) {
                  {
                    std::lock_guard<std::mutex> hold(mu_);
                    requests_.push_back(req.params);
                  }
                  res.status = status_.load();
                  res.set_content("ok", "text/plain");
                });
    // Holds the request without recording it until the destructor sets released_, or for 10
    // seconds at most. The predicate keeps a spurious wakeup from ending the wait early.
    server_.Get("/hang", [this](const httplib::Request&, httplib::Response&) {
      std::unique_lock<std::mutex> hold(mu_);
      release_.wait_for(hold, std::chrono::seconds(10),
                        [this] { return released_; });
    });
    server_.Get("/redirect",
                [](const httplib::Request&, httplib::Response& res) {
                  // The target is the recording route, so a client that followed the redirect
                  // would show up in requests().
                  res.set_redirect("/send?redirected=1");
                });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~TestGateway() {
    {
      // Hanging handlers are let go before the server stops; otherwise the join could wait for
      // their full 10 seconds.
      std::lock_guard<std::mutex> hold(mu_);
      released_ = true;
    }
    release_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& rest) const {
    return "http://127.0.0.1:" + std::to_string(port_) + rest;
  }
  void set_status(int status) { status_ = status; }
  // Returns a copy made under the lock, so the caller can walk it while handlers still run.
  std::vector<httplib::Params> requests() {
    std::lock_guard<std::mutex> hold(mu_);
    return requests_;
  }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  std::atomic<int> status_{200};
  std::mutex mu_;
  std::condition_variable release_;
  bool released_ = false;
  std::vector<httplib::Params> requests_;
};

class LogCapture {
 public:
  // The callback keeps a pointer to this object, so the capture must outlive the sender. The tests
  // declare it first, and locals are destroyed in reverse order. The short total timeout lets the
  // hanging case fail after half a second.
  SenderOptions Options() {
    SenderOptions options;
    options.connect_timeout_ms = 2000;
    options.total_timeout_ms = 500;
    options.log = [this](int, const std::string& line) {
      std::lock_guard<std::mutex> hold(mu_);
      lines_.push_back(line);
    };
    return options;
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> hold(mu_);
    return lines_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// The user, password and text contain spaces, ampersands, percent signs and other characters with
// a meaning in a URL. Placed in the template without encoding, "us er&x=1" would add a parameter
// named x.
OutgoingSms Message(const std::string& tpl,
                    std::vector<std::string> destinations) {
  OutgoingSms m;
  m.provider = "test-gw";
  m.tpl = tpl;
  m.user = "us er&x=1";
  m.passwd = "p@ss/w\xC3\xB6rd?#%";
  m.destinations = std::move(destinations);
  m.text = "Hello & goodbye = 100%";
  return m;
}

// A braced list would copy its elements, while push_back with a move hands the message over.
std::vector<OutgoingSms> One(OutgoingSms m) {
  std::vector<OutgoingSms> v;
  v.push_back(std::move(m));
  return v;
}

const char kTemplate[] =
    "/send?user=@@USER@@&password=@@PASS@@&api_id=5&to=@@PHONE@@&text=@@TEXT@@";

TEST(SmsSenderTest, GatewayReceivesExactlyTheValuesSent) {
  TestGateway gateway;
  LogCapture log;
  SmsSender sender(log.Options());
  OutgoingSms m = Message(gateway.Url(kTemplate), {"+33612345678", "15551234"});
  // Kept aside because the message is moved away in the next line.
  const std::string user = m.user, passwd = m.passwd, text = m.text;
  ASSERT_TRUE(sender.Submit(One(std::move(m))).ok());
  // True means that everything queued was dealt with inside the limit, so the requests and log
  // lines are complete from here on.
  ASSERT_TRUE(sender.Shutdown(10000));

  auto requests = gateway.requests();
  // One message with two destinations becomes two requests, in the order of the destinations.
  ASSERT_EQ(2u, requests.size());
  const char* phones[] = {"+33612345678", "15551234"};
  for (size_t i = 0; i < 2; ++i) {
    auto& params = requests[i];
    EXPECT_EQ(user, params.find("user")->second);
    EXPECT_EQ(passwd, params.find("password")->second);
    EXPECT_EQ(text, params.find("text")->second);
    EXPECT_EQ(phones[i], params.find("to")->second);
    EXPECT_EQ("5", params.find("api_id")->second);
    // The template has five parameters; a sixth would mean that part of a value was read as a
    // parameter.
    EXPECT_EQ(5u, params.size());
  }
  auto lines = log.lines();
  ASSERT_EQ(2u, lines.size());
  // Only the last four digits of a number are logged: +33612345678 appears as ****5678.
  EXPECT_EQ("SMS via provider [test-gw] to [****5678] sent: HTTP 200",
            lines[0]);
  EXPECT_EQ("SMS via provider [test-gw] to [****1234] sent: HTTP 200",
            lines[1]);
}

// Each case gets a new gateway, so its request count starts at zero. The hang and redirect routes
// record nothing, hence their 0. In the last case the space stands in the template itself, where
// no encoding of values removes it, so the message is never sent.
TEST(SmsSenderTest, EachFailureIsLoggedWithoutSecrets) {
  struct Case {
    const char* name;
    std::string path;
    int gateway_status;
    std::string outcome;
    size_t requests;
  } cases[] = {
      {"server error", kTemplate, 500, "failed: HTTP 500", 1},
      {"never answers", "/hang?u=@@USER@@&p=@@PASS@@&t=@@PHONE@@", 200,
       "failed: Timeout was reached", 0},
      {"redirect not followed", "/redirect?u=@@USER@@&p=@@PASS@@", 200,
       "failed: HTTP 302", 0},
      {"space left in URL", "/send?u=@@USER@@&p=@@PASS@@&t=@@TEXT@@ x", 200,
       "not sent: the template is not a valid URL", 0},
  };
  for (const auto& c : cases) {
    TestGateway gateway;
    gateway.set_status(c.gateway_status);
    LogCapture log;
    {
      SmsSender sender(log.Options());
      OutgoingSms m = Message(gateway.Url(c.path), {"0612345678"});
      ASSERT_TRUE(sender.Submit(One(std::move(m))).ok()) << c.name;
      EXPECT_TRUE(sender.Shutdown(10000)) << c.name;
    }
    EXPECT_EQ(c.requests, gateway.requests().size()) << c.name;
    auto lines = log.lines();
    ASSERT_EQ(1u, lines.size()) << c.name;
    EXPECT_EQ("SMS via provider [test-gw] to [****5678] " + c.outcome, lines[0])
        << c.name;
    // The user and password are looked for both raw and percent-encoded, and the address stands
    // for the URL as a whole.
    for (const char* secret :
         {"us er", "us%20er", "p@ss", "p%40ss", "127.0.0.1"}) {
      EXPECT_EQ(std::string::npos, lines[0].find(secret)) << c.name;
    }
  }
}

TEST(SmsSenderTest, FullOrStoppedQueueRefusesMessages) {
  TestGateway gateway;
  LogCapture log;
  SenderOptions options = log.Options();
  options.max_queued = 2;
  // Longer than the usual 500 ms, so the first request is still hanging while the queue fills.
  options.total_timeout_ms = 5000;
  SmsSender sender(options);
  // The first message hangs in flight; two more fill the queue.
  ASSERT_TRUE(sender.Submit(One(Message(gateway.Url("/hang"), {"1"}))).ok());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  Status status;
  int queued = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    status = sender.Submit(One(Message(gateway.Url(kTemplate), {"2"})));
    if (!status.ok()) break;
    ++queued;
  }
  EXPECT_EQ(EAGAIN, status.code());
  // How many are accepted depends on whether the first message has already left the queue, so only
  // an upper bound is checked.
  EXPECT_LE(queued, 3);
  // Stopping at once drops the queue and aborts the request in flight.
  auto start = std::chrono::steady_clock::now();
  // With no time to wait, the result is false because messages were dropped. The 3-second bound
  // lies below the request's own 5-second timeout, so merely waiting for that would fail.
  EXPECT_FALSE(sender.Shutdown(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(ESHUTDOWN,
            sender.Submit(One(Message(gateway.Url(kTemplate), {"3"}))).code());
}

TEST(SmsSenderTest, HandOverCopiesTheMessageAndSendsTheTestText) {
  TestGateway gateway;
  std::string tpl = gateway.Url(kTemplate);
  ORVA_SMS message = {};
  message.provider_name = strdup("gw");
  message.tpl = strdup(tpl.c_str());
  message.sep_char = strdup(",");
  message.user = strdup("u");
  message.passwd = strdup("p");
  message.phone1 = strdup("+33612");
  message.phone2 = strdup("");
  EXPECT_EQ(
      0, ORVASmsSendMessageWithoutBlock("TestMail", nullptr, &message, 1, 0));
  // Freed while the message may still be queued, so the sender can only work from its own copy.
  ORVASmsFree(&message);  // the caller frees its strings at once
  EXPECT_EQ(0, OrvaSmsSenderShutdown(10000));

  auto requests = gateway.requests();
  // The empty second phone is skipped, leaving one request.
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("+33612", requests[0].find("to")->second);
  char host[256] = {0};
  gethostname(host, sizeof host - 1);
  // The test text names the sending host, and one byte less than the buffer is offered so that the
  // name stays terminated.
  EXPECT_NE(std::string::npos, requests[0].find("text")->second.find(host));

  ORVA_SMS again = {};
  again.tpl = strdup(tpl.c_str());
  // The shared sender remains stopped after its shutdown, so later messages are refused.
  EXPECT_EQ(-1,
            ORVASmsSendMessageWithoutBlock("TestMail", nullptr, &again, 1, 0));
  EXPECT_EQ(ESHUTDOWN, OLIBCErrGet());
  // With the last argument set to 1 the error is EINVAL, even though the sender is stopped: the
  // arguments are checked first.
  EXPECT_EQ(-1,
            ORVASmsSendMessageWithoutBlock("TestMail", nullptr, &again, 1, 1));
  EXPECT_EQ(EINVAL, OLIBCErrGet());
  ORVASmsFree(&again);
}

}  // namespace
}  // namespace orva
