#pragma once
// One HTTPS GET with libcurl: https only (redirects included), certificates
// and host names checked, the body read up to a byte cap into a buffer set
// aside before its first byte (never more than the cap in memory).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace update_check {

struct HttpsRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string ca_file;               // empty: the system's certificate store
  std::uint64_t max_bytes = 0;       // the body is never read past this
  long total_timeout_s = 0;          // 0: none
  long connect_timeout_s = 30;
  long stall_timeout_s = 30;  // a stretch this long under 1 KiB/s ends the transfer
  long max_redirects = 5;
  // After every read: bytes so far and the Content-Length when known.
  std::function<void(std::uint64_t, std::optional<std::uint64_t>)> on_read;
};

struct HttpsResponse {
  long status = 0;
  std::string body;
  bool over_cap = false;  // the body (or its announced length) passed max_bytes; `body` holds max_bytes
};

enum class HttpsFailureKind : std::uint8_t {
  Unreachable,  // no response: address, name, connection, TLS, redirects, time-out
  Read,         // the response started but its body could not be read
};

struct HttpsFailure {
  HttpsFailureKind kind = HttpsFailureKind::Unreachable;
  std::string detail;  // libcurl's text
};

base::Result<HttpsResponse, HttpsFailure> https_get(const HttpsRequest& request);

}  // namespace update_check
