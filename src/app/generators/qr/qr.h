#pragma once
// The QR-code generator: a window where a text or URL becomes a QR code
// sewn as satin squares or cross stitch. "Generate" adds the code to the
// design; a generated object's "Edit QR code…" reopens the window with the
// code's settings and "Update" rebuilds it in place.
//
// The window draws and reports what was clicked; the functions below apply
// it to the state and the design.

#include <cstdint>
#include <optional>
#include <string>

#include "algo/qr/generate.h"
#include "base/result.h"
#include "engine/app.h"
#include "model/pixel_art/generator.h"

namespace objects {
struct ObjectList;
}

namespace qr {

// Opens the window for a new code.
struct GenerateQrRequest {};

// The window's working copy of the settings (kept from one use to the next)
// and whether it is shown, for a new code or for an existing generator.
struct QrState {
  QrParams settings;
  bool open = false;
  std::optional<std::uint32_t> editing;  // the generator entry being edited
};

// The text's UTF-8 bytes as a QR code at level 0–3 (L, M, Q, H) in the
// smallest version that holds them, or the message the window shows
// instead: "Enter some text or a URL", "Cannot encode: data too long".
base::Result<QrModules> encode_text(const std::string& text, std::uint8_t ec_level);

// The window's encoding, taken afresh only when the text or the level
// differs from the one it was made from: a frame that changed neither
// encodes nothing.
struct QrEncoding {
  std::string text;
  std::uint8_t ec_level = 0;
  std::optional<base::Result<QrModules>> result;
};
const base::Result<QrModules>& encoded_for(QrEncoding& encoding, const std::string& text, std::uint8_t ec_level);

// Opening for a new code: the settings stay as last used.
void open_for_new(QrState& state);
// Opening for the QR entry with this id: its settings (a level above 3 read
// as Medium) and `editing` set. Nothing for an unknown id or another kind
// of entry; true when the window opened.
bool open_for_edit(QrState& state, const objects::ObjectList& design, std::uint32_t id);

// Closes the window (Cancel, or after a generation); the settings stay.
void close_window(QrState& state);

// What the window's buttons asked for this frame.
struct WindowAnswer {
  bool generate = false;
  bool cancel = false;
};
// Generate or Update with the frame's encoding (only when it encoded), or
// Cancel; both close the window.
void apply_answer(QrState& state, const WindowAnswer& answer, const base::Result<QrModules>& encoded,
                  objects::ObjectList& design);

// The systems, run chained in the Menu set.
void handle_open(engine::Ctx& ctx);
void handle_edit(engine::Ctx& ctx);
void render_modal(engine::Ctx& ctx);

class QrPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace qr
