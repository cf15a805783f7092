/*
 * Decides whether downloaded bytes carry a valid minisign signature for one given release. Both
 * base64 inputs are unwrapped into text lines and fixed-size binary records, and the key ids are
 * matched. Two signature checks follow: one over the data or its hash, one over the first
 * signature joined with the trusted comment. Only when both hold is the comment compared with the
 * expected version and file name. A failure at any step gives the same error text, so the caller
 * does not learn which step it was.
 */
#include "files/self_update/signature.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace self_update {

namespace {

constexpr std::size_t kKeyIdBytes = 8;
// Two algorithm letters, the key id and the key make 2 + 8 + 32 = 42 bytes; a signature line holds
// 64 bytes in place of the 32, so 74.
constexpr std::size_t kKeyLineBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSigLineBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text, const char* ignore) {
  // Four characters decode to three bytes, and the extra three leave room for a partial last
  // group: 10 characters get 9 bytes.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Decoding can succeed and still stop early, so the end pointer must also have reached the end
  // of the text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), ignore, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  // Blank lines inside the text are kept, so later lines hold their positions, but a final newline
  // adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

struct PublicKey {
  std::array<std::uint8_t, kKeyIdBytes> id{};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key{};
};

std::optional<PublicKey> read_key_line(std::span<const std::uint8_t> raw) {
  if (raw.size() != kKeyLineBytes || raw[0] != 'E' || raw[1] != 'd') return std::nullopt;
  PublicKey pk;
  std::copy_n(raw.begin() + 2, kKeyIdBytes, pk.id.begin());
  std::copy_n(raw.begin() + 2 + kKeyIdBytes, pk.key.size(), pk.key.begin());
  return pk;
}

std::optional<PublicKey> read_public_key(std::string_view b64) {
  auto raw = from_base64(b64, " \t\r\n");
  if (!raw) return std::nullopt;
  // The bare key line is tried first. Only when its length or letters do not fit are the bytes
  // read as a key file with the key on its second line.
  if (auto pk = read_key_line(*raw)) return pk;
  std::string_view text(reinterpret_cast<const char*>(raw->data()), raw->size());
  auto lines = lines_of(text);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) return std::nullopt;
  auto line = from_base64(lines[1], nullptr);
  if (!line) return std::nullopt;
  return read_key_line(*line);
}

// Each "version:" and "file:" word must match, so a single contradicting repeat refuses the
// comment, and at least one of both is required. One leading "v" is dropped on either side:
// "version:v1.4.0" matches 1.4.0. Other words are passed over.
bool names_release(std::string_view comment, const SignedRelease& release) {
  std::string_view version = release.version;
  if (version.starts_with('v')) version.remove_prefix(1);
  bool version_ok = false, file_ok = false;
  while (!comment.empty()) {
    std::size_t start = comment.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    comment.remove_prefix(start);
    std::string_view word = comment.substr(0, comment.find_first_of(" \t"));
    comment.remove_prefix(word.size());
    if (word.starts_with("version:")) {
      std::string_view v = word.substr(8);
      if (v.starts_with('v')) v.remove_prefix(1);
      version_ok = v == version;
      if (!version_ok) return false;
    } else if (word.starts_with("file:")) {
      file_ok = word.substr(5) == release.file_name;
      if (!file_ok) return false;
    }
  }
  return version_ok && file_ok && !version.empty() && !release.file_name.empty();
}

bool verify(std::span<const std::uint8_t> data, std::string_view signature_b64, std::string_view public_key_b64,
            const SignedRelease& release) {
  // A positive result means the library was already initialised, so only a negative one is a
  // failure.
  if (sodium_init() < 0) return false;
  auto pk = read_public_key(public_key_b64);
  if (!pk) return false;
  auto file = from_base64(signature_b64, " \t\r\n");
  if (!file) return false;
  std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  auto lines = lines_of(text);
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:")) return false;
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (!lines[2].starts_with(kTrusted)) return false;
  auto sig = from_base64(lines[1], nullptr);
  auto global = from_base64(lines[3], nullptr);
  if (!sig || sig->size() != kSigLineBytes || !global || global->size() != crypto_sign_BYTES) return false;
  // "ED" marks a signature over the 64-byte hash of the data, "Ed" one over the data itself.
  bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
  if (!prehashed && !legacy) return false;
  if (!std::equal(pk->id.begin(), pk->id.end(), sig->begin() + 2)) return false;
  const std::uint8_t* signature = sig->data() + 2 + kKeyIdBytes;

  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  const std::uint8_t* message = data.data();
  std::size_t message_len = data.size();
  if (prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = digest.data();
    message_len = digest.size();
  }
  if (crypto_sign_verify_detached(signature, message, message_len, pk->key.data()) != 0) return false;

  std::string_view comment = lines[2].substr(kTrusted.size());
  // The second signature covers the first signature's 64 bytes followed by the comment without its
  // prefix. This ties the comment to the signed data, so a comment taken from another release's
  // signature does not verify.
  std::vector<std::uint8_t> signed_comment(signature, signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), pk->key.data()) != 0)
    return false;
  return names_release(comment, release);
}

}  // namespace

base::Status verify_update_signature(std::span<const std::uint8_t> data, std::string_view signature_b64,
                                     std::string_view public_key_b64, const SignedRelease& release) {
  if (!verify(data, signature_b64, public_key_b64, release)) return base::error(std::string(kSignatureFailed));
  return {};
}

}  // namespace self_update
