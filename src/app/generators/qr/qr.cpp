/*
 * Turns text into a grid of QR modules with libqrencode and moves the window's state between
 * closed, open for a new code and open for an existing entry. The encoding is cached beside the
 * text and level it came from, and building objects needs a successful one. The editing id decides
 * whether a generation adds or rebuilds, so it is cleared whenever the window closes or opens for
 * a new code.
 */
#include "app/generators/qr/qr.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <variant>

#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace qr {

base::Result<QrModules> encode_text(const std::string& text, std::uint8_t ec_level) {
  if (text.empty()) return base::Error{"Enter some text or a URL"};
  static constexpr QRecLevel kLevels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
  // A level outside 0–3 falls back to index 1, Medium: 7 is encoded as M.
  const QRecLevel level = kLevels[ec_level < 4 ? ec_level : 1];
  // libqrencode returns null on failure and leaves the reason in errno, so an older value must not
  // linger.
  errno = 0;
  // Version 0: the smallest symbol that holds the bytes.
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeData(static_cast<int>(std::min<std::size_t>(text.size(), 1u << 20)),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, level),
      &QRcode_free);
  if (!code) {
    const int e = errno;
    const char* why = e == ERANGE ? "data too long" : e == ENOMEM ? "out of memory" : "invalid input";
    return base::Error{std::string("Cannot encode: ") + why};
  }
  // The matrix is square and stored row by row. Only the lowest bit of each byte tells dark from
  // light; the other bits describe the module's role in the symbol.
  QrModules m;
  m.width = static_cast<std::uint64_t>(code->width);
  m.modules.resize(m.width * m.width);
  for (std::size_t i = 0; i < m.modules.size(); ++i) m.modules[i] = code->data[i] & 1;
  return m;
}

// Failures are cached too. The reference points into the encoding and its content changes when a
// later call encodes again.
const base::Result<QrModules>& encoded_for(QrEncoding& encoding, const std::string& text, std::uint8_t ec_level) {
  if (!encoding.result || encoding.text != text || encoding.ec_level != ec_level) {
    encoding.result = encode_text(text, ec_level);
    encoding.text = text;
    encoding.ec_level = ec_level;
  }
  return *encoding.result;
}

void open_for_new(QrState& state) {
  state.editing.reset();
  state.open = true;
}

bool open_for_edit(QrState& state, const objects::ObjectList& design, std::uint32_t id) {
  for (const objects::GeneratorEntry& e : design.generators) {
    if (e.id != id) continue;
    const auto* params = std::get_if<QrParams>(&e.source);
    if (!params) return false;
    state.settings = *params;
    if (state.settings.ec_level >= 4) state.settings.ec_level = 1;
    state.editing = id;
    state.open = true;
    return true;
  }
  return false;
}

void apply_answer(QrState& state, const WindowAnswer& answer, const base::Result<QrModules>& encoded,
                  objects::ObjectList& design) {
  // Generate wins if both flags are set. The objects are built before closing, because closing
  // clears the editing id they need.
  if (answer.generate && encoded.ok()) {
    generate_qr_objects(state.settings, encoded.value(), state.editing, design);
    close_window(state);
  } else if (answer.cancel) {
    close_window(state);
  }
}

void close_window(QrState& state) {
  state.open = false;
  state.editing.reset();
}

void handle_open(engine::Ctx& ctx) {
  auto requests = ctx.read<GenerateQrRequest>();
  if (requests.empty()) return;
  requests.clear();
  open_for_new(ctx.res_mut<QrState>().get_mut());
}

void handle_edit(engine::Ctx& ctx) {
  auto requests = ctx.read<objects::EditGeneratorRequest>();
  if (requests.empty()) return;
  const auto* design = ctx.try_res<objects::ObjectList>();
  auto state = ctx.res_mut<QrState>();
  // With several requests in one frame, the last one that names a QR entry decides what the window
  // shows.
  for (const auto& r : requests)
    if (design) open_for_edit(state.get_mut(), *design, r.id);
}

}  // namespace qr
