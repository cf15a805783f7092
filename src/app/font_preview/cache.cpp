/*
 * Supplies font swatches from a cache that holds one entry per font source key. font_swatch reuses
 * an entry only while both the thread colour and the content fingerprint match, and otherwise
 * builds a new swatch and overwrites the old one. The fingerprint comes from the store for a
 * custom font held there, and from file size and modification time for other fonts on disk.
 */
#include "app/font_preview/cache.h"

#include <filesystem>

#include "files/font/store.h"
#include "files/io/codec.h"
#include "model/text_box/fonts.h"

namespace font_preview {

namespace {

std::uint64_t metadata_fingerprint(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // 0 stands for a file whose metadata can't be read, so its swatch is rebuilt once the file
  // becomes readable with another fingerprint.
  if (ec) return 0;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  const auto sys = std::chrono::file_clock::to_sys(time);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
  return file_fingerprint(static_cast<std::int64_t>(ms), static_cast<std::uint64_t>(size));
}

}  // namespace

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
  if (const auto it = cache.entries.find(key);
      it != cache.entries.end() && it->second.color == thread && it->second.fingerprint == fp)
    return it->second.swatch;
  FontSwatch swatch;
  if (const auto* c = std::get_if<text_box::font::Custom>(&font)) {
    if (const auto* f = store.find(c->path)) {
      swatch.info = describe_stitch_font(f);
    } else {
      const auto loaded = ::font::load_font_file(c->path);
      // A failed load is described from a null font and cached as well, so it is not retried until
      // the colour or fingerprint changes.
      swatch.info = describe_stitch_font(loaded ? &loaded.value() : nullptr);
    }
  } else {
    swatch.info = describe_outline_font(std::holds_alternative<text_box::font::File>(font));
  }
  ++cache.builds;
  cache.entries.insert_or_assign(key, FontSwatchCache::Entry{swatch, thread, fp});
  return swatch;
}

}  // namespace font_preview
