#pragma once
// Per-format encoders and decoders. Each works on bytes in memory so it can be
// tested without files. Encoders replace the bytes of `out` (reusing its
// storage) and fail when the pattern cannot be written, leaving `out`
// unspecified. Decoders fail on input they cannot make sense of (never crash
// or hang), and keep what lies before a fault in a damaged file, saying so in
// a warning.
// Every failure carries a message naming the format and what is wrong.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "embroidery/pattern.h"

namespace embroidery {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

base::Status write_dst(const Pattern& p, Bytes& out);
base::Result<Decoded> read_dst(ByteView in);
base::Status write_exp(const Pattern& p, Bytes& out);
base::Result<Decoded> read_exp(ByteView in);
base::Status write_jef(const Pattern& p, Bytes& out);
base::Result<Decoded> read_jef(ByteView in);
base::Status write_pes(const Pattern& p, Bytes& out);
base::Result<Decoded> read_pes(ByteView in);
base::Status write_vp3(const Pattern& p, Bytes& out);
base::Result<Decoded> read_vp3(ByteView in);
base::Status write_xxx(const Pattern& p, Bytes& out);
base::Result<Decoded> read_xxx(ByteView in);
base::Status write_hus(const Pattern& p, Bytes& out);
base::Result<Decoded> read_hus(ByteView in);
base::Status write_tap(const Pattern& p, Bytes& out);
base::Result<Decoded> read_tap(ByteView in);
base::Status write_edr(const Pattern& p, Bytes& out);
base::Result<Decoded> read_edr(ByteView in);

struct Format {
  std::string_view extension;  // lower case, no dot
  base::Status (*write)(const Pattern&, Bytes&);
  base::Result<Decoded> (*read)(ByteView);
};

// The format for an extension (without the dot, any case), or nullptr.
const Format* format_for_extension(std::string_view ext);

}  // namespace embroidery
