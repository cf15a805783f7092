/*
 * Completes a font with an identity, checks and encodes it on a private copy, and touches the disk
 * only once all of that has succeeded, so a refused font creates no folder.
 */
#include "files/font/library.h"

#include <random>
#include <string>
#include <system_error>

#include "base/fatal.h"
#include "files/disk/disk.h"
#include "files/io/codec.h"

namespace font {

Uuid random_uuid() {
  Uuid id;
  try {
    // std::random_device reads the system's entropy source (getrandom or
    // /dev/urandom); it is not a seeded generator.
    std::random_device rd;
    // Each 32-bit draw fills four bytes, lowest first, so four draws cover the 16 bytes.
    for (std::size_t i = 0; i < id.bytes.size(); i += 4) {
      const auto word = static_cast<std::uint32_t>(rd());
      for (std::size_t k = 0; k < 4; ++k) id.bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
  } catch (const std::exception& e) {
    base::fatal(std::string("could not retrieve random bytes for uuid: ") + e.what());
  }
  // Only the upper four bits are fixed: a random 0xB7 becomes 0x47.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return id;
}

base::Status save_user_font(const TolvFont& font, const std::filesystem::path& path) {
  TolvFont copy = font;
  if (!copy.id) copy.id = random_uuid();
  if (auto checked = check_font_metrics(copy); !checked) return checked.error();
  auto text = write_font_file_text(copy);
  if (!text) return text.error();
  // A bare file name has no parent folder to create.
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return base::error(ec.message());
  }
  return disk::write_atomically(path, text.value());
}

}  // namespace font
