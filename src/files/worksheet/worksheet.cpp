/*
 * Sums up sewing runs into figures and a colour table, and lays these out as a PDF with an
 * overview picture and full-size tile pages. A caller gets the summary from summarize_runs and
 * passes it on with the same runs, since the table and bounds come from the summary while the
 * lines are drawn from the runs. The document is built in memory and written in one step at the
 * end. Page positions are millimetres from the lower left corner, y upwards.
 */
#include "files/worksheet/worksheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "files/disk/disk.h"
#include "files/pdf/pdf.h"

namespace worksheet {

namespace {

using stitches::Stitch;

// Jumps and travel stitches stay out of the count, the thread length and the bounds. Drawing
// differs: stroke_run breaks at jumps but draws travel stitches.
bool counted(const Stitch& s) { return !s.jump && !s.travel; }

// Fixed-point text with `decimals` digits, independent of the locale.
std::string fixed(double v, int decimals) {
  // Infinity and NaN print as 0. The buffer has room for the largest double, which has 309 digits
  // before the point.
  if (!std::isfinite(v)) v = 0.0;
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// A fact's label padded with spaces to 17 characters.
std::string fact(std::string label, const std::string& value) {
  label.resize(std::max<std::size_t>(label.size(), 17), ' ');
  return label + value;
}

pdf::Rgb fraction(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r / 255.0, g / 255.0, b / 255.0}; }
pdf::Rgb fraction(objects::Rgb c) { return fraction(c.r, c.g, c.b); }

// Strokes the run's polylines: a jump stitch ends one and belongs to none.
template <class Map>
void stroke_run(pdf::Document& doc, pdf::LayerHandle layer, const io::SewingRun& run, Map map) {
  std::vector<pdf::Point> line;
  // A lone point makes no line and is dropped, so a single stitch between two jumps leaves no
  // mark.
  auto finish = [&] {
    if (line.size() >= 2) doc.stroke_polyline(layer, line, false);
    line.clear();
  };
  for (const Stitch& s : run.stitches) {
    if (s.jump) {
      finish();
      continue;
    }
    line.push_back(map(s.x, s.y));
  }
  finish();
}

std::vector<pdf::Point> rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The colour table's column heads at baseline y.
void table_heads(pdf::Document& doc, pdf::LayerHandle layer, double y, pdf::FontHandle bold) {
  // The x positions of the columns are repeated in table_row and must change together with it.
  doc.text(layer, "#", 9, {10, y}, bold);
  doc.text(layer, "Thread", 9, {28, y}, bold);
  doc.text(layer, "Stitches", 9, {130, y}, bold);
  doc.text(layer, "Length (m)", 9, {160, y}, bold);
}

// Row `number` (from 1) of the colour table at baseline y: number, swatch
// (filled, then outlined with the stroke state in force), thread, stitches
// and length.
void table_row(pdf::Document& doc, pdf::LayerHandle layer, std::size_t number, const SequenceRow& row, double y,
               pdf::FontHandle regular) {
  const pdf::Rgb ink = fraction(20, 20, 20);
  doc.set_fill_color(layer, ink);
  doc.text(layer, std::to_string(number), 9, {10, y}, regular);
  // The fill colour also colours text, so the thread's colour is set just for the swatch and ink
  // is restored before the label.
  doc.set_fill_color(layer, fraction(row.color));
  const auto swatch = rectangle(18, y - 0.5, 24, y + 3.5);
  doc.fill_polygon(layer, swatch);
  doc.stroke_polyline(layer, swatch, true);
  doc.set_fill_color(layer, ink);
  doc.text(layer, row.label, 9, {28, y}, regular);
  doc.text(layer, std::to_string(row.stitches), 9, {130, y}, regular);
  doc.text(layer, fixed(row.length_mm / 1000.0f, 2), 9, {160, y}, regular);
}

// ceil(extent / tile), at least 1, saturating.
std::uint64_t tiles_along(float extent, float tile) {
  const double n = std::ceil(static_cast<double>(extent) / static_cast<double>(tile));
  // Written as a negation so that NaN, which fails every comparison, also gives 1.
  if (!(n >= 1.0)) return 1;
  // Converting a double beyond the integer's range is undefined, so values close to 2^64 are
  // caught before the cast.
  if (n >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(n);
}

}  // namespace

std::string thread_label(const io::SewingRun& run) {
  if (run.thread_color_source) {
    const objects::ColorSource& s = *run.thread_color_source;
    return s.palette + " " + std::to_string(static_cast<std::int32_t>(s.id)) + " \u2014 " + s.name;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", run.thread_color.r, run.thread_color.g, run.thread_color.b);
  return std::string("Custom ") + buf;
}

// Rows follow the sewing order, so a colour that comes back later gets a new row: red, red, blue,
// red gives three rows and two changes.
WorksheetSummary summarize_runs(std::span<const io::SewingRun> runs) {
  WorksheetSummary out;
  for (const io::SewingRun& run : runs) {
    std::uint64_t count = 0;
    float length = 0.0f;
    const Stitch* previous = nullptr;  // the stitch before, when it was counted
    for (const Stitch& s : run.stitches) {
      // Length is measured between two counted stitches in succession; any other stitch drops the
      // starting point, so the gap across it adds nothing. Stitches at (0, 0) and (3, 4), a jump,
      // then (10, 10) and (10, 12) give a count of 4 and a length of 5 + 2 = 7 mm.
      if (!counted(s)) {
        previous = nullptr;
        continue;
      }
      ++count;
      if (previous) length += std::hypot(s.x - previous->x, s.y - previous->y);
      previous = &s;
      if (!out.bounds) {
        out.bounds = Bounds{s.x, s.y, s.x, s.y};
      } else {
        out.bounds->min_x = std::min(out.bounds->min_x, s.x);
        out.bounds->min_y = std::min(out.bounds->min_y, s.y);
        out.bounds->max_x = std::max(out.bounds->max_x, s.x);
        out.bounds->max_y = std::max(out.bounds->max_y, s.y);
      }
    }
    // Runs are merged by colour alone, and the row keeps the label of its first run. A run without
    // counted stitches still gets or joins a row.
    if (!out.rows.empty() && out.rows.back().color == run.thread_color) {
      out.rows.back().stitches += count;
      out.rows.back().length_mm += length;
    } else {
      out.rows.push_back({thread_label(run), count, length, run.thread_color});
    }
    out.total_stitches += count;
    out.thread_length_mm += length;
  }
  // The size is unsigned, so without the check an empty table would wrap round to a huge count.
  out.color_changes = out.rows.empty() ? 0 : out.rows.size() - 1;
  // 8 seconds for each colour change plus sewing at 700 stitches a minute: 1400 stitches and 2
  // changes give 16 + 120 = 136 s.
  out.run_time_s = static_cast<float>(out.color_changes) * 8.0f + static_cast<float>(out.total_stitches) / 700.0f * 60.0f;
  return out;
}

std::string run_time_text(float seconds) {
  // Rounding comes before the split into minutes and seconds, so 59.6 gives "1 min 00 s" and not
  // "0 min 60 s".
  const double r = std::round(static_cast<double>(seconds));
  std::int64_t t = 0;
  if (std::isnan(r)) t = 0;
  else if (r >= 9.2e18) t = std::numeric_limits<std::int64_t>::max();
  else if (r <= -9.2e18) t = std::numeric_limits<std::int64_t>::min();
  else t = static_cast<std::int64_t>(r);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld min %02lld s", static_cast<long long>(t / 60), static_cast<long long>(t % 60));
  return buf;
}

base::Result<std::string> worksheet_pdf_bytes(const WorksheetSummary& summary, std::span<const io::SewingRun> runs,
                                              std::span<const hoop::HoopFrame> hoops) {
  // The tile grid first, so that a refused worksheet costs nothing.
  Bounds ext{};
  std::uint64_t columns = 0, rows = 0;
  // Without a counted stitch there are no bounds: the hoops are ignored and the picture and tile
  // pages fall away, while the figures and table heads are still printed.
  if (summary.bounds) {
    ext = *summary.bounds;
    // Hoops widen the area that is tiled; the size figure and the overview picture keep to the
    // stitches' bounds.
    for (const hoop::HoopFrame& h : hoops) {
      ext.min_x = std::min(ext.min_x, h.center_mm.x - h.width_mm / 2.0f);
      ext.max_x = std::max(ext.max_x, h.center_mm.x + h.width_mm / 2.0f);
      ext.min_y = std::min(ext.min_y, h.center_mm.y - h.height_mm / 2.0f);
      ext.max_y = std::max(ext.max_y, h.center_mm.y + h.height_mm / 2.0f);
    }
    columns = tiles_along(std::max(ext.max_x - ext.min_x, 0.1f), kTileWidthMm);
    rows = tiles_along(std::max(ext.max_y - ext.min_y, 0.1f), kTileHeightMm);
    // Each count is tested alone before the product, because a saturated count multiplied by the
    // other could wrap round to a small number.
    if (columns > kMaxTilePages || rows > kMaxTilePages || columns * rows > kMaxTilePages)
      return base::error("The worksheet would need more than " + std::to_string(kMaxTilePages) +
                         " tile pages: the design and its hoops are too large to print at full size");
  }

  pdf::Document doc("Embroidery Worksheet", 210.0, 297.0, "Worksheet");
  const auto regular = doc.add_builtin_font("Helvetica");
  if (!regular) return regular.error();
  const auto bold = doc.add_builtin_font("Helvetica-Bold");
  if (!bold) return bold.error();
  const pdf::LayerHandle page = doc.first_layer();
  const pdf::Rgb ink = fraction(20, 20, 20);

  // Figures.
  doc.set_fill_color(page, ink);
  const float w = summary.bounds ? summary.bounds->max_x - summary.bounds->min_x : 0.0f;
  const float h = summary.bounds ? summary.bounds->max_y - summary.bounds->min_y : 0.0f;
  struct Line {
    std::string text;
    bool bold;
    double size, x, y;
  };
  const Line lines[] = {
      {"Embroidery Worksheet", true, 18, 10, 281},
      {fact("Size:", fixed(w, 1) + " \u00D7 " + fixed(h, 1) + " mm"), false, 11, 10, 269},
      {fact("Total stitches:", std::to_string(summary.total_stitches)), false, 11, 10, 263},
      {fact("Colours:", std::to_string(summary.rows.size())), false, 11, 10, 257},
      {fact("Colour changes:", std::to_string(summary.color_changes)), false, 11, 10, 251},
      {fact("Thread length:", fixed(summary.thread_length_mm / 1000.0f, 2) + " m"), false, 11, 10, 245},
      {fact("Est. run time:", run_time_text(summary.run_time_s)), false, 11, 10, 239},
      {"Colour sequence", true, 13, 10, 227},
  };
  for (const Line& l : lines) doc.text(page, l.text, l.size, {l.x, l.y}, l.bold ? *bold : *regular);
  table_heads(doc, page, 219, *bold);

  // Colour sequence: the overview page takes the rows whose baseline stays
  // at 130 mm or above (16); the table goes on over further pages, with the
  // same columns, before the tile pages, so that every thread is listed.
  const std::size_t rows_count = summary.rows.size();
  // `i` runs on from the overview into the further pages, which keeps the row numbers continuous.
  // The sixteenth row, i = 15, sits at 213 - 82.5 = 130.5 mm, above the picture frame that ends at
  // 120.
  std::size_t i = 0;
  for (; i < rows_count && i < kOverviewTableRows; ++i)
    table_row(doc, page, i + 1, summary.rows[i], 213.0 - 5.5 * static_cast<double>(i), *regular);
  // The overview counts as the first sheet. The loop ends only because each pass places a row, so
  // kContinuedTableRows must stay above 0.
  for (std::size_t sheet = 2; i < rows_count; ++sheet) {
    const pdf::LayerHandle more = doc.add_page(210.0, 297.0, "Colour sequence " + std::to_string(sheet));
    doc.set_fill_color(more, ink);
    doc.text(more, "Colour sequence (continued)", 13, {10, 281}, *bold);
    table_heads(doc, more, 273, *bold);
    for (std::size_t k = 0; i < rows_count && k < kContinuedTableRows; ++k, ++i)
      table_row(doc, more, i + 1, summary.rows[i], 265.0 - 5.5 * static_cast<double>(k), *regular);
  }

  if (summary.bounds) {
    // Overview picture: the design fitted into a 178 × 98 mm box centred in
    // the frame.
    const Bounds& b = *summary.bounds;
    doc.set_line_width(page, 0.5);
    doc.set_stroke_color(page, fraction(180, 180, 180));
    doc.stroke_polyline(page, rectangle(10, 10, 200, 120), true);
    doc.set_line_width(page, 0.4);
    const float cx = (b.min_x + b.max_x) / 2.0f, cy = (b.min_y + b.max_y) / 2.0f;
    const float s = std::min(178.0f / std::max(w, 0.001f), 98.0f / std::max(h, 0.001f));
    for (const io::SewingRun& run : runs) {
      doc.set_stroke_color(page, fraction(run.thread_color));
      stroke_run(doc, page, run, [&](float x, float y) {
        return pdf::Point{static_cast<double>((x - cx) * s + 105.0f), static_cast<double>((y - cy) * s + 65.0f)};
      });
    }

    // Tile pages, rows from the top, columns from the left.
    const float ecx = (ext.min_x + ext.max_x) / 2.0f, ecy = (ext.min_y + ext.max_y) / 2.0f;
    for (std::uint64_t r = 0; r < rows; ++r) {
      for (std::uint64_t c = 0; c < columns; ++c) {
        const pdf::LayerHandle tile =
            doc.add_page(210.0, 297.0, "Tile " + std::to_string(r + 1) + "-" + std::to_string(c + 1));
        // Tiles are shifted, not scaled. Columns step by 180 mm while the corner marks span 190,
        // so neighbours overlap by 10 mm: a point 185 mm from the left edge lies at x = 195 on the
        // first tile and at x = 15 on the second. The step must agree with the width that gave
        // `columns`.
        const double left = static_cast<double>(ext.min_x) + 180.0 * static_cast<double>(c);
        // The design y that lands on the lower marks at page y 10. In the first row the area's
        // upper edge is 277 mm above it and meets the upper marks at 287. Rows step down by 267
        // mm, which again leaves 10 mm of overlap.
        const double top = static_cast<double>(ext.max_y) - 267.0 * static_cast<double>(r) - 277.0;
        auto map = [&](double x, double y) { return pdf::Point{x - left + 10.0, y - top + 10.0}; };
        for (const hoop::HoopFrame& hf : hoops) {
          doc.set_line_width(tile, 0.7);
          doc.set_stroke_color(tile, fraction(hf.color[0], hf.color[1], hf.color[2]));
          const pdf::Point lo = map(hf.center_mm.x - hf.width_mm / 2.0f, hf.center_mm.y - hf.height_mm / 2.0f);
          const pdf::Point hi = map(hf.center_mm.x + hf.width_mm / 2.0f, hf.center_mm.y + hf.height_mm / 2.0f);
          doc.stroke_polyline(tile, rectangle(lo.x, lo.y, hi.x, hi.y), true);
        }
        doc.set_line_width(tile, 0.5);
        for (const io::SewingRun& run : runs) {
          doc.set_stroke_color(tile, fraction(run.thread_color));
          stroke_run(doc, tile, run, [&](float x, float y) { return map(x, y); });
        }
        doc.set_line_width(tile, 0.4);
        doc.set_stroke_color(tile, fraction(120, 120, 120));
        // The centre of the tiled area, hoops included, so it can differ from the centre of the
        // design. On a tile that does not reach it the cross falls outside the sheet.
        const pdf::Point centre = map(ecx, ecy);
        doc.stroke_polyline(tile, {{centre.x - 4, centre.y}, {centre.x + 4, centre.y}}, false);
        doc.stroke_polyline(tile, {{centre.x, centre.y - 4}, {centre.x, centre.y + 4}}, false);
        doc.set_line_width(tile, 0.4);
        doc.set_stroke_color(tile, fraction(0, 0, 0));
        for (const pdf::Point m : {pdf::Point{10, 10}, pdf::Point{200, 10}, pdf::Point{10, 287}, pdf::Point{200, 287}}) {
          doc.stroke_polyline(tile, {{m.x - 5, m.y}, {m.x + 5, m.y}}, false);
          doc.stroke_polyline(tile, {{m.x, m.y - 5}, {m.x, m.y + 5}}, false);
        }
        doc.set_fill_color(tile, fraction(90, 90, 90));
        doc.text(tile,
                 "Tile col " + std::to_string(c + 1) + "/" + std::to_string(columns) + ", row " +
                     std::to_string(r + 1) + "/" + std::to_string(rows) +
                     " \u2014 assemble left\u2192right, top\u2192bottom",
                 8, {10, 4}, *regular);
      }
    }
  }
  return doc.serialise();
}

base::Status build_worksheet_pdf(const std::filesystem::path& path, const WorksheetSummary& summary,
                                 std::span<const io::SewingRun> runs, std::span<const hoop::HoopFrame> hoops) {
  // An error returns before the path is touched, so a refused worksheet leaves an existing file as
  // it was.
  auto bytes = worksheet_pdf_bytes(summary, runs, hoops);
  if (!bytes) return bytes.error();
  return disk::write_atomically(path, *bytes);
}

}  // namespace worksheet
