#pragma once
// Checks a downloaded update against its minisign signature.
//
// The public key is the base64 of a minisign public-key file (comment line
// and key line), or of the key line's bytes alone. The signature is the
// base64 of a whole minisign signature file. The file must be signed by that
// key (same key id), the trusted comment's signature must hold, and the
// trusted comment must name this release: "version:<v>" and "file:<name>"
// among its white-space separated words, so that an older signed release
// cannot be served as a newer one.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"

namespace self_update {

inline constexpr std::string_view kSignatureFailed =
    "the downloaded update failed its signature check and was discarded";

struct SignedRelease {
  std::string_view version;    // the manifest's version; a leading "v" is not compared
  std::string_view file_name;  // the installer's file name
};

base::Status verify_update_signature(std::span<const std::uint8_t> data, std::string_view signature_b64,
                                     std::string_view public_key_b64, const SignedRelease& release);

}  // namespace self_update
