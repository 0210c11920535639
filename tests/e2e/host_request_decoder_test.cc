/*
 * Checks how a request becomes an ApiCall. Query and form fields arrive as text and go through
 * DecodeFields, which gives each parameter the JSON type that FieldValue finds in it. JSON bodies
 * go through DecodeJsonBody, which keeps the types they were sent with. Both paths must refuse
 * repeated names, versions that are not whole numbers and nesting beyond kMaxJsonDepth.
 */
#include <gtest/gtest.h>
#include <json/writer.h>

#include "server/request_decoder.h"

namespace orva {
namespace {

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

// Nested(2) gives "[[]]": the depth is the number of arrays inside one another.
std::string Nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(FieldValueTest, TakesJsonWhenItParsesElseText) {
  // The right column is the value written back as JSON, so a field kept as text appears in quotes:
  // 60 stays 60, while clickatell becomes "clickatell". Text that is only nearly JSON, such as
  // 0612 or +33612, must stay text, or a phone number would lose its leading zero or plus sign.
  // 1e+2 is valid JSON and comes back as the floating-point value 100.0.
  const struct {
    const char* text;
    const char* json;
  } kCases[] = {
      {"60", "60"},
      {"\"60\"", "\"60\""},
      {"clickatell", "\"clickatell\""},
      {"true", "true"},
      {"null", "null"},
      {"", "\"\""},
      {"-1", "-1"},
      {"1.5", "1.5"},
      {"[{\"prefix\":\"+\",\"code\":\"33\"}]",
       "[{\"code\":\"33\",\"prefix\":\"+\"}]"},
      {"{\"a\":1,\"a\":2}", "\"{\\\"a\\\":1,\\\"a\\\":2}\""},  // repeated key
      {"60 apples", "\"60 apples\""},                          // trailing text
      {"'x'", "\"'x'\""},
      {"+33612", "\"+33612\""},  // JsonCpp alone would take these as numbers
      {"0612", "\"0612\""},
      {"[007]", "\"[007]\""},
      {"1.", "\"1.\""},
      {"/*c*/1", "\"/*c*/1\""},
      {"1e+2", "100.0"},
      {"-0", "0"},
      {"[\"a/+\\\"b\"]", "[\"a/+\\\"b\"]"},
      {"@@USER@@", "\"@@USER@@\""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Compact(FieldValue(c.text)), c.json) << "field: " << c.text;
  }
}

TEST(DecodeFieldsTest, SplitsSelectorFromParameters) {
  ApiCall call;
  DecodeStatus status = DecodeFields({{"api", "A.B"},
                                      {"version", "1"},
                                      {"method", "get"},
                                      {"msg_interval", "60"},
                                      {"provider_id", "clickatell"}},
                                     &call);
  ASSERT_TRUE(status.ok) << status.reason;
  EXPECT_EQ(call.api, "A.B");
  EXPECT_EQ(call.version, 1);
  EXPECT_EQ(call.method, "get");
  EXPECT_EQ(Compact(call.params),
            "{\"msg_interval\":60,\"provider_id\":\"clickatell\"}");
}

// The API and method are names, so "7", "null" and "true" must not turn into a number, a null or a
// boolean. Only a JSON string is unwrapped: "A" sent with its quotes gives A.
TEST(DecodeFieldsTest, NamesAreTakenAsText) {
  ApiCall call;
  ASSERT_TRUE(
      DecodeFields({{"api", "7"}, {"version", "1"}, {"method", "null"}}, &call)
          .ok);
  EXPECT_EQ(call.api, "7");
  EXPECT_EQ(call.method, "null");
  ASSERT_TRUE(
      DecodeFields({{"api", "\"A\""}, {"version", "1"}, {"method", "true"}},
                   &call)
          .ok);
  EXPECT_EQ(call.api, "A");
  EXPECT_EQ(call.method, "true");
}

TEST(DecodeFieldsTest, RefusesMalformedFields) {
  // A valid call to start from. Each case below takes out one field and, unless remove is set,
  // puts the bad value in its place, so nothing else can cause the refusal.
  const std::multimap<std::string, std::string> base = {
      {"api", "A"}, {"version", "1"}, {"method", "m"}};
  const struct {
    const char* what;
    const char* name;
    std::string value;
    bool remove;  // leave the field out
  } kCases[] = {
      {"no api", "api", "", true},
      {"no method", "method", "", true},
      {"no version", "version", "", true},
      {"fractional version", "version", "1.5", false},
      {"text version", "version", "one", false},
      {"quoted version", "version", "\"1\"", false},
      {"empty method", "method", "", false},
      {"deep parameter", "x", Nested(kMaxJsonDepth + 1), false},
  };
  for (const auto& c : kCases) {
    auto fields = base;
    fields.erase(c.name);
    if (!c.remove) fields.emplace(c.name, c.value);
    ApiCall call;
    EXPECT_FALSE(DecodeFields(fields, &call).ok) << c.what;
  }
  // A multimap holds both "user" entries, so the decoder sees the repetition and must refuse it
  // instead of picking one.
  auto twice = base;
  twice.emplace("user", "a");
  twice.emplace("user", "b");
  ApiCall call;
  EXPECT_FALSE(DecodeFields(twice, &call).ok) << "repeated field";
}

TEST(DecodeJsonBodyTest, KeepsParameterTypes) {
  ApiCall call;
  DecodeStatus status = DecodeJsonBody(
      R"({"api":"A","version":1,"method":"set","params":{"msg_interval":"60","enable_sms":true}})",
      &call);
  ASSERT_TRUE(status.ok) << status.reason;
  EXPECT_EQ(call.api, "A");
  EXPECT_EQ(call.method, "set");
  EXPECT_EQ(Compact(call.params),
            "{\"enable_sms\":true,\"msg_interval\":\"60\"}");

  // 1.0 is accepted because its value is whole, unlike 1.5 in the refused bodies.
  ASSERT_TRUE(
      DecodeJsonBody(R"({"api":"A","version":1.0,"method":"m"})", &call).ok);
  // The same ApiCall still held the parameters of the first body, so a body without "params" must
  // reset them to an empty object.
  EXPECT_EQ(Compact(call.params), "{}");
  ASSERT_TRUE(
      DecodeJsonBody(R"({"api":"A","version":2,"method":"m","params":null})",
                     &call)
          .ok);
  EXPECT_EQ(call.version, 2);
}

TEST(DecodeJsonBodyTest, RefusesMalformedBodies) {
  // Types are strict here: "1" in quotes is no version, although a form field carries its version
  // as text. "params" may be absent or null but not an array or a string.
  const std::string kCases[] = {
      "",
      "not json",
      "[1]",
      R"({"api":"A","version":1,"method":"m"} trailing)",
      R"({"version":1,"method":"m"})",
      R"({"api":"A","version":"1","method":"m"})",
      R"({"api":"A","version":1.5,"method":"m"})",
      R"({"api":"A","version":true,"method":"m"})",
      R"({"api":"A","version":1})",
      R"({"api":"A","version":1,"method":"m","params":[1]})",
      R"({"api":"A","version":1,"method":"m","params":"x"})",
      R"({"api":"A","api":"B","version":1,"method":"m"})",
      R"({"api":"A","version":1,"method":"m",/*c*/"params":{}})",
  };
  for (const std::string& body : kCases) {
    ApiCall call;
    EXPECT_FALSE(DecodeJsonBody(body, &call).ok) << "body: " << body;
  }
}

TEST(DecodeJsonBodyTest, NestingLimitCountsTheEnvelope) {
  // body(n) is n + 2 levels deep. kMaxJsonDepth - 2 therefore lands exactly on the limit and
  // passes, and one more level is refused.
  auto body = [](int param_depth) {
    return R"({"api":"A","version":1,"method":"m","params":{"x":)" +
           Nested(param_depth) + "}}";
  };
  ApiCall call;
  // The envelope and "params" are two levels of their own.
  EXPECT_TRUE(DecodeJsonBody(body(kMaxJsonDepth - 2), &call).ok);
  EXPECT_FALSE(DecodeJsonBody(body(kMaxJsonDepth - 1), &call).ok);
  EXPECT_FALSE(DecodeJsonBody(body(5000), &call).ok);  // beyond parser limit
}

TEST(MediaTypeTest, DropsParametersAndCase) {
  EXPECT_EQ(MediaType("Application/JSON; charset=utf-8"), "application/json");
  EXPECT_EQ(MediaType(" application/x-www-form-urlencoded "),
            "application/x-www-form-urlencoded");
  EXPECT_EQ(MediaType(""), "");
}

}  // namespace
}  // namespace orva
