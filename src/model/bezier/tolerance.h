#pragma once
// Pointer tolerances of the canvas tools. Tools compare distances in screen
// pixels that depend on the kind of pointer (a finger needs more room than a
// mouse); they are turned into millimetres at the current zoom.

#include <cstdint>

namespace bezier {

// The kind of pointer that gave the last input.
enum class InputKind : std::uint8_t { Mouse = 0, Touch = 1, Stylus = 2 };

// One tolerance in screen pixels per kind of pointer.
struct PixelTolerance {
  float mouse = 0.0f;
  float touch = 0.0f;
  float stylus = 0.0f;

  float pixels(InputKind kind) const {
    switch (kind) {
      case InputKind::Touch: return touch;
      case InputKind::Stylus: return stylus;
      case InputKind::Mouse: break;
    }
    return mouse;
  }
};

// Canvas units per millimetre.
inline constexpr float kUnitsPerMm = 3.7795f;

// Pixels to millimetres: `zoom_scale` is the camera's orthographic scale
// (canvas units per screen pixel; 1 without one).
inline float pixels_to_mm(float pixels, float zoom_scale) { return pixels * zoom_scale / kUnitsPerMm; }

inline float tolerance_mm(const PixelTolerance& t, InputKind kind, float zoom_scale) {
  return pixels_to_mm(t.pixels(kind), zoom_scale);
}

}  // namespace bezier
