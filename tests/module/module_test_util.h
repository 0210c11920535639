// Calls the module as the framework does: rows are found by walking
// GetAPITable(), handlers get real request and response objects, and the
// platform underneath is the in-memory fake.
#ifndef ORVA_TESTS_MODULE_MODULE_TEST_UTIL_H_
#define ORVA_TESTS_MODULE_MODULE_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "platform/webapi.h"
#include "tests/fake/fake_platform.h"

extern const char kProviderApi[];
extern const char kConfApi[];
extern const char kSmsApi[];

// Parses JSON text; the test fails on a syntax error.
Json::Value ParseJson(const std::string& text);

struct Answer {
  ORVA::APIResponse::State state;
  int code;
  Json::Value data;

  bool ok() const { return state == ORVA::APIResponse::State::kSuccess; }
};

// Finds the row (api, 1, method) and calls its handler with params.
Answer CallApi(const char* api, const char* method, const Json::Value& params);

// A gateway definition that passes every check, under the given name.
Json::Value GatewayParams(const std::string& name);

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Fails the test unless the lock is released, every record obtained from
  // the library was freed before the lock was released, and nothing is
  // left allocated.
  void TearDown() override;

  fake::Platform& fake() { return fake::Platform::Get(); }
  void AddProvider(const std::string& name, const std::string& url,
                   const std::string& tpl);
  // The messages logged, without their "file:line " prefix.
  std::vector<std::string> Logged() const;
};

#endif  // ORVA_TESTS_MODULE_MODULE_TEST_UTIL_H_
