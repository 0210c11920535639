// Text operations on gateway URLs and templates.
#ifndef ORVA_APPLIANCE_URL_TEMPLATE_H_
#define ORVA_APPLIANCE_URL_TEMPLATE_H_

#include <string>

namespace orva {

// Percent-encodes every byte except RFC 3986's unreserved characters
// (A-Z a-z 0-9 - . _ ~), as %HH with upper-case hex.
std::string PercentEncode(const std::string& raw);

// True when value holds only unreserved characters, so that it can stand
// as a query value without changing the URL's structure.
bool IsUnreservedText(const std::string& value);

// Replaces the value of the first "api_id=" query parameter of url (one
// that follows "?" or "&"), up to the next "&" or the end, with api_id.
// False, with url unchanged, when there is no such parameter.
bool ReplaceApiIdParam(std::string* url, const std::string& api_id);

struct TemplateValues {
  std::string user, passwd, phone, text;
};

// The request URL for one message: tpl with "@@USER@@", "@@PASS@@",
// "@@PHONE@@" and "@@TEXT@@" replaced by the percent-encoded values.
std::string ExpandTemplate(const std::string& tpl, const TemplateValues& v);

// True when url holds no space, control byte or DEL: a URL that still has
// one after expansion is malformed and is not sent.
bool IsSendableUrl(const std::string& url);

}  // namespace orva

#endif  // ORVA_APPLIANCE_URL_TEMPLATE_H_
