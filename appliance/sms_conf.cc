// ORVASmsConfGet and ORVASmsConfSet over section "orvasms".
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "appliance/last_error.h"
#include "appliance/platform_root.h"
#include "appliance/records.h"
#include "appliance/secret_box.h"
#include "appliance/settings_store.h"
#include "platform/orva_sms.h"

namespace orva {
namespace {

// Fields that a record may hold as null and the file may lack.
constexpr const char* kPhoneKeys[] = {"phone1_code", "phone1_num",
                                      "phone2_code", "phone2_num"};

// An absent key reads as 0, but a present value that does not parse fails with EBADMSG, so a
// damaged number is not mistaken for a setting of 0.
Status ReadInt(const Section& section, const char* key, int* value) {
  const std::string* text = section.Find(key);
  if (text == nullptr) {
    *value = 0;
    return Status();
  }
  if (!ParseIntField(*text, value)) {
    return ORVA_ERROR(EBADMSG, std::string("bad number in ") + key);
  }
  return Status();
}

// Steps that can return early come before the record is allocated, so those returns have nothing
// to free. out is set only on success.
Status BuildConf(const Section& section, ORVA_SMS_CONF** out) {
  int enabled = 0, interval = 0;
  ORVA_RETURN_IF_ERROR(ReadInt(section, "enabled", &enabled));
  ORVA_RETURN_IF_ERROR(ReadInt(section, "msg_interval", &interval));
  std::string passwd;
  const std::string* stored = section.Find("passwd");
  ORVA_RETURN_IF_ERROR(
      OpenSecret(SettingsKeyFile(), stored ? *stored : "", &passwd));

  // Zeroed memory matters twice: a phone key missing from the section stays null in the record,
  // and ORVASmsConfFree can take a record that is only partly filled.
  auto* conf = static_cast<ORVA_SMS_CONF*>(calloc(1, sizeof(ORVA_SMS_CONF)));
  if (conf == nullptr) return ORVA_ERROR(ENOMEM, "settings record");
  conf->enabled = enabled;
  conf->msg_interval = interval;
  auto text = [&section](const char* key) {
    const std::string* v = section.Find(key);
    return v ? *v : std::string();
  };
  conf->provider_name = CopyString(text("provider_name"));
  conf->user = CopyString(text("user"));
  conf->passwd = CopyString(passwd);
  bool ok = conf->provider_name && conf->user && conf->passwd;
  // The order must match kPhoneKeys, because one index serves both arrays: i = 2 pairs
  // "phone2_code" with conf->phone2_code.
  char** phones[] = {&conf->phone1_code, &conf->phone1_num, &conf->phone2_code,
                     &conf->phone2_num};
  for (int i = 0; i < 4; ++i) {
    const std::string* v = section.Find(kPhoneKeys[i]);
    if (v == nullptr) continue;
    *phones[i] = CopyString(*v);
    ok = ok && *phones[i] != nullptr;
  }
  if (!passwd.empty()) memset(&passwd[0], 0, passwd.size());
  if (!ok) {
    ORVASmsConfFree(conf);
    return ORVA_ERROR(ENOMEM, "settings record");
  }
  *out = conf;
  return Status();
}

// Reads, edits and rewrites the whole file, so the exclusive settings lock must span the call or a
// concurrent store could be lost. Keys of the section that are not set here keep their values.
Status StoreConf(const ORVA_SMS_CONF& conf) {
  std::shared_ptr<const SettingsDocument> current;
  ORVA_RETURN_IF_ERROR(LoadSettings(&current));
  // The loaded document is shared with the parse cache, so the edits go to a private copy. A
  // failure before StoreSettings leaves both the cache and the file as they were.
  SettingsDocument doc = *current;
  Section* section = doc.Find(kConfSection);
  if (section == nullptr) {
    // Keep the settings first in the file, as a new file has them.
    SettingsDocument reordered;
    reordered.Add(kConfSection);
    for (const auto& s : doc.sections()) *reordered.Add(s.name) = s;
    doc = std::move(reordered);
    // Looked up again because the move replaced the sections that doc held.
    section = doc.Find(kConfSection);
  }
  std::string sealed;
  // Sealing comes before the first Set, and its failure ends the call with nothing written.
  ORVA_RETURN_IF_ERROR(
      SealSecret(SettingsKeyFile(), TextOf(conf.passwd), &sealed));
  section->Set("enabled", std::to_string(conf.enabled));
  section->Set("msg_interval", std::to_string(conf.msg_interval));
  section->Set("provider_name", TextOf(conf.provider_name));
  section->Set("user", TextOf(conf.user));
  section->Set("passwd", sealed);
  const char* phones[] = {conf.phone1_code, conf.phone1_num, conf.phone2_code,
                          conf.phone2_num};
  for (int i = 0; i < 4; ++i) section->Set(kPhoneKeys[i], TextOf(phones[i]));
  return StoreSettings(doc);
}

}  // namespace
}  // namespace orva

extern "C" {

ORVA_SMS_CONF* ORVASmsConfGet(void) {
  using namespace orva;
  // section points into this document, so doc has to stay in scope until BuildConf has copied the
  // strings out.
  std::shared_ptr<const SettingsDocument> doc;
  Status status = LoadSettings(&doc);
  if (!status.ok()) {
    ReportError(status);
    return nullptr;
  }
  const Section* section = doc->Find(kConfSection);
  if (section == nullptr) {
    // A file without settings (written by hand) reads as the defaults.
    static const SettingsDocument defaults = DefaultSettings();
    section = defaults.Find(kConfSection);
  }
  // Stays null when BuildConf fails, which makes the final return correct for both outcomes.
  ORVA_SMS_CONF* conf = nullptr;
  status = BuildConf(*section, &conf);
  if (!status.ok()) ReportError(status);
  return conf;
}

int ORVASmsConfSet(const ORVA_SMS_CONF* conf) {
  using namespace orva;
  if (conf == nullptr) return ReportError(ORVA_ERROR(EINVAL, "null record"));
  Status status = StoreConf(*conf);
  return status.ok() ? 0 : ReportError(status);
}

}  // extern "C"
