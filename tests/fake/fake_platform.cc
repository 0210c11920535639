/*
 * Implements the platform's lock, key-value, SMS settings and sending calls over one shared
 * Platform object, so a test can run the module and inspect what it did. A failable operation
 * records its call, then asks Failing, and touches state last, so a failed call shows in the call
 * list but stores nothing. Records handed out are heap copies registered with Track; the matching
 * free function calls Untrack before releasing them. UnlockFile notes how many are still out.
 * Reset must run first, since a new Platform holds no provider.
 */
#include "tests/fake/fake_platform.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "platform/orva_libc.h"
#include "platform/orva_sms.h"
#include "platform/server_form_handler.h"

namespace fake {

namespace {

// Kept per thread, like errno, and outside Platform, so Reset leaves the last values in place.
thread_local int last_code = 0;
thread_local const char* last_file = "";
thread_local int last_line = 0;

void SetLastError() {
  last_code = kFakeErrCode;
  last_file = kFakeErrFile;
  last_line = kFakeErrLine;
}

// Counts as one failable call even when it lets the operation go on, because ShouldFail advances
// the countdown. Call it once per operation, or the numbers that tests pass to FailAt shift.
bool Failing(const std::string& op) {
  if (!Platform::Get().ShouldFail(op)) return false;
  SetLastError();
  return true;
}

void Record(const std::string& call) { Platform::Get().calls.push_back(call); }

char* Dup(const std::string& s) { return strdup(s.c_str()); }
// A missing value and an empty one stay apart: nullopt gives null, while "" gives an allocated
// empty string.
char* DupOptional(const std::optional<std::string>& s) {
  return s ? Dup(*s) : nullptr;
}
// A null becomes the visible text "<null>", because building a std::string from a null pointer is
// undefined.
std::string Str(const char* s) { return s != nullptr ? s : "<null>"; }
std::optional<std::string> OptionalStr(const char* s) {
  if (s == nullptr) return std::nullopt;
  return std::string(s);
}

// Puts id as the value of the first "api_id=" that follows "?" or "&".
bool ReplaceFirstApiId(std::string& text, const std::string& id) {
  size_t at = text.find("api_id=");
  if (at == std::string::npos || at == 0) return false;
  if (text[at - 1] != '?' && text[at - 1] != '&') return false;
  // Skips the 7 characters of "api_id=". With "?user=u&api_id=5&to=1" and id 999, start is at the
  // 5 and end at the next "&", which gives "?user=u&api_id=999&to=1". With no later "&" the value
  // runs to the end of the text.
  size_t start = at + 7;
  size_t end = text.find('&', start);
  if (end == std::string::npos) end = text.size();
  text.replace(start, end - start, id);
  return true;
}

}  // namespace

bool Conf::operator==(const Conf& o) const {
  return enabled == o.enabled && msg_interval == o.msg_interval &&
         provider_name == o.provider_name && user == o.user &&
         passwd == o.passwd && phone1_code == o.phone1_code &&
         phone1_num == o.phone1_num && phone2_code == o.phone2_code &&
         phone2_num == o.phone2_num;
}

bool Provider::operator==(const Provider& o) const {
  return name == o.name && url == o.url && tpl == o.tpl &&
         sep_char == o.sep_char && port == o.port && https == o.https;
}

std::string LogLine::Message() const {
  size_t space = text.find(' ');
  return space == std::string::npos ? text : text.substr(space + 1);
}

// Allocated once and not deleted, so it stays usable by code that runs during static destruction
// at exit.
Platform& Platform::Get() {
  static Platform* platform = new Platform();
  return *platform;
}

void Platform::Reset() {
  stored = Stored();
  stored.providers.push_back(
      {"clickatell",
       "https://api.clickatell.com/http/sendmsg?user=demo&password=demo&"
       "api_id=1234567&to=15550100&text=hello",
       "https://api.clickatell.com/http/sendmsg?user=@@USER@@&password="
       "@@PASS@@&api_id=1234567&to=@@PHONE@@&text=@@TEXT@@",
       ",", 443, 1});
  sent.clear();
  calls.clear();
  logs.clear();
  // Cancels Fail and FailAt and restarts the count, so a test looping over cases can set a new
  // failure after each reset.
  failing_ops_.clear();
  fail_at_ = 0;
  failable_calls_ = 0;
  fired_ = false;
  writes = 0;
  // Forgets the pointers without freeing them. A record from before the reset can still go to its
  // free function, where Untrack finds nothing to erase.
  live_.clear();
  lock_fd = -1;
  lock_write = false;
  outstanding_at_unlock.clear();
}

bool Platform::ShouldFail(const std::string& op) {
  // Counted before the comparison, so the first call is number 1 and the initial fail_at_ of 0
  // matches none. With FailAt(3) two calls pass, the third fails and the fourth passes again,
  // unless its op was named in Fail.
  ++failable_calls_;
  if (failable_calls_ == fail_at_) {
    fired_ = true;
    return true;
  }
  return failing_ops_.count(op) > 0;
}

std::vector<std::string> Platform::LogMessages() const {
  std::vector<std::string> out;
  for (const LogLine& line : logs) out.push_back(line.Message());
  return out;
}

// The result points into stored.providers, so adding or removing a provider can leave it dangling.
const Provider* Platform::FindProvider(const std::string& name) const {
  for (const Provider& p : stored.providers) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace fake

using fake::Platform;

// ---- ServerFormHandler ----

bool ServerFormHandler::LockFile(const char* path, bool write, int* fd) {
  fake::Record(std::string("LockFile:") + (write ? "w" : "r") + ":" + fake::Str(path));
  // A refused lock leaves *fd as the caller set it and lock_fd at its former value.
  if (fake::Failing("LockFile")) return false;
  Platform& p = Platform::Get();
  p.lock_fd = 42;
  p.lock_write = write;
  *fd = p.lock_fd;
  return true;
}

void ServerFormHandler::UnlockFile(int fd) {
  Platform& p = Platform::Get();
  fake::Record("UnlockFile:" + std::to_string(fd));
  // Unlocking -1 is recorded but adds no entry to outstanding_at_unlock, since no lock is given
  // up.
  if (fd == -1) return;
  // Taken before the lock is marked free: an entry above 0 means a record was still allocated when
  // the lock was released.
  p.outstanding_at_unlock.push_back(p.Outstanding());
  p.lock_fd = -1;
}

// ---- Core library ----

extern "C" {

int OLIBCErrGet(void) { return fake::last_code; }
const char* OLIBCErrorGetFile(void) { return fake::last_file; }
int OLIBCErrorGetLine(void) { return fake::last_line; }

// Returns -1 for a failed read or an unexpected path or flags, 0 for an absent key and 1 for a key
// found. buf is written in the last case alone.
int OLIBCFileGetKeyValue(const char* path, const char* key, char* buf,
                         int size, int flags) {
  fake::Record("GetKeyValue:" + fake::Str(key));
  if (fake::Failing("GetKeyValue")) return -1;
  if (flags != 0 || std::string(path) != "/etc/orvainfo.conf") return -1;
  const auto& info = Platform::Get().stored.info;
  auto it = info.find(key);
  if (it == info.end()) return 0;
  // A value longer than size - 1 is cut, and the result still ends in a zero byte.
  snprintf(buf, size, "%s", it->second.c_str());
  return 1;
}

int OLIBCINFOSetKeyValue(const char* key, const char* value) {
  fake::Record("INFOSetKeyValue:" + fake::Str(key) + "=" + fake::Str(value));
  if (fake::Failing("INFOSetKeyValue")) return -1;
  Platform& p = Platform::Get();
  // Adds the key or overwrites it; writes goes up even when the value stays the same.
  p.stored.info[key] = value;
  ++p.writes;
  return 0;
}

int OLIBCFileRemoveSection(const char* path, const char* section) {
  fake::Record("RemoveSection:" + fake::Str(section));
  if (fake::Failing("RemoveSection")) return -1;
  if (std::string(path) != "/usr/orva/etc/orvasms.conf") return -1;
  Platform& p = Platform::Get();
  auto& providers = p.stored.providers;
  auto it = std::find_if(providers.begin(), providers.end(),
                         [&](const fake::Provider& x) { return x.name == section; });
  if (it == providers.end()) {
    // A missing section returns 0, not a negative value, yet sets the last-error triple as a
    // failure does.
    fake::SetLastError();
    return 0;
  }
  providers.erase(it);
  ++p.writes;
  return 1;
}

void OLIBCSzListFree(OLIBCSzList* list) {
  fake::Record("SzListFree");
  if (list == nullptr) return;
  Platform::Get().Untrack(list);
  // The strings are separate allocations, but the pointers to them share the list's own block (see
  // ORVASmsProviderEnum), so one more free ends it.
  for (int i = 0; i < list->count; ++i) free(list->items[i]);
  free(list);
}

// ---- SMS settings library ----

ORVA_SMS_CONF* ORVASmsConfGet(void) {
  fake::Record("ConfGet");
  if (fake::Failing("ConfGet")) return nullptr;
  const fake::Conf& c = Platform::Get().stored.conf;
  auto* conf = static_cast<ORVA_SMS_CONF*>(calloc(1, sizeof(ORVA_SMS_CONF)));
  conf->enabled = c.enabled;
  conf->msg_interval = c.msg_interval;
  conf->provider_name = fake::Dup(c.provider_name);
  conf->user = fake::Dup(c.user);
  conf->passwd = fake::Dup(c.passwd);
  // Absent phone fields reach the caller as null, so it has to handle null as well as "".
  conf->phone1_code = fake::DupOptional(c.phone1_code);
  conf->phone1_num = fake::DupOptional(c.phone1_num);
  conf->phone2_code = fake::DupOptional(c.phone2_code);
  conf->phone2_num = fake::DupOptional(c.phone2_num);
  Platform::Get().Track(conf);
  return conf;
}

int ORVASmsConfSet(const ORVA_SMS_CONF* conf) {
  fake::Record("ConfSet");
  if (fake::Failing("ConfSet")) return -1;
  // The stored copy owns its strings, so the caller keeps ownership of conf. A null provider name,
  // user or password is stored as "<null>", while null phone fields stay absent.
  fake::Conf c;
  c.enabled = conf->enabled;
  c.msg_interval = conf->msg_interval;
  c.provider_name = fake::Str(conf->provider_name);
  c.user = fake::Str(conf->user);
  c.passwd = fake::Str(conf->passwd);
  c.phone1_code = fake::OptionalStr(conf->phone1_code);
  c.phone1_num = fake::OptionalStr(conf->phone1_num);
  c.phone2_code = fake::OptionalStr(conf->phone2_code);
  c.phone2_num = fake::OptionalStr(conf->phone2_num);
  Platform& p = Platform::Get();
  p.stored.conf = c;
  ++p.writes;
  return 0;
}

OLIBCSzList* ORVASmsProviderEnum(void) {
  fake::Record("ProviderEnum");
  if (fake::Failing("ProviderEnum")) return nullptr;
  const auto& providers = Platform::Get().stored.providers;
  int n = static_cast<int>(providers.size());
  // Header and pointers share one block. An empty list still gets room for one pointer and is
  // returned as a valid list with count 0, which keeps it distinct from the null of a failure.
  auto* list = static_cast<OLIBCSzList*>(
      calloc(1, sizeof(OLIBCSzList) + sizeof(char*) * (n > 0 ? n : 1)));
  list->capacity = n;
  list->count = n;
  for (int i = 0; i < n; ++i) list->items[i] = fake::Dup(providers[i].name);
  Platform::Get().Track(list);
  return list;
}

ORVA_SMS_PROVIDER* ORVASmsProviderGet(const char* name) {
  fake::Record("ProviderGet:" + fake::Str(name));
  if (fake::Failing("ProviderGet")) return nullptr;
  const fake::Provider* found = Platform::Get().FindProvider(name);
  // An unknown name looks to the caller just like an injected failure: null plus the last-error
  // triple.
  if (found == nullptr) {
    fake::SetLastError();
    return nullptr;
  }
  auto* p = static_cast<ORVA_SMS_PROVIDER*>(calloc(1, sizeof(ORVA_SMS_PROVIDER)));
  p->port = found->port;
  p->https = found->https;
  p->name = fake::Dup(found->name);
  p->sep_char = fake::Dup(found->sep_char);
  p->url = fake::Dup(found->url);
  p->tpl = fake::Dup(found->tpl);
  Platform::Get().Track(p);
  return p;
}

int ORVASmsProviderSet(const ORVA_SMS_PROVIDER* provider, const char* old_name) {
  fake::Record("ProviderSet:" + fake::Str(old_name));
  if (fake::Failing("ProviderSet")) return -1;
  Platform& p = Platform::Get();
  fake::Provider rec{fake::Str(provider->name), fake::Str(provider->url),
                     fake::Str(provider->tpl), fake::Str(provider->sep_char),
                     provider->port, provider->https};
  auto& providers = p.stored.providers;
  // A null old_name means create, and the name must be new. Otherwise the record called old_name
  // is replaced in its place, possibly under another name.
  if (old_name == nullptr) {
    if (p.FindProvider(rec.name) != nullptr) {
      fake::SetLastError();
      return -1;
    }
    providers.push_back(rec);
  } else {
    auto it = std::find_if(providers.begin(), providers.end(),
                           [&](const fake::Provider& x) { return x.name == old_name; });
    // The clash may be the record being replaced. Saving "a" as "a" finds the same record and
    // passes; saving "a" as "b" while "b" exists is refused. The end() test comes first because
    // *it must not be formed there.
    const fake::Provider* clash = p.FindProvider(rec.name);
    if (it == providers.end() || (clash != nullptr && clash != &*it)) {
      fake::SetLastError();
      return -1;
    }
    *it = rec;
  }
  ++p.writes;
  return 0;
}

int ORVASmsTemplateReplaceApiId(const char* name, const char* api_id) {
  fake::Record("TemplateReplaceApiId:" + fake::Str(name) + "=" + fake::Str(api_id));
  if (fake::Failing("TemplateReplaceApiId")) return -1;
  Platform& p = Platform::Get();
  for (fake::Provider& x : p.stored.providers) {
    if (x.name != name) continue;
    // Both replacements are tried on copies, so a tpl that takes no id leaves the stored url
    // unchanged too.
    std::string url = x.url, tpl = x.tpl;
    if (!fake::ReplaceFirstApiId(url, api_id) ||
        !fake::ReplaceFirstApiId(tpl, api_id)) {
      break;
    }
    x.url = url;
    x.tpl = tpl;
    ++p.writes;
    return 0;
  }
  // Reached for an unknown name and, through the break, for a provider whose url or tpl took no
  // id.
  fake::SetLastError();
  return -1;
}

int ORVASmsSendMessageWithoutBlock(const char* kind, const char* text,
                                   const ORVA_SMS* messages, int count,
                                   int flags) {
  fake::Record("SendMessage:" + fake::Str(kind));
  if (fake::Failing("SendMessage")) return -1;
  // Adds one SentMessage per array element, repeating kind, flags and count in each. A count of 0
  // records no message and still succeeds.
  for (int i = 0; i < count; ++i) {
    const ORVA_SMS& m = messages[i];
    fake::SentMessage s;
    s.kind = fake::Str(kind);
    s.text_is_null = text == nullptr;
    s.count = count;
    s.flags = flags;
    s.provider_name = fake::Str(m.provider_name);
    s.tpl = fake::Str(m.tpl);
    s.sep_char = fake::Str(m.sep_char);
    s.user = fake::Str(m.user);
    s.passwd = fake::Str(m.passwd);
    s.phone1 = fake::Str(m.phone1);
    s.phone2 = fake::Str(m.phone2);
    s.port = m.port;
    s.https = m.https;
    for (int k = 0; k < 3; ++k) s.reserved[k] = m.reserved[k];
    Platform::Get().sent.push_back(s);
  }
  return 0;
}

void ORVASmsConfFree(ORVA_SMS_CONF* conf) {
  fake::Record("ConfFree");
  if (conf == nullptr) return;
  Platform::Get().Untrack(conf);
  free(conf->provider_name);
  free(conf->user);
  free(conf->passwd);
  // The phone fields may be null here, which free accepts.
  free(conf->phone1_code);
  free(conf->phone1_num);
  free(conf->phone2_code);
  free(conf->phone2_num);
  free(conf);
}

void ORVASmsProviderFree(ORVA_SMS_PROVIDER* provider) {
  fake::Record("ProviderFree");
  if (provider == nullptr) return;
  Platform::Get().Untrack(provider);
  free(provider->name);
  free(provider->sep_char);
  free(provider->url);
  free(provider->tpl);
  free(provider);
}

void ORVASmsFree(ORVA_SMS* message) {
  fake::Record("SmsFree");
  if (message == nullptr) return;
  // Frees the strings but not the struct, which stays the caller's. There is no Untrack because no
  // function here allocates an ORVA_SMS.
  free(message->provider_name);
  free(message->tpl);
  free(message->sep_char);
  free(message->user);
  free(message->passwd);
  free(message->phone1);
  free(message->phone2);
  // Cleared so that a second call on the same struct frees nulls instead of the old pointers.
  message->provider_name = message->tpl = message->sep_char = nullptr;
  message->user = message->passwd = nullptr;
  message->phone1 = message->phone2 = nullptr;
}

}  // extern "C"
