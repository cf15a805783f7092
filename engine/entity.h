#pragma once
// Entity ids: an index plus a generation, so a stale id never names a later
// entity that reuses the index.

#include <cstdint>

namespace engine {

struct Entity {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;

  // An id that never names a live entity.
  static constexpr Entity placeholder() { return Entity{}; }
  constexpr std::uint64_t to_bits() const { return (std::uint64_t(generation) << 32) | index; }
  static constexpr Entity from_bits(std::uint64_t bits) {
    return Entity{std::uint32_t(bits & 0xffffffffu), std::uint32_t(bits >> 32)};
  }
  friend constexpr bool operator==(Entity a, Entity b) = default;
  friend constexpr bool operator<(Entity a, Entity b) { return a.to_bits() < b.to_bits(); }
};

}  // namespace engine
