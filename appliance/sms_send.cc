// ORVASmsSendMessageWithoutBlock and OrvaSmsSenderShutdown over the
// default sender.
#include <errno.h>
#include <string.h>

#include "appliance/appliance.h"
#include "appliance/last_error.h"
#include "appliance/records.h"
#include "appliance/sms_sender.h"
#include "platform/orva_sms.h"

namespace orva {
namespace {

// Turns the caller's records into messages the sender can own. The arguments and the body are
// checked once, then each record in turn; a bad record can leave earlier copies in out, so use out
// only on success.
Status CopyMessages(const char* kind, const char* text,
                    const ORVA_SMS* messages, int count, int flags,
                    std::vector<OutgoingSms>* out) {
  if (kind == nullptr || messages == nullptr || count <= 0 || flags != 0) {
    return ORVA_ERROR(EINVAL, "bad arguments");
  }
  std::string body;
  // The test message brings its own body, so text is ignored for this kind and may be null.
  if (strcmp(kind, "TestMail") == 0) {
    body = TestMessageText();
  } else if (text != nullptr && text[0] != '\0') {
    body = text;
  } else {
    return ORVA_ERROR(EINVAL, "no text for this kind of message");
  }
  for (int i = 0; i < count; ++i) {
    const ORVA_SMS& m = messages[i];
    if (m.tpl == nullptr || m.tpl[0] == '\0') {
      return ORVA_ERROR(EINVAL, "message without template");
    }
    OutgoingSms copy;
    copy.provider = TextOf(m.provider_name);
    copy.tpl = m.tpl;
    copy.user = TextOf(m.user);
    copy.passwd = TextOf(m.passwd);
    // Null and empty numbers are skipped: phone1 "" with phone2 "5551234" gives one destination.
    for (const char* phone : {m.phone1, m.phone2}) {
      if (phone != nullptr && phone[0] != '\0') {
        copy.destinations.push_back(phone);
      }
    }
    copy.text = body;
    out->push_back(std::move(copy));
  }
  return Status();
}

}  // namespace
}  // namespace orva

extern "C" {

// Returns once the messages are queued, so 0 does not mean delivered; later failures appear only
// in the log. The caller may free its records as soon as this returns.
int ORVASmsSendMessageWithoutBlock(const char* kind, const char* text,
                                   const ORVA_SMS* messages, int count,
                                   int flags) {
  std::vector<orva::OutgoingSms> copies;
  orva::Status status =
      orva::CopyMessages(kind, text, messages, count, flags, &copies);
  if (status.ok()) status = orva::DefaultSender().Submit(std::move(copies));
  return status.ok() ? 0 : orva::ReportError(status);
}

int OrvaSmsSenderShutdown(int timeout_ms) {
  // False means that messages were still queued or in flight at the deadline.
  if (orva::DefaultSender().Shutdown(timeout_ms)) return 0;
  return orva::ReportError(ORVA_ERROR(ETIMEDOUT, "messages dropped"));
}

}  // extern "C"
