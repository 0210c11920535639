/*
 * Runs the HTTP server, from socket to JSON reply. A request first meets PreRoute, which checks
 * the Host header, then either demands the bearer token for paths under /webapi or answers from
 * the static files. Requests for the entry path go on to HandleApi, which decodes the call, finds
 * its handler in the registry and sends back the handler's reply. The logger runs last and writes
 * one access line, using the thread-local note filled in along the way. Bind must succeed before
 * Serve, which blocks until Stop.
 */
#include "server/webapi_server.h"

#include <httplib.h>
#include <json/writer.h>
#include <syslog.h>

#include <chrono>

#include "server/api_dispatch.h"
#include "server/request_decoder.h"
#include "server/token.h"

namespace orva {
namespace {

using Clock = std::chrono::steady_clock;

// What the access line of the request being served on this thread says
// beyond the request line; httplib calls the logger on the same thread.
struct AccessNote {
  // Stays false when a request fails before PreRoute runs; the logger then prints "-" for the
  // duration.
  bool started = false;
  Clock::time_point start;
  std::string call = "-";  // "API METHOD" once a row was found
};
thread_local AccessNote access_note;

// The path as logged: printable ASCII only, bounded.
std::string LoggablePath(const std::string& path) {
  std::string out;
  // Spaces are replaced too, which keeps the fields of the access line apart: "/a b" is logged as
  // "/a?b". Non-ASCII bytes fail one of the two bounds whether char is signed or not.
  for (char c : path.substr(0, 200)) {
    out += (c > 0x20 && c < 0x7f) ? c : '?';
  }
  return out;
}

void SendJson(httplib::Response& res, int status, const Json::Value& body) {
  Json::StreamWriterBuilder writer;
  // An empty indentation puts the whole reply on one line.
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(Json::writeString(writer, body), "application/json");
}

void SendReply(httplib::Response& res, const HostReply& reply) {
  SendJson(res, reply.status, reply.body);
}

}  // namespace

// config_ is declared first in the class and so is initialized first; host_check_ and
// static_files_ read from it, not from the moved-from parameter. Keep that declaration order.
WebApiServer::WebApiServer(ServerConfig config, const ApiRegistry* registry)
    : config_(std::move(config)),
      registry_(registry),
      host_check_(config_.host, config_.allowed_hosts),
      static_files_(config_.web_root),
      server_(new httplib::Server) {
  Setup();
}

// Defined here because the header only forward-declares httplib::Server, and unique_ptr needs the
// complete type to delete it.
WebApiServer::~WebApiServer() = default;

void WebApiServer::Setup() {
  const ServerLimits& limits = config_.limits;
  size_t threads = limits.worker_threads;
  // The count is captured by value because httplib calls this factory later, when listening
  // starts, after the local reference is gone. The server takes ownership of the returned pool.
  server_->new_task_queue = [threads] {
    return new httplib::ThreadPool(threads);
  };
  server_->set_payload_max_length(limits.max_body_bytes);
  server_->set_read_timeout(limits.read_timeout_sec, 0);
  server_->set_write_timeout(limits.write_timeout_sec, 0);
  server_->set_keep_alive_timeout(limits.keep_alive_timeout_sec);
  server_->set_default_headers({{"X-Content-Type-Options", "nosniff"}});

  // Returning Handled ends the request with what PreRoute put in the response; Unhandled lets
  // httplib look for a route.
  server_->set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) {
        return PreRoute(req, res) ? httplib::Server::HandlerResponse::Handled
                                  : httplib::Server::HandlerResponse::Unhandled;
      });
  auto api = [this](const httplib::Request& req, httplib::Response& res) {
    HandleApi(req, res);
  };
  server_->Get(kApiEntryPath, api);
  server_->Post(kApiEntryPath, api);

  // Every other failure (404, 413, ...) gets the JSON error body too.
  server_->set_error_handler(
      [](const httplib::Request&, httplib::Response& res) {
        // Replies from SendReply also pass through here when their status is an error; the check
        // keeps their bodies.
        if (res.body.empty()) SendJson(res, res.status, ErrorBody(res.status));
      });
  server_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        syslog(LOG_ERR, "request failed with an exception");
        SendReply(res, HostError(500));
      });
  server_->set_logger(
      [](const httplib::Request& req, const httplib::Response& res) {
        std::string duration = "-";
        if (access_note.started) {
          auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            Clock::now() - access_note.start)
                            .count();
          // Whole milliseconds and one truncated decimal: 12345 microseconds give "12.3ms".
          duration = std::to_string(micros / 1000) + "." +
                     std::to_string(micros / 100 % 10) + "ms";
        }
        syslog(LOG_INFO, "access %s %s %s %d %s", req.method.c_str(),
               LoggablePath(req.path).c_str(), access_note.call.c_str(),
               res.status, duration.c_str());
        // Pool threads serve many requests, so the note is cleared lest a later request that never
        // reaches PreRoute log this one's call and time.
        access_note = AccessNote();
      });
}

bool WebApiServer::PreRoute(const httplib::Request& req,
                            httplib::Response& res) {
  access_note = AccessNote();
  access_note.started = true;
  access_note.start = Clock::now();

  // Exactly one Host header is required, since with several it would be unclear which one was
  // checked.
  if (req.get_header_value_count("Host") != 1 ||
      !host_check_.Allowed(req.get_header_value("Host"))) {
    res.set_header("Connection", "close");
    SendReply(res, HostError(403));
    return true;
  }
  // Matches "/webapi" and anything below it, but not "/webapix", which is treated as a static file
  // path.
  bool api_path = req.path == "/webapi" || req.path.rfind("/webapi/", 0) == 0;
  if (api_path) {
    // The token is taken from the header only: a token in a URL ends up in
    // histories and logs.
    if (req.get_header_value_count("Authorization") != 1 ||
        !BearerMatches(req.get_header_value("Authorization"), config_.token)) {
      res.set_header("Connection", "close");
      res.set_header("WWW-Authenticate", "Bearer");
      SendReply(res, HostError(401));
      return true;
    }
    return false;  // on to the entry, or 404
  }
  // Other methods fall through to httplib, which has no route for them outside the entry path, so
  // they end in the error handler.
  if (req.method != "GET" && req.method != "HEAD") return false;
  StaticFile file;
  if (!static_files_.Lookup(req.path, &file)) {
    SendReply(res, HostError(404));
    return true;
  }
  res.status = 200;
  res.set_content(std::move(file.body), file.content_type.c_str());
  return true;
}

void WebApiServer::HandleApi(const httplib::Request& req,
                             httplib::Response& res) {
  ApiCall call;
  DecodeStatus status;
  if (req.method == "POST") {
    // The media type decides where the call is read from. For JSON only the body counts and query
    // fields are ignored. For a form, httplib adds the body's fields to those of the query in
    // req.params, so a field present in both counts as given twice. An empty POST without a type
    // is read from its query alone.
    std::string media = MediaType(req.get_header_value("Content-Type"));
    if (media == "application/json") {
      status = DecodeJsonBody(req.body, &call);
    } else if (media == "application/x-www-form-urlencoded" ||
               (media.empty() && req.body.empty())) {
      status = DecodeFields(req.params, &call);
    } else {
      status = DecodeStatus::Error("unsupported content type");
    }
  } else {
    status = DecodeFields(req.params, &call);
  }
  if (!status.ok) {
    // The client gets a plain 400; the reason goes to the log only.
    syslog(LOG_WARNING, "bad request: %s", status.reason.c_str());
    SendReply(res, HostError(400));
    return;
  }
  ORVA_API_HANDLER handler =
      registry_->Find(call.api, call.version, call.method);
  if (handler == nullptr) {
    SendReply(res, HostError(404));
    return;
  }
  // Set only after the lookup succeeds, so names that match no registered call do not reach the
  // access line.
  access_note.call = call.api + " " + call.method;
  SendReply(res, CallHandler(handler, std::move(call.params)));
}

int WebApiServer::Bind() {
  // config_.port stays 0 in this case, so the return value is the only place the caller learns the
  // chosen port.
  if (config_.port == 0) return server_->bind_to_any_port(config_.host);
  return server_->bind_to_port(config_.host, config_.port) ? config_.port : -1;
}

void WebApiServer::Serve() { server_->listen_after_bind(); }

void WebApiServer::Stop() { server_->stop(); }

}  // namespace orva
