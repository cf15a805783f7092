/*
 * Reads an update manifest's JSON body in two ways that share one parsing step. The check's
 * reading needs only a version the lenient parser accepts, and reports whether a package is on
 * offer. The install's reading goes further: it compares strict versions, picks the record for
 * this platform and requires its three text fields, the installable format and an https address.
 * Malformed input comes back as a failure value with a user-facing text.
 */
#include "files/self_update/manifest.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "files/io/document_text.h"
#include "files/self_update/version.h"

namespace self_update {

namespace {

using nlohmann::json;

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// One JSON value with nothing but JSON white space after it.
std::optional<json> parse_document(std::string_view body) {
  // The size is tested first, so a body of 16385 bytes is refused without being parsed.
  if (body.size() > kManifestLimit || !io::nul_free(body)) return std::nullopt;
  // The last argument turns parse exceptions off; malformed text yields a discarded value instead,
  // which the next line tests.
  json doc = json::parse(body.begin(), body.end(), nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

std::string version_text(const json& doc) {
  if (!doc.is_object()) return {};
  auto it = doc.find("version");
  if (it == doc.end() || !it->is_string()) return {};
  return std::string(trim(it->get_ref<const std::string&>()));
}

bool offers_package(const json& doc) {
  // When "platforms" is present it decides alone: an empty one beside a flat "url" offers nothing.
  if (auto p = doc.find("platforms"); p != doc.end()) return p->is_object() && p->contains(kPlatformKey);
  return doc.contains("url");
}

base::Error fail(std::string_view text) { return base::error(std::string(text)); }

}  // namespace

update_check::CheckOutcome read_manifest(std::string_view body) {
  auto doc = parse_document(body);
  if (!doc) return update_check::CheckFailure{std::string(kUnexpectedResponse)};
  std::string version = version_text(*doc);
  // A missing or non-string version arrives here as an empty text, which parse_version refuses as
  // well.
  if (!parse_version(version)) return update_check::CheckFailure{std::string(kUnexpectedResponse)};
  // The offer follows the platform record alone; a version the install
  // cannot compare ends the install with an unexpected-response failure.
  return update_check::CheckSuccess{version, offers_package(*doc)};
}

base::Result<Package> read_package(std::string_view body, std::string_view running) {
  auto doc = parse_document(body);
  if (!doc || !doc->is_object()) return fail(kUnexpectedResponse);
  auto v = doc->find("version");
  if (v == doc->end() || !v->is_string()) return fail(kUnexpectedResponse);
  Package pkg;
  pkg.version = std::string(trim(v->get_ref<const std::string&>()));
  auto published = parse_semver(pkg.version);
  auto current = parse_semver(running);
  if (!published || !current) return fail(kUnexpectedResponse);
  // Equal is not enough: with 1.2.0 running, both 1.2.0 and 1.2.0-rc.1 end here.
  if (compare_semver(*published, *current) != std::strong_ordering::greater) return fail(kNoLongerPublished);

  // Without "platforms" the document itself serves as the record. The pointer refers into doc,
  // which lives until the function returns.
  const json* record = &*doc;
  if (auto p = doc->find("platforms"); p != doc->end()) {
    if (!p->is_object()) return fail(kUnexpectedResponse);
    auto r = p->find(kPlatformKey);
    if (r == p->end()) return base::error("no " + std::string(kPlatformKey) + " build is published for this release");
    record = &*r;
  }
  if (!record->is_object()) return fail(kUnexpectedResponse);
  for (auto [key, out] : {std::pair{"url", &pkg.url}, {"signature", &pkg.signature}, {"format", &pkg.format}}) {
    auto it = record->find(key);
    if (it == record->end() || !it->is_string()) return fail(kUnexpectedResponse);
    *out = it->get<std::string>();
  }
  if (pkg.format != kInstallFormat) {
    // Both cases fail; the known formats only select a more fitting message.
    bool known = pkg.format == "nsis" || pkg.format == "wix" || pkg.format == "app";
    return fail(known ? kCannotInstallFormat : kUnexpectedResponse);
  }
  if (!pkg.url.starts_with("https://")) return fail(kUnexpectedResponse);
  return pkg;
}

std::string file_name_of_url(std::string_view url) {
  // The query goes first because it may contain slashes: "a/b.bin?x=c/d" gives "b.bin".
  url = url.substr(0, url.find_first_of("?#"));
  size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
    size_t path = url.find('/');
    // A host without a path has no file name, so the result is empty and not the host.
    url = path == std::string_view::npos ? std::string_view{} : url.substr(path);
  }
  size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace self_update
