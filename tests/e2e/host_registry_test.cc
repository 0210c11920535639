/*
 * Checks how handler tables get into the registry and how rows are found again. Tables are handed
 * over directly through AddTable, or come from shared libraries through LoadModule. A refused
 * table must leave the registry as it was and produce a message naming its source. The last test
 * covers ListModules, which picks the libraries out of a directory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "host_process.h"
#include "server/api_registry.h"

namespace orva {
namespace {

void HandlerA(ORVA::APIRequest*, ORVA::APIResponse*) {}
void HandlerB(ORVA::APIRequest*, ORVA::APIResponse*) {}

// A table is passed without a length, so each one must finish with this row of nulls.
const ORVA_API_ENTRY kEnd = {nullptr, 0, nullptr, nullptr};

TEST(ApiRegistryTest, FindsRowsByApiVersionAndMethod) {
  const ORVA_API_ENTRY table[] = {
      {"A", 1, "get", HandlerA}, {"A", 2, "get", HandlerB}, kEnd};
  ApiRegistry registry;
  std::string error;
  ASSERT_TRUE(registry.AddTable("m1", table, &error)) << error;
  EXPECT_EQ(registry.size(), 2u);
  EXPECT_EQ(registry.Find("A", 1, "get"), &HandlerA);
  EXPECT_EQ(registry.Find("A", 2, "get"), &HandlerB);
  EXPECT_EQ(registry.Find("A", 3, "get"), nullptr);
  EXPECT_EQ(registry.Find("A", 1, "set"), nullptr);
  // Names are compared with case: "a" does not find "A".
  EXPECT_EQ(registry.Find("a", 1, "get"), nullptr);
}

TEST(ApiRegistryTest, RefusesRepeatedAndIncompleteRowsWhole) {
  const ORVA_API_ENTRY first[] = {{"A", 1, "get", HandlerA}, kEnd};
  // The new row B comes before the clash with A. Adding rows while still checking would leave B
  // behind, which the lookup after the loop would reveal.
  const ORVA_API_ENTRY repeats_loaded[] = {
      {"B", 1, "get", HandlerB}, {"A", 1, "get", HandlerB}, kEnd};
  const ORVA_API_ENTRY repeats_itself[] = {
      {"C", 1, "get", HandlerA}, {"C", 1, "get", HandlerB}, kEnd};
  const ORVA_API_ENTRY no_handler[] = {{"D", 1, "get", nullptr}, kEnd};
  const ORVA_API_ENTRY no_method[] = {{"D", 1, nullptr, HandlerA}, kEnd};
  ApiRegistry registry;
  std::string error;
  ASSERT_TRUE(registry.AddTable("first.so", first, &error));

  const struct {
    const ORVA_API_ENTRY* table;
    const char* expected;
  } kCases[] = {
      {repeats_loaded, "A v1 get is already served by first.so"},
      {repeats_itself, "C v1 get appears twice"},
      {no_handler, "incomplete row"},
      {no_method, "incomplete row"},
      {nullptr, "no table"},
  };
  for (const auto& c : kCases) {
    // Cleared so that a message left by the previous case cannot satisfy the checks.
    error.clear();
    EXPECT_FALSE(registry.AddTable("second.so", c.table, &error));
    EXPECT_NE(error.find("second.so"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  EXPECT_EQ(registry.size(), 1u);  // nothing of a refused table was added
  EXPECT_EQ(registry.Find("B", 1, "get"), nullptr);
}

TEST(ApiRegistryTest, LoadsModulesAndNamesTheOnesItCannot) {
  orva_test::TempDir dir;
  std::string not_elf = dir.path() + "/broken.so";
  std::ofstream(not_elf) << "not a library";

  ApiRegistry registry;
  std::string error;
  ASSERT_TRUE(registry.LoadModule(TEST_MODULE, &error)) << error;
  EXPECT_NE(registry.Find("Test.Host", 1, "echo"), nullptr);

  const std::string kRefused[] = {not_elf, dir.path() + "/missing.so",
                                  NO_TABLE_MODULE, DUPLICATE_MODULE};
  for (const std::string& path : kRefused) {
    error.clear();
    EXPECT_FALSE(registry.LoadModule(path, &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

TEST(ListModulesTest, ListsSharedLibrariesSorted) {
  orva_test::TempDir dir;
  // Created out of order to show the sorting. c.so.1 is left out because .so is not at its end.
  for (const char* name : {"b.so", "a.so", "notes.txt", "c.so.1"}) {
    std::ofstream(dir.path() + "/" + name) << "";
  }
  std::vector<std::string> expected = {dir.path() + "/a.so",
                                       dir.path() + "/b.so"};
  EXPECT_EQ(ListModules(dir.path()), expected);
  // A directory that does not exist gives an empty list.
  EXPECT_TRUE(ListModules(dir.path() + "/none").empty());
}

}  // namespace
}  // namespace orva
