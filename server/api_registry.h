// The methods of the loaded WebAPI modules, by (api, version, method).
#ifndef ORVA_SERVER_API_REGISTRY_H_
#define ORVA_SERVER_API_REGISTRY_H_

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/webapi_table.h"

namespace orva {

class ApiRegistry {
 public:
  // Adds the rows of a table up to its all-zero row. A row that repeats a
  // known (api, version, method), or that lacks a name or a handler, makes
  // the whole table refused: false, nothing added, *error naming the row.
  bool AddTable(const std::string& module, const ORVA_API_ENTRY* table,
                std::string* error);

  // Opens the module with dlopen and adds the table its GetAPITable
  // returns. False with *error naming the module when it cannot be opened,
  // has no GetAPITable, or its table is refused. A module once opened stays
  // loaded for the life of the process.
  bool LoadModule(const std::string& path, std::string* error);

  // The handler of the row, or null when no loaded module has it.
  ORVA_API_HANDLER Find(const std::string& api, int version,
                        const std::string& method) const;

  size_t size() const { return rows_.size(); }

 private:
  using Key = std::tuple<std::string, int, std::string>;
  struct Row {
    ORVA_API_HANDLER handler;
    std::string module;
  };
  std::map<Key, Row> rows_;
};

// The files named *.so in dir, sorted; empty when there are none or dir
// cannot be read.
std::vector<std::string> ListModules(const std::string& dir);

}  // namespace orva

#endif  // ORVA_SERVER_API_REGISTRY_H_
