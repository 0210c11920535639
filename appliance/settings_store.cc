/*
 * Serves settings files as shared, read-only parsed documents and writes changed ones back. A load
 * stats the path first and hands out the cached document if the file still matches; otherwise it
 * reads, parses and caches the text. A store replaces the file and drops the cache entry, so the
 * two meet only through the disk. Documents handed out are const and shared with the cache, so a
 * caller edits a copy and stores that.
 */
#include "appliance/settings_store.h"

#include <errno.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "appliance/atomic_file.h"
#include "appliance/platform_root.h"

#ifndef ORVA_RESERVED_API_ID
#error "ORVA_RESERVED_API_ID must be defined by the build"
#endif

namespace orva {
namespace {

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  long mtime_sec = 0;
  long mtime_nsec = 0;

  static Identity Of(const struct stat& st) {
    return Identity{st.st_dev, st.st_ino, st.st_size,
                    static_cast<long>(st.st_mtim.tv_sec),
                    static_cast<long>(st.st_mtim.tv_nsec)};
  }
  // Each field has to match: a file rewritten in place at the same size, with only mtime_nsec
  // moved from 100 to 200, is a cache miss.
  bool operator==(const Identity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size &&
           mtime_sec == o.mtime_sec && mtime_nsec == o.mtime_nsec;
  }
};

struct CacheEntry {
  Identity identity;
  std::shared_ptr<const SettingsDocument> doc;
};

class ParseCache {
 public:
  // Returns null both for an unknown path and for a changed file. The shared pointer keeps a
  // document usable by its holder after Put or Drop removes the entry.
  std::shared_ptr<const SettingsDocument> Get(const std::string& path,
                                              const Identity& id) {
    std::lock_guard<std::mutex> hold(mu_);
    auto it = entries_.find(path);
    if (it == entries_.end() || !(it->second.identity == id)) return nullptr;
    return it->second.doc;
  }
  void Put(const std::string& path, const Identity& id,
           std::shared_ptr<const SettingsDocument> doc) {
    std::lock_guard<std::mutex> hold(mu_);
    entries_[path] = CacheEntry{id, std::move(doc)};
  }
  void Drop(const std::string& path) {
    std::lock_guard<std::mutex> hold(mu_);
    entries_.erase(path);
  }

 private:
  std::mutex mu_;
  std::map<std::string, CacheEntry> entries_;
};

// Allocated once and not destroyed, so a load that runs during process exit still finds a live
// cache.
ParseCache& Cache() {
  static ParseCache* cache = new ParseCache;
  return *cache;
}

constexpr char kClickatellBase[] = "https://api.clickatell.com/http/sendmsg";

}  // namespace

SettingsDocument DefaultSettings() {
  const std::string id = ORVA_RESERVED_API_ID;
  SettingsDocument doc;
  Section* conf = doc.Add(kConfSection);
  conf->Set("enabled", "0");
  conf->Set("msg_interval", "0");
  conf->Set("provider_name", kBuiltInProvider);
  conf->Set("user", "");
  conf->Set("passwd", "");
  conf->Set("phone1_code", "");
  conf->Set("phone1_num", "");
  conf->Set("phone2_code", "");
  conf->Set("phone2_num", "");
  // conf is not used after this point: the second Add can move the sections in their vector and
  // leave the earlier pointer dangling.
  Section* clickatell = doc.Add(kBuiltInProvider);
  clickatell->Set("url", std::string(kClickatellBase) +
                             "?user=demo&password=secret&api_id=" + id +
                             "&to=886912345678&text=Hello");
  clickatell->Set("tpl", std::string(kClickatellBase) +
                             "?user=@@USER@@&password=@@PASS@@&api_id=" + id +
                             "&to=@@PHONE@@&text=@@TEXT@@");
  clickatell->Set("sep_char", ",");
  clickatell->Set("port", "443");
  clickatell->Set("https", "1");
  return doc;
}

Status LoadDocument(const std::string& path, bool create_defaults,
                    std::shared_ptr<const SettingsDocument>* doc) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (auto cached = Cache().Get(path, Identity::Of(st))) {
      *doc = std::move(cached);
      return Status();
    }
  } else if (errno == ENOENT && create_defaults) {
    // The flag is not consulted, since the file at path is read back below in either case.
    bool created = false;
    ORVA_RETURN_IF_ERROR(CreateFileExclusive(
        path, DefaultSettings().Serialize(), 0600, &created));
  } else if (errno != ENOENT) {
    return ORVA_ERROR(errno, "stat settings file");
  }

  std::string text;
  // This read also supplies the identity to cache. After the create branch st holds nothing from
  // stat, and after a cache miss the file may have changed since.
  ORVA_RETURN_IF_ERROR(ReadWholeFile(path, &text, &st));
  auto parsed = std::make_shared<SettingsDocument>();
  ORVA_RETURN_IF_ERROR(SettingsDocument::Parse(text, parsed.get()));
  Cache().Put(path, Identity::Of(st), parsed);
  *doc = std::move(parsed);
  return Status();
}

Status StoreDocument(const std::string& path, const SettingsDocument& doc) {
  Status status = ReplaceFile(path, doc.Serialize(), 0600);
  // The next load parses what is on disk, whatever the outcome was.
  Cache().Drop(path);
  return status;
}

Status LoadSettings(std::shared_ptr<const SettingsDocument>* doc) {
  CleanUpOnce();
  return LoadDocument(SettingsFile(), true, doc);
}

Status StoreSettings(const SettingsDocument& doc) {
  CleanUpOnce();
  return StoreDocument(SettingsFile(), doc);
}

}  // namespace orva
