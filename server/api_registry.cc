/*
 * Loads modules and keeps one map from (api, version, method) to handler, which Find searches.
 * LoadModule opens a library and passes its table to AddTable, which checks all rows in a separate
 * map before it touches the shared one, so a refused table leaves earlier modules as they were.
 * The map has no lock of its own, so loading must be over before other threads call Find.
 */
#include "server/api_registry.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>

namespace orva {
namespace {

// All four members must be unset. A row that lacks just a name or a handler is reported as
// incomplete instead of quietly ending the table.
bool IsEndRow(const ORVA_API_ENTRY& row) {
  return row.api == nullptr && row.version == 0 && row.method == nullptr &&
         row.handler == nullptr;
}

std::string RowName(const ORVA_API_ENTRY& row) {
  return std::string(row.api != nullptr ? row.api : "(null)") + " v" +
         std::to_string(row.version) + " " +
         (row.method != nullptr ? row.method : "(null)");
}

}  // namespace

bool ApiRegistry::AddTable(const std::string& module,
                           const ORVA_API_ENTRY* table, std::string* error) {
  if (table == nullptr) {
    *error = "module " + module + ": GetAPITable returned no table";
    return false;
  }
  std::map<Key, Row> added;
  for (const ORVA_API_ENTRY* row = table; !IsEndRow(*row); ++row) {
    if (row->api == nullptr || row->method == nullptr ||
        row->handler == nullptr) {
      *error = "module " + module + ": incomplete row " + RowName(*row);
      return false;
    }
    Key key(row->api, row->version, row->method);
    auto known = rows_.find(key);
    if (known != rows_.end()) {
      *error = "module " + module + ": " + RowName(*row) +
               " is already served by " + known->second.module;
      return false;
    }
    if (!added.emplace(key, Row{row->handler, module}).second) {
      *error = "module " + module + ": " + RowName(*row) +
               " appears twice in its table";
      return false;
    }
  }
  rows_.insert(added.begin(), added.end());
  return true;
}

bool ApiRegistry::LoadModule(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    *error = "cannot load module " + path + ": " + (why ? why : "unknown");
    return false;
  }
  dlerror();
  void* symbol = dlsym(handle, "GetAPITable");
  if (symbol == nullptr) {
    *error = "module " + path + " has no GetAPITable";
    return false;
  }
  auto get_table = reinterpret_cast<ORVA_GET_API_TABLE>(symbol);
  // The handle is not closed, because rows_ keeps handler pointers into the library's code.
  return AddTable(path, get_table(), error);
}

ORVA_API_HANDLER ApiRegistry::Find(const std::string& api, int version,
                                   const std::string& method) const {
  auto it = rows_.find(Key(api, version, method));
  return it != rows_.end() ? it->second.handler : nullptr;
}

std::vector<std::string> ListModules(const std::string& dir) {
  std::vector<std::string> modules;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return modules;
  while (struct dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    // The length test leaves out a file named just ".so"; "a.so" passes, "a.so.1" does not.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) {
      modules.push_back(dir + "/" + name);
    }
  }
  closedir(d);
  // readdir gives no fixed order. Sorting keeps the load order stable, and with it which of two
  // clashing modules is refused.
  std::sort(modules.begin(), modules.end());
  return modules;
}

}  // namespace orva
