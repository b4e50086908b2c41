/*
 * Gives the core's HttpClient interface a libcurl backend. Each CurlConnection owns one easy
 * handle, which it drives through its own multi handle. Get builds the URL from the endpoint and
 * runs one transfer into a capped Body. It retries once when a kept connection was dropped without
 * any answer, then turns the outcome into an HttpResult and a trace line. The first CurlHttpClient
 * triggers the process-wide libcurl init. The abort flag is checked between short polls, so a
 * waiting request ends soon after it is set.
 */
#include "platform/CurlHttpClient.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

#include "base/DebugTrace.h"

namespace zy {

namespace {

// curl_global_init runs once per process however many clients are built; call_once makes any
// concurrent constructor wait until the first call has finished.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// tooLong records that Collect stopped the transfer, so that Get can tell a body over the cap
// apart from other write failures.
struct Body {
  std::string text;
  bool tooLong = false;
};

// A chunk that would push the total past kMaxHttpBody is refused whole, so the body never holds
// part of a chunk; returning less than size*count makes libcurl end the transfer with a write
// error.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t n = size * count;
  if (body->text.size() + n > kMaxHttpBody) {
    body->tooLong = true;
    return 0;  // ends the transfer
  }
  body->text.append(data, n);
  return n;
}

class CurlConnection : public HttpConnection {
 public:
  // When either handle cannot be made the constructor stops early, and every Get then reports
  // CURLE_FAILED_INIT; the options below are set once and reused by each request on this handle.
  CurlConnection(const HttpEndpoint& endpoint, const HttpTimeouts& timeouts,
                 const std::atomic<bool>* abort)
      : endpoint_(endpoint), timeouts_(timeouts), abort_(abort) {
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!easy_ || !multi_) return;
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, kHttpUserAgent);
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    // Without signals libcurl times out by other means, which a multi-threaded process needs.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(timeouts_.connect.count()));
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.request.count()));
    // Makes libcurl refuse a body whose announced size is over the cap; Collect still enforces the
    // cap on bodies sent without a length.
    curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxHttpBody));
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Collect);
    // Only the gateway's own protocols.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Certificate checks are dropped only when both flags are set; a plain http endpoint ignores
    // acceptAnyCertificate.
    if (endpoint_.https && endpoint_.acceptAnyCertificate) {
      curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 0L);
    }
  }

  ~CurlConnection() override {
    if (multi_) curl_multi_cleanup(multi_);
    if (easy_) curl_easy_cleanup(easy_);
  }

  HttpResult Get(const std::string& path, const std::string& tracePath) override {
    HttpResult result;
    if (!easy_ || !multi_) {
      result.transportError = CURLE_FAILED_INIT;
      return result;
    }
    const std::string url = BaseUrl() + path;
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    Body body;
    CURLcode code = Perform(body);
    // A kept connection that the server closed without answering: once
    // more on a fresh one.
    if (code == CURLE_GOT_NOTHING || ((code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR) &&
                                      body.text.empty() && ResponseCode() == 0)) {
      if (!Aborted()) {
        body = Body{};
        code = Perform(body);
      }
    }
    // Read even on failure: it stays 0 when no status line arrived.
    result.status = ResponseCode();
    if (code != CURLE_OK) {
      // Collect's refusal surfaces from libcurl as a write error; tooLong turns it into
      // CURLE_FILESIZE_EXCEEDED for the caller.
      result.transportError = body.tooLong ? CURLE_FILESIZE_EXCEEDED : code;
      char line[256];
      std::snprintf(line, sizeof line, "VoDeru: error %d (%s) in the request for %s",
                    static_cast<int>(result.transportError),
                    curl_easy_strerror(static_cast<CURLcode>(result.transportError)),
                    tracePath.c_str());
      DebugTrace(line);
      return result;
    }
    // Any other status, such as 204 or a 3xx (redirects are not followed), leaves ok false and the
    // body empty.
    if (result.status != 200) {
      char line[64];
      std::snprintf(line, sizeof line, "VoDeru: Error. Status code %ld returned.", result.status);
      DebugTrace(line);
      return result;
    }
    DebugTrace("VoDeru: the resource was successfully retrieved: " + tracePath);
    result.ok = true;
    result.body = std::move(body.text);
    return result;
  }

  int ConnectionsOpened() const override { return connects_; }

 private:
  // A null flag pointer means the request can never be aborted.
  bool Aborted() const { return abort_ && abort_->load(); }

  std::string BaseUrl() const {
    std::string host = endpoint_.host;
    // A numeric IPv6 address goes in brackets.
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    return std::string(endpoint_.https ? "https://" : "http://") + host + ":" +
           std::to_string(endpoint_.port);
  }

  long ResponseCode() const {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

  // One transfer through the multi handle, which keeps the connection
  // between transfers and lets the abort flag end a wait at once.
  CURLcode Perform(Body& body) {
    // A flag already set costs no network work at all.
    if (Aborted()) return CURLE_ABORTED_BY_CALLBACK;
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body);
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    bool finished = false;
    // Each pass lets libcurl progress, drains its finished messages, checks the abort flag, then
    // waits at most 20 ms, so an abort is seen within about that time.
    while (!finished) {
      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
          code = msg->data.result;
          finished = true;
        }
      }
      if (finished) break;
      if (Aborted()) {
        code = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      curl_multi_poll(multi_, nullptr, 0, 20, nullptr);
    }
    // The handle is removed on every exit, so the next Perform can add it again; the connection
    // itself stays cached for reuse.
    curl_multi_remove_handle(multi_, easy_);
    long connects = 0;
    // The count of new connections this transfer made (0 when a kept one was reused) adds to the
    // total that ConnectionsOpened reports.
    if (curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK) {
      connects_ += static_cast<int>(connects);
    }
    return code;
  }

  HttpEndpoint endpoint_;
  HttpTimeouts timeouts_;
  const std::atomic<bool>* abort_;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  int connects_ = 0;
};

}  // namespace

// Only ensures libcurl is initialised; each Open builds an independent connection.
CurlHttpClient::CurlHttpClient() { GlobalInit(); }

std::unique_ptr<HttpConnection> CurlHttpClient::Open(const HttpEndpoint& endpoint,
                                                     const HttpTimeouts& timeouts,
                                                     const std::atomic<bool>* abort) {
  // A failed handle setup is not reported here; it shows up as CURLE_FAILED_INIT from the first
  // Get.
  return std::make_unique<CurlConnection>(endpoint, timeouts, abort);
}

}  // namespace zy
