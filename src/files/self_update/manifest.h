#pragma once
// The update manifest: one small JSON object naming the published version
// and, per platform, the installer's address, signature and format.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "model/update_check/check_outcome.h"

namespace self_update {

inline constexpr std::string_view kPlatformKey = "linux-x86_64";
inline constexpr std::string_view kInstallFormat = "appimage";
// Largest manifest read; one byte more is read so that an overlong one shows.
inline constexpr std::size_t kManifestLimit = 16384;

inline constexpr std::string_view kUnexpectedResponse = "the update server sent an unexpected response";
inline constexpr std::string_view kNoLongerPublished = "the update is no longer published — try again later";
inline constexpr std::string_view kCannotInstallFormat = "this build can't install the published update itself";

// The check's reading of a manifest body: the trimmed "version" text and
// whether an in-app install is on offer (a record for this platform, or the
// flat "url"; the version's form does not enter into it).
update_check::CheckOutcome read_manifest(std::string_view body);

struct Package {
  std::string version;  // the manifest's "version", trimmed
  std::string url;
  std::string signature;
  std::string format;
  bool operator==(const Package&) const = default;
};

// The install's reading: a release newer than `running` with an installable
// record for this platform, or the user-facing reason there is none.
base::Result<Package> read_package(std::string_view body, std::string_view running);

// The last segment of an address's path, without query or fragment: the name
// the signature's trusted comment gives the file.
std::string file_name_of_url(std::string_view url);

}  // namespace self_update
