#pragma once
// Writing stitch fonts into the user's font library. A written font always
// carries an identity: a font without one gets a fresh random one in the
// written copy, so the library and the designs that embed the font can
// recognise it later.

#include <filesystem>

#include "base/result.h"
#include "files/io/tolvfont.h"

namespace font {

// A random (version 4, RFC 4122 variant) identity from the operating
// system's random generator. A generator that cannot be read is a broken
// platform: the program stops.
Uuid random_uuid();

// Writes `font` to `path` as a compact library file: missing folders are
// created, the bytes go to a temporary sibling that is renamed over `path`,
// so a failed write leaves any older file as it was. `font` itself is not
// changed: an identity given here goes into the written copy alone. A font
// whose metrics the reader would refuse is not written. The error is the
// text to show.
base::Status save_user_font(const TolvFont& font, const std::filesystem::path& path);

}  // namespace font
