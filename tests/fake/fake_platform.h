// An in-memory stand-in for the appliance platform, for module tests.
//
// It implements every operation of platform/orva_sms.h, orva_libc.h and
// server_form_handler.h over the state below, records each call in order,
// captures syslog lines, and can make any failable operation fail: always
// (Fail) or only at the Nth failable call of the test (FailAt, a countdown
// in the manner of SQLite's fault injection). A failing call returns what
// the real one returns on failure (null or negative) and sets the
// last-error triple; like a real failure it allocates nothing.
#ifndef ORVA_TESTS_FAKE_FAKE_PLATFORM_H_
#define ORVA_TESTS_FAKE_FAKE_PLATFORM_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct Conf {
  int enabled = 0;
  int msg_interval = 0;
  std::string provider_name = "clickatell";
  std::string user;
  std::string passwd;
  std::optional<std::string> phone1_code, phone1_num, phone2_code, phone2_num;

  bool operator==(const Conf& o) const;
};

struct Provider {
  std::string name, url, tpl, sep_char;
  int port = 443;
  int https = 1;

  bool operator==(const Provider& o) const;
};

// A message as handed to ORVASmsSendMessageWithoutBlock, copied.
struct SentMessage {
  std::string kind;
  bool text_is_null = true;
  int count = 0, flags = 0;
  std::string provider_name, tpl, sep_char, user, passwd, phone1, phone2;
  int port = 0, https = 0;
  int reserved[3] = {0, 0, 0};
};

struct LogLine {
  int priority;
  std::string text;  // the whole formatted line
  // The text after the "file:line " prefix.
  std::string Message() const;
};

// What a test compares to show that nothing was written.
struct Stored {
  Conf conf;
  std::vector<Provider> providers;
  std::map<std::string, std::string> info;
  bool operator==(const Stored& o) const {
    return conf == o.conf && providers == o.providers && info == o.info;
  }
};

// Last-error triple a failing fake call leaves.
constexpr int kFakeErrCode = 0x0BAD;
constexpr const char* kFakeErrFile = "fake_platform.cc";
constexpr int kFakeErrLine = 77;

class Platform {
 public:
  // The one fake, reset by every test fixture.
  static Platform& Get();

  // Default state: notification off, provider "clickatell", empty account
  // and phones, the built-in provider only, no prefix keys; no failures,
  // no calls, no logs.
  void Reset();

  Stored stored;
  std::vector<SentMessage> sent;
  std::vector<std::string> calls;  // e.g. "LockFile:w", "ConfGet", ...
  std::vector<LogLine> logs;

  // Make every call of op fail ("LockFile", "ConfGet", "ConfSet",
  // "ProviderEnum", "ProviderGet", "ProviderSet", "TemplateReplaceApiId",
  // "SendMessage", "RemoveSection", "GetKeyValue", "INFOSetKeyValue").
  void Fail(const std::string& op) { failing_ops_.insert(op); }
  // Make the nth failable call from now on (1-based) fail, once.
  void FailAt(int n) { fail_at_ = n; }
  // True once the FailAt countdown has fired.
  bool fired() const { return fired_; }

  // Number of successful storing calls (ConfSet, ProviderSet,
  // TemplateReplaceApiId, RemoveSection, INFOSetKeyValue).
  int writes = 0;

  // Library-allocated records and lists not yet freed.
  int Outstanding() const { return static_cast<int>(live_.size()); }

  // State of the lock: -1 when not held.
  int lock_fd = -1;
  bool lock_write = false;
  // Outstanding() at each UnlockFile of a held lock.
  std::vector<int> outstanding_at_unlock;

  std::vector<std::string> LogMessages() const;
  const Provider* FindProvider(const std::string& name) const;

  // Used by the fake operations.
  bool ShouldFail(const std::string& op);
  void Track(const void* p) { live_.insert(p); }
  void Untrack(const void* p) { live_.erase(p); }

 private:
  std::set<std::string> failing_ops_;
  int fail_at_ = 0;
  int failable_calls_ = 0;
  bool fired_ = false;
  std::set<const void*> live_;
};

}  // namespace fake

#endif  // ORVA_TESTS_FAKE_FAKE_PLATFORM_H_
