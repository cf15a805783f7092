#pragma once
// Colour reduction by median cut, shared by the pixel-art import and the
// picture-to-stitches colour suggestion.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixel_art {

using Rgb = std::array<std::uint8_t, 3>;

// At most n colours standing for `colours`. When n covers every colour the
// list comes back unchanged (order and repeats kept). Otherwise boxes of
// colours are split, the box with the widest single-channel range first (the
// earliest box and red before green before blue on equal ranges), each split
// being a stable sort on that channel cut at half the box; the chosen box is
// replaced by the list's last box and the two halves are appended. The result
// is each box's truncated channel means, in box order. Cost: O(n · |colours|
// · log |colours|) at most.
std::vector<Rgb> median_cut_palette(const std::vector<Rgb>& colours, std::size_t n);

}  // namespace pixel_art
