// The provider operations of the SMS settings library and the section
// removal of the core library. A provider is the section named by it.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "appliance/last_error.h"
#include "appliance/platform_root.h"
#include "appliance/records.h"
#include "appliance/settings_store.h"
#include "appliance/url_template.h"
#include "platform/orva_libc.h"
#include "platform/orva_sms.h"

namespace orva {
namespace {

// Keeps the provider calls away from the settings section: "orvasms" is refused just like a null
// or empty name, so it can be neither read nor overwritten as a provider.
bool IsProviderName(const char* name) {
  return name != nullptr && name[0] != '\0' && strcmp(name, kConfSection) != 0;
}

std::string ValueOr(const Section& section, const char* key,
                    const std::string& fallback) {
  const std::string* v = section.Find(key);
  return v ? *v : fallback;
}

// Builds a record that owns copies of its strings. Missing text keys become empty strings, while a
// number that is present but malformed fails with EBADMSG.
Status BuildProvider(const Section& section, ORVA_SMS_PROVIDER** out) {
  std::string tpl = ValueOr(section, "tpl", "");
  // Fields a hand-written section may lack follow from the template.
  int https = tpl.compare(0, 5, "https") == 0 ? 1 : 0;
  int port = https ? 443 : 80;
  const std::string* text = section.Find("https");
  if (text != nullptr && !ParseIntField(*text, &https)) {
    return ORVA_ERROR(EBADMSG, "bad https of provider");
  }
  text = section.Find("port");
  if (text != nullptr && !ParseIntField(*text, &port)) {
    return ORVA_ERROR(EBADMSG, "bad port of provider");
  }
  auto* p =
      static_cast<ORVA_SMS_PROVIDER*>(calloc(1, sizeof(ORVA_SMS_PROVIDER)));
  if (p == nullptr) return ORVA_ERROR(ENOMEM, "provider record");
  p->port = port;
  p->https = https;
  p->name = CopyString(section.name);
  p->sep_char = CopyString(ValueOr(section, "sep_char", ""));
  p->url = CopyString(ValueOr(section, "url", ""));
  p->tpl = CopyString(tpl);
  // The record was zeroed, so strings that failed to copy are null here and ORVASmsProviderFree
  // releases the others.
  if (!p->name || !p->sep_char || !p->url || !p->tpl) {
    ORVASmsProviderFree(p);
    return ORVA_ERROR(ENOMEM, "provider record");
  }
  *out = p;
  return Status();
}

// Clearing first means the record replaces the section as a whole: keys outside these five do not
// survive an update. The section's name is left to the caller.
void FillSection(const ORVA_SMS_PROVIDER& provider, Section* section) {
  section->entries.clear();
  section->Set("url", TextOf(provider.url));
  section->Set("tpl", TextOf(provider.tpl));
  section->Set("sep_char", TextOf(provider.sep_char));
  section->Set("port", std::to_string(provider.port));
  section->Set("https", std::to_string(provider.https));
}

// A null old_name adds a provider; otherwise the section old_name is updated, and renamed if
// provider->name differs. With old_name "a" and name "b", "a" must exist and "b" must not. Checks
// and edits work on a copy, so an error leaves the file untouched.
Status SetProvider(const ORVA_SMS_PROVIDER* provider, const char* old_name) {
  if (provider == nullptr || !IsProviderName(provider->name)) {
    return ORVA_ERROR(EINVAL, "bad provider name");
  }
  std::shared_ptr<const SettingsDocument> current;
  ORVA_RETURN_IF_ERROR(LoadSettings(&current));
  SettingsDocument doc = *current;
  const std::string name = provider->name;
  Section* section = nullptr;
  if (old_name == nullptr) {
    if (doc.Find(name) != nullptr) {
      return ORVA_ERROR(EEXIST, "provider name exists");
    }
    section = doc.Add(name);
  } else {
    if (!IsProviderName(old_name) || doc.Find(old_name) == nullptr) {
      return ORVA_ERROR(ENOENT, "no such provider");
    }
    if (name != old_name) {
      // Rename requires a free target name, so the clash has to be ruled out first.
      if (doc.Find(name) != nullptr) {
        return ORVA_ERROR(EEXIST, "provider name exists");
      }
      doc.Rename(old_name, name);
    }
    // Found under the new name, which also covers an update that keeps the name.
    section = doc.Find(name);
  }
  FillSection(*provider, section);
  return StoreSettings(doc);
}

// Puts api_id into both the sample url and the template of a provider. The id is checked before
// the name, so a bad id gives EINVAL even for an unknown provider.
Status ReplaceApiId(const char* name, const char* api_id) {
  if (api_id == nullptr) return ORVA_ERROR(EINVAL, "null api id");
  // The id goes into stored URLs as it is: a "&" or "#" in it would add
  // parameters or cut the query, so only unreserved characters pass.
  if (!IsUnreservedText(api_id)) {
    return ORVA_ERROR(EINVAL, "api id holds URL syntax characters");
  }
  if (!IsProviderName(name)) return ORVA_ERROR(ENOENT, "no such provider");
  std::shared_ptr<const SettingsDocument> current;
  ORVA_RETURN_IF_ERROR(LoadSettings(&current));
  SettingsDocument doc = *current;
  Section* section = doc.Find(name);
  if (section == nullptr) return ORVA_ERROR(ENOENT, "no such provider");
  // The replacements are made in local strings and stored only if both succeed. A url with an
  // api_id parameter beside a template without one gives EINVAL and changes neither.
  std::string url = ValueOr(*section, "url", "");
  std::string tpl = ValueOr(*section, "tpl", "");
  if (!ReplaceApiIdParam(&url, api_id) || !ReplaceApiIdParam(&tpl, api_id)) {
    return ORVA_ERROR(EINVAL, "url or template has no api_id parameter");
  }
  section->Set("url", url);
  section->Set("tpl", tpl);
  return StoreSettings(doc);
}

// 1 when removed, 0 when absent; the file is rewritten only when needed.
Status RemoveSection(const char* path, const char* name, int* removed) {
  *removed = 0;
  if (name == nullptr) return ORVA_ERROR(EINVAL, "null section name");
  std::string mapped;
  ORVA_RETURN_IF_ERROR(MapPath(path, &mapped));
  // LoadSettings does this for its callers, but the path here may be another file, so LoadDocument
  // is used directly and the clean-up is called by hand.
  CleanUpOnce();
  std::shared_ptr<const SettingsDocument> current;
  // Only the settings file is created when missing. For another path ENOENT means there is nothing
  // to remove, which counts as success with *removed left at 0.
  Status status = LoadDocument(mapped, mapped == SettingsFile(), &current);
  if (status.code() == ENOENT) return Status();
  ORVA_RETURN_IF_ERROR(status);
  if (current->Find(name) == nullptr) return Status();
  SettingsDocument doc = *current;
  // Drops every section of that name, yet the result is still 1 when there were two. The name is
  // not filtered, so "orvasms" can go too; ORVASmsConfGet then reads the defaults.
  doc.Remove(name);
  ORVA_RETURN_IF_ERROR(StoreDocument(mapped, doc));
  *removed = 1;
  return Status();
}

}  // namespace
}  // namespace orva

extern "C" {

OLIBCSzList* ORVASmsProviderEnum(void) {
  using namespace orva;
  std::shared_ptr<const SettingsDocument> doc;
  Status status = LoadSettings(&doc);
  if (!status.ok()) {
    ReportError(status);
    return nullptr;
  }
  // These pointers refer to names inside doc, which stays alive until the function returns. For
  // sections orvasms, a, b, a the vector holds a and b.
  std::vector<const std::string*> names;
  for (const auto& section : doc->sections()) {
    // A repeated section is unreachable by name; list each name once.
    if (section.name != kConfSection && doc->Find(section.name) == &section) {
      names.push_back(&section.name);
    }
  }
  size_t slots = names.size();
  // Header and pointer slots share one block. With no providers the caller gets an empty list, so
  // null means failure only.
  auto* list = static_cast<OLIBCSzList*>(
      calloc(1, sizeof(OLIBCSzList) + slots * sizeof(char*)));
  if (list == nullptr) {
    ReportError(ORVA_ERROR(ENOMEM, "provider list"));
    return nullptr;
  }
  list->capacity = static_cast<int>(slots);
  for (const std::string* name : names) {
    char* copy = CopyString(*name);
    if (copy == nullptr) {
      OLIBCSzListFree(list);
      ReportError(ORVA_ERROR(ENOMEM, "provider list"));
      return nullptr;
    }
    // count grows only after a copy succeeded, so freeing the list midway meets no unfilled slot
    // within count.
    list->items[list->count++] = copy;
  }
  return list;
}

ORVA_SMS_PROVIDER* ORVASmsProviderGet(const char* name) {
  using namespace orva;
  if (!IsProviderName(name)) {
    ReportError(ORVA_ERROR(ENOENT, "no such provider"));
    return nullptr;
  }
  std::shared_ptr<const SettingsDocument> doc;
  Status status = LoadSettings(&doc);
  // A failed load skips the lookup and keeps its own status; ENOENT is set only when the file
  // loaded and lacks the name.
  const Section* section = status.ok() ? doc->Find(name) : nullptr;
  if (status.ok() && section == nullptr) {
    status = ORVA_ERROR(ENOENT, "no such provider");
  }
  ORVA_SMS_PROVIDER* provider = nullptr;
  if (status.ok()) status = BuildProvider(*section, &provider);
  if (!status.ok()) ReportError(status);
  return provider;
}

int ORVASmsProviderSet(const ORVA_SMS_PROVIDER* provider,
                       const char* old_name) {
  orva::Status status = orva::SetProvider(provider, old_name);
  return status.ok() ? 0 : orva::ReportError(status);
}

int ORVASmsTemplateReplaceApiId(const char* name, const char* api_id) {
  orva::Status status = orva::ReplaceApiId(name, api_id);
  return status.ok() ? 0 : orva::ReportError(status);
}

// Returns 1 when the section was removed, 0 when the file or section was absent, and otherwise the
// result of ReportError.
int OLIBCFileRemoveSection(const char* path, const char* section) {
  int removed = 0;
  orva::Status status = orva::RemoveSection(path, section, &removed);
  return status.ok() ? removed : orva::ReportError(status);
}

}  // extern "C"
