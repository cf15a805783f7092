#pragma once
// Sample documents for the codec tests: a design that holds every record kind
// (with every optional value present, or every one absent) and random designs
// drawn from a seeded generator.

#include <cstdint>

#include "files/io/codec.h"

namespace codec_test {

// One object of each of the 13 stitch styles, every shape and fill algorithm,
// text boxes of the three font kinds, both generators, an embedded font,
// references, hoops, branch groups and non-default settings. With
// with_optionals false every optional value is absent and every list that
// may be empty is empty.
io::SaveFile sample_design(bool with_optionals);

// A font with glyphs, joins, palette, id and licence (or none of the optional parts).
font::TolvFont sample_font(bool with_optionals);

// A design drawn at random from the seed: nested motifs, all variants,
// awkward floats and strings.
io::SaveFile random_design(std::uint32_t seed);

}  // namespace codec_test
