#pragma once
// Per-format encoders and decoders. Each works on bytes in memory so it can be
// tested without files. Encoders return false when the pattern cannot be
// written; decoders return false on malformed input (never crash or hang).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "embroidery/pattern.h"

namespace embroidery {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

bool write_dst(const Pattern& p, Bytes& out);
bool read_dst(ByteView in, Pattern& out);
bool write_exp(const Pattern& p, Bytes& out);
bool read_exp(ByteView in, Pattern& out);
bool write_jef(const Pattern& p, Bytes& out);
bool read_jef(ByteView in, Pattern& out);
bool write_pes(const Pattern& p, Bytes& out);
bool read_pes(ByteView in, Pattern& out);
bool write_vp3(const Pattern& p, Bytes& out);
bool read_vp3(ByteView in, Pattern& out);
bool write_xxx(const Pattern& p, Bytes& out);
bool read_xxx(ByteView in, Pattern& out);
bool write_hus(const Pattern& p, Bytes& out);
bool read_hus(ByteView in, Pattern& out);
bool write_tap(const Pattern& p, Bytes& out);
bool read_tap(ByteView in, Pattern& out);
bool write_edr(const Pattern& p, Bytes& out);
bool read_edr(ByteView in, Pattern& out);

struct Format {
  std::string_view extension;  // lower case, no dot
  bool (*write)(const Pattern&, Bytes&);
  bool (*read)(ByteView, Pattern&);
};

// The format for an extension (without the dot, any case), or nullptr.
const Format* format_for_extension(std::string_view ext);

}  // namespace embroidery
