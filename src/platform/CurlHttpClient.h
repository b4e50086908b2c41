// The HTTP client of the core (base/HttpClient.h) on libcurl: user agent
// "VoDeru Example/1.0", the proxies of the environment (http_proxy,
// https_proxy, no_proxy), GET only, no redirects, bodies up to 1 MiB.
// A connection keeps one transfer handle, so the requests of a sequence
// share one TCP (or TLS) connection while the server keeps it open.
//
// Trace lines (DebugTrace) say how each request ended; they show the path
// the caller gave for tracing, never the real one.
//
// Threading: the client may be shared by threads; each connection is used
// by one thread at a time. The abort flag is polled every few milliseconds
// while a request waits on the network.
#pragma once

#include <memory>

#include "base/HttpClient.h"

namespace zy {

inline constexpr const char* kHttpUserAgent = "VoDeru Example/1.0";

class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient();
  std::unique_ptr<HttpConnection> Open(const HttpEndpoint& endpoint, const HttpTimeouts& timeouts,
                                       const std::atomic<bool>* abort) override;
};

}  // namespace zy
