#include "app/windows/update_check/https.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace update_check {

namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A transfer that stays under this speed for the request's stall window ends.
constexpr long kSlowestBytesPerSecond = 1024;

struct Transfer {
  const HttpsRequest* request = nullptr;
  CURL* curl = nullptr;
  HttpsResponse response;
  std::uint64_t received = 0;
  bool reserved = false;
  bool overran = false;  // more bytes than the room set aside: refused
};

// Sets the body's room aside once, before its first byte: the announced
// length when it fits under the cap, else the cap itself (pages never
// written cost no memory). The body then never grows by copying itself into
// a larger buffer, so a transfer holds at most the cap.
void reserve_body(Transfer& t, std::optional<std::uint64_t> total) {
  t.reserved = true;
  const std::uint64_t cap = t.request->max_bytes;
  t.response.body.reserve(static_cast<std::size_t>(total && *total <= cap ? *total : cap));
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  const std::uint64_t cap = t->request->max_bytes;
  const std::uint64_t room = cap - t->received;
  std::optional<std::uint64_t> total;
  curl_off_t length = -1;
  if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    total = static_cast<std::uint64_t>(length);
  if (total && *total > cap) {
    t->response.over_cap = true;
    return 0;
  }
  if (!t->reserved) reserve_body(*t, total);
  std::string& body = t->response.body;
  if (std::min<std::uint64_t>(n, room) > body.capacity() - body.size()) {
    t->overran = true;
    return 0;
  }
  if (n > room) {
    t->response.body.append(data, static_cast<std::size_t>(room));
    t->received = cap;
    t->response.over_cap = true;
    return 0;  // stops the transfer
  }
  t->response.body.append(data, n);
  t->received += n;
  if (t->request->on_read) t->request->on_read(t->received, total);
  return n;
}

}  // namespace

base::Result<HttpsResponse, HttpsFailure> https_get(const HttpsRequest& request) {
  init_curl_once();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return HttpsFailure{HttpsFailureKind::Unreachable, "no HTTP client"};
  Transfer t;
  t.request = &request;
  t.curl = curl.get();
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, request.max_redirects);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "");
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Tolvane-updater");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.connect_timeout_s);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kSlowestBytesPerSecond);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.stall_timeout_s);
  if (request.total_timeout_s > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, request.total_timeout_s);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
  for (const std::string& h : request.headers) headers.reset(curl_slist_append(headers.release(), h.c_str()));
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  t.response.status = status;
  if (t.overran) return HttpsFailure{HttpsFailureKind::Read, "the body ran past its announced length"};
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && t.response.over_cap)) return std::move(t.response);
  // The final response had begun and its body broke off: a read failure.
  // Anything before that (redirects refused or exhausted included) is
  // reported as an unreachable server.
  const bool body_started = t.received > 0 || rc == CURLE_PARTIAL_FILE;
  const bool redirect = status >= 300 && status < 400;
  if (body_started && !redirect) return HttpsFailure{HttpsFailureKind::Read, curl_easy_strerror(rc)};
  return HttpsFailure{HttpsFailureKind::Unreachable, curl_easy_strerror(rc)};
}

}  // namespace update_check
