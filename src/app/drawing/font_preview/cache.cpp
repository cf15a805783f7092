/*
 * Makes small sample pictures of fonts and keeps them until the font, its content or the thread
 * colour changes. font_swatch is the entry point: it computes the key and the content fingerprint,
 * returns a matching cache entry, or else describes the font, picks a sample text, has
 * render_font_swatch lay it out and stitch it, and stores the new texture. Stitch fonts come from
 * the font store or from disk, outline fonts from the bundled faces or a font file.
 */
#include "app/drawing/font_preview/cache.h"

#include <filesystem>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "app/drawing/text_box/outline_font.h"
#include "app/drawing/text_box/relayout.h"
#include "base/utf8.h"
#include "files/font/store.h"
#include "files/io/codec.h"
#include "model/text_box/edit.h"
#include "model/text_box/fonts.h"

namespace font_preview {

namespace {

// Returns 0 when the size or the time cannot be read. A missing file thus keeps a steady
// fingerprint, and its swatch is rebuilt once the file can be read.
std::uint64_t metadata_fingerprint(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return 0;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  const auto sys = std::chrono::file_clock::to_sys(time);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
  return file_fingerprint(static_cast<std::int64_t>(ms), static_cast<std::uint64_t>(size));
}

}  // namespace

std::vector<std::uint8_t> render_font_swatch(const text_box::FontRef& font, const ::font::FontStore& store,
                                             const std::u32string& sample, Rgb8 thread) {
  text_box::TextBox box = text_box::new_text_box(0, 0.0f, 0.0f, 280.0f, 28.0f);
  box.text = base::to_utf8(sample);
  box.font = font;
  box.size_mm = 14.0f;
  box.letter_spacing_mm = 0.7f;
  box.wrap = false;
  box.thread_color = {thread.r, thread.g, thread.b};
  std::vector<objects::DesignObject> objects;
  // An empty sample skips layout, and the picture is painted from no lines at all.
  if (!sample.empty()) {
    text_box::layout::LayoutFonts fonts;
    std::uint32_t next_id = 1;
    objects = text_box::layout::layout_text(box, next_id, store, nullptr, fonts);
    stitches::ArcTableCache arcs;
    const stitches::GuidePolylines guides;
    for (auto& o : objects) stitches::generate_object_stitches(o, arcs, guides);
  }
  return paint_font_swatch(swatch_polylines(objects), thread);
}

// A Custom font matches neither branch and gives an empty sample, as a failed read or parse does.
std::u32string outline_sample(const text_box::FontRef& font) {
  std::shared_ptr<const text_box::layout::OutlineFace> face;
  if (const auto* b = std::get_if<text_box::font::Bundled>(&font)) {
    face = text_box::layout::bundled_face(b->bold);
  } else if (const auto* f = std::get_if<text_box::font::File>(&font)) {
    auto bytes = text_box::layout::read_font_bytes(f->path);
    if (bytes) {
      auto parsed = text_box::layout::OutlineFace::parse(
          std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes.value())));
      if (parsed) face = parsed.value();
    }
  }
  std::u32string out;
  if (!face) return out;
  for (char32_t c : {U'A', U'b', U'g'})
    if (text_box::layout::glyph_index_for_char(*face, c)) out.push_back(c);
  return out;
}

// The store's copy goes before the file, so a change on disk does not show here while the store
// holds the font. The last std::get relies on File being the only alternative left and would throw
// on another one.
std::uint64_t font_content_fingerprint(const text_box::FontRef& font, const ::font::FontStore& store) {
  if (std::holds_alternative<text_box::font::Bundled>(font)) return 0;
  if (const auto* c = std::get_if<text_box::font::Custom>(&font)) {
    if (const auto* f = store.find(c->path)) return stored_font_fingerprint(*f);
    return metadata_fingerprint(c->path);
  }
  return metadata_fingerprint(std::get<text_box::font::File>(font).path);
}

FontSwatch font_swatch(FontSwatchCache& cache, const text_box::FontRef& font, const ::font::FontStore& store,
                       Rgb8 thread) {
  const std::string key = text_box::font_source_key(font);
  const std::uint64_t fp = font_content_fingerprint(font, store);
  // One entry is kept per font key, so switching between two thread colours rebuilds the swatch at
  // each switch.
  if (const auto it = cache.entries.find(key);
      it != cache.entries.end() && it->second.color == thread && it->second.fingerprint == fp)
    return it->second.swatch;
  FontSwatch swatch;
  std::vector<std::uint8_t> picture;
  if (const auto* c = std::get_if<text_box::font::Custom>(&font)) {
    std::optional<::font::TolvFont> copy;
    if (const auto* f = store.find(c->path)) {
      copy = *f;
    } else if (auto loaded = ::font::load_font_file(c->path)) {
      copy = std::move(loaded.value());
    }
    swatch.info = describe_stitch_font(copy ? &*copy : nullptr);
    if (copy) {
      // Laid out through a store holding just this font.
      ::font::FontStore own;
      // The description and the sample are taken before the font is moved into the private store,
      // since its content cannot be relied on afterwards.
      const std::u32string sample = sample_text(*copy);
      own.put(c->path, std::move(*copy));
      picture = render_font_swatch(font, own, sample, thread);
    } else {
      // A font that cannot be loaded still gets a blank picture and a cache entry, so loading is
      // not tried again on each call.
      picture = paint_font_swatch({}, thread);
    }
  } else {
    swatch.info = describe_outline_font(std::holds_alternative<text_box::font::File>(font));
    picture = render_font_swatch(font, store, outline_sample(font), thread);
  }
  swatch.texture = gui::Texture::create("font_swatch_" + key, kSwatchWidth, kSwatchHeight, picture);
  ++cache.builds;
  cache.entries.insert_or_assign(key, FontSwatchCache::Entry{swatch, thread, fp});
  return swatch;
}

}  // namespace font_preview
