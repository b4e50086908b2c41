// The small HTTP client the core uses to reach devices on the network (the
// hotspot gateway of the WiFi accounts): GET requests over one kept
// connection, answered with the status and the whole body.
//
// The core talks to the interface declared here; the platform layer
// implements it (CurlHttpClient.h). Tests use the real implementation
// against a real server.
//
// Threading: an HttpClient may be shared by several threads; each
// HttpConnection belongs to the one thread that opened it. The abort flag of
// a connection may be set from any thread: the request in progress then ends
// at once with a failure.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace zy {

// Where the requests go.
struct HttpEndpoint {
  bool https = false;
  std::string host;
  int port = 80;
  // HTTPS only: the server's certificate is taken whatever its authority,
  // dates or name (the gateway's own certificate).
  bool acceptAnyCertificate = true;
};

struct HttpTimeouts {
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds request{15000};
};

// The largest body taken; a longer answer fails.
inline constexpr std::size_t kMaxHttpBody = 1024 * 1024;

struct [[nodiscard]] HttpResult {
  // Status 200 with a whole body.
  bool ok = false;
  // The status the server answered with; 0 when none came.
  long status = 0;
  // The transport's own error code when the request failed below HTTP; 0
  // otherwise.
  long transportError = 0;
  std::string body;
};

// One connection: the requests of one sequence go over it, one after
// another; a connection that the server closed without answering is opened
// again once for the same request.
class HttpConnection {
 public:
  virtual ~HttpConnection() = default;
  // GET `path` (starting with "/"); no extra headers, no body. Only status
  // 200 succeeds; redirects are not followed. `tracePath` is what the trace
  // lines show instead of the path (secrets masked).
  virtual HttpResult Get(const std::string& path, const std::string& tracePath) = 0;
  // How many connections this one has opened so far (1 while it is kept).
  virtual int ConnectionsOpened() const = 0;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A connection to `endpoint`; nothing is sent yet. `abort`, when given,
  // must outlive the connection: setting it ends the request in progress.
  virtual std::unique_ptr<HttpConnection> Open(const HttpEndpoint& endpoint,
                                               const HttpTimeouts& timeouts,
                                               const std::atomic<bool>* abort) = 0;
};

}  // namespace zy
