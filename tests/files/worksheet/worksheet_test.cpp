// The worksheet: figures counted from the runs, and the written PDF as the
// standard tools see it (structure check, extracted text, layers, pixels).
#include "files/worksheet/worksheet.h"

#include "files/pdf/pdf.h"
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace worksheet {
namespace {

using stitches::Stitch;

// Owns the stitches that the runs refer to. A deque leaves references to its elements valid when
// more are pushed, so adding a run does not move the stitches of earlier ones.
struct Runs {
  std::deque<std::vector<Stitch>> storage;
  std::vector<io::SewingRun> runs;
  // The returned reference points into the `runs` vector, so the next `add` may invalidate it; use
  // it before adding another run.
  io::SewingRun& add(std::vector<Stitch> st, objects::Rgb color,
                     std::optional<objects::ColorSource> source = std::nullopt) {
    storage.push_back(std::move(st));
    io::SewingRun r;
    r.stitches = storage.back();
    r.thread_color = color;
    r.thread_color_source = std::move(source);
    runs.push_back(r);
    return runs.back();
  }
};

// The x positions repeat after ten stitches, so neighbours are 1 mm apart only while n is at most
// 10: `line_of(3)` gives x = 0, 1, 2 and a length of 2 mm.
std::vector<Stitch> line_of(std::size_t n, float x0 = 0.0f) {
  std::vector<Stitch> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({x0 + static_cast<float>(i % 10), 0.0f});
  return out;
}

constexpr objects::Rgb kRed{200, 20, 20}, kBlue{20, 20, 200}, kGreen{20, 160, 20};

// The expected times fit 700 stitches a minute plus 8 s per colour change: 7000 stitches and 2
// changes give 600 + 16 = 616 s, and 6 stitches with 2 changes give about 16.5 s, shown as 17.
TEST(WorksheetSummary, CountsFromTheRuns) {
  struct Case {
    const char* name;
    std::function<void(Runs&)> setup;
    std::uint64_t stitches;
    std::size_t rows;
    std::uint64_t changes;
    float length_mm;
    const char* run_time;
  };
  // Lengths add up within unbroken chains. The jump case is 5 + 5 = 10 mm; the travel case is 5 +
  // 4 = 9 mm, because neither the way to the travel stitch nor the way from it counts.
  const std::vector<Case> cases = {
      {"no runs", [](Runs&) {}, 0, 0, 0, 0.0f, "0 min 00 s"},
      {"7000 stitches in 3 blocks",
       [](Runs& r) {
         // Default stitches all share one point, so these blocks raise the count and the time
         // while the thread length stays 0.
         r.add(std::vector<Stitch>(3000, Stitch{}), kRed);
         r.add(std::vector<Stitch>(2000, Stitch{}), kBlue);
         r.add(std::vector<Stitch>(2000, Stitch{}), kGreen);
       },
       7000, 3, 2, 0.0f, "10 min 16 s"},
      {"same colour twice with another between",
       [](Runs& r) {
         // Rows stand for blocks in sewing order, not for distinct colours: red, blue, red makes
         // three rows and two changes.
         r.add(line_of(2), kRed);
         r.add(line_of(2), kBlue);
         r.add(line_of(2), kRed);
       },
       6, 3, 2, 3.0f, "0 min 17 s"},
      {"a jump breaks the length, never the count",
       [](Runs& r) { r.add({{0, 0}, {3, 4}, {9, 9, true}, {3, 4}, {6, 8}}, kRed); }, 4, 1, 0, 10.0f, "0 min 00 s"},
      {"travel stitches are not counted and break the chain",
       [](Runs& r) { r.add({{0, 0}, {3, 4}, {3, 8, false, true}, {6, 8}, {6, 12}}, kRed); }, 4, 1, 0, 9.0f,
       "0 min 00 s"},
      {"no distance between runs",
       [](Runs& r) {
         // Two runs of one colour in succession share a row. The 45 mm between them is left out,
         // so the length is 5 + 5 = 10 mm.
         r.add({{0, 0}, {0, 5}}, kRed);
         r.add({{0, 50}, {0, 55}}, kRed);
       },
       4, 1, 0, 10.0f, "0 min 00 s"},
      {"a run of jumps still opens a row of its colour",
       [](Runs& r) {
         // The blue run has no counted stitch, yet it adds a row and a change: 3 stitches take
         // about 0.26 s, and the change brings that to 8 s.
         r.add(line_of(3), kRed);
         r.add({{1, 1, true}}, kBlue);
       },
       3, 2, 1, 2.0f, "0 min 08 s"},
  };
  for (const Case& c : cases) {
    Runs r;
    c.setup(r);
    const WorksheetSummary s = summarize_runs(r.runs);
    EXPECT_EQ(s.total_stitches, c.stitches) << c.name;
    EXPECT_EQ(s.rows.size(), c.rows) << c.name;
    EXPECT_EQ(s.color_changes, c.changes) << c.name;
    EXPECT_FLOAT_EQ(s.thread_length_mm, c.length_mm) << c.name;
    EXPECT_EQ(run_time_text(s.run_time_s), c.run_time) << c.name;
    // Bounds exist only when at least one stitch was counted, so a design without any has no
    // extent rather than one of zero size.
    EXPECT_EQ(s.bounds.has_value(), c.stitches > 0) << c.name;
  }
}

// Rows are matched by RGB alone and the colour source is not compared, so a catalogue colour and a
// custom one of equal RGB fall into one row.
TEST(WorksheetSummary, RowsKeepTheirFirstRunsLabelAndBoundsCoverCountedStitches) {
  Runs r;
  r.add({{-5, 2}, {10, 7}}, {255, 0, 0}, objects::ColorSource{12, "Red", "Basic"});
  r.add({{1, 1}, {2, 40, true}, {3, -8}}, {255, 0, 0});  // same RGB, custom: joins the row
  r.add({{0, 0}}, {255, 128, 0});
  const WorksheetSummary s = summarize_runs(r.runs);
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0].label, "Basic 12 \u2014 Red");
  EXPECT_EQ(s.rows[0].stitches, 4u);
  EXPECT_EQ(s.rows[1].label, "Custom #FF8000");
  ASSERT_TRUE(s.bounds);
  // The extremes come from different runs: x from -5 to 10 and y up to 7 from the first, y down to
  // -8 from the second.
  EXPECT_EQ(s.bounds->min_x, -5.0f);
  EXPECT_EQ(s.bounds->max_x, 10.0f);
  EXPECT_EQ(s.bounds->min_y, -8.0f);
  EXPECT_EQ(s.bounds->max_y, 7.0f);  // the jump to y 40 is not counted
}

// NaN reads as zero, and minutes are not carried into hours: 3600.4 s is 60 min.
TEST(WorksheetRunTime, RoundsHalfAwayFromZeroAndNeverFails) {
  const std::pair<float, const char*> cases[] = {
      {616.0f, "10 min 16 s"}, {0.5f, "0 min 01 s"},       {59.49f, "0 min 59 s"},
      {60.0f, "1 min 00 s"},   {std::nanf(""), "0 min 00 s"}, {3600.4f, "60 min 00 s"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(run_time_text(seconds), text) << seconds;
  // A time too large for the integer stops at the largest signed 64-bit value: 153722867280912930
  // × 60 + 7 = 9223372036854775807 seconds.
  EXPECT_EQ(run_time_text(1e30f), "153722867280912930 min 07 s");
}

// Runs a command and gives its standard output; the exit status goes to `status`.
std::string capture(const std::string& command, int* status = nullptr) {
  // Only standard output is read, so a command that should report its errors too must redirect
  // them itself. Output may be binary: the bytes are appended by count, not up to a zero.
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  // `status` is left untouched when the command cannot be started, so callers set it to a failing
  // value first.
  if (!p) return out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // This is the wait status, not the bare exit code; comparing it with 0 is enough to tell
  // success.
  const int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// Gives each test a directory of its own and reads the written PDFs back through qpdf and the
// Poppler tools, which must be on the path. `write` comes first; the other helpers take the path
// it returns.
class WorksheetPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates test processes running at the same time, and the fixture's address
    // separates fixtures alive within one process.
    dir_ = std::filesystem::temp_directory_path() / ("tolvane_worksheet_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Any value of the variable, even an empty one, keeps the files for inspection.
    if (!std::getenv("TOLVANE_KEEP_WORKSHEETS")) std::filesystem::remove_all(dir_);
  }

  // Writes the worksheet of `r` and checks it with qpdf; gives its path.
  std::string write(const Runs& r, const std::vector<hoop::HoopFrame>& hoops = {}, const char* name = "w.pdf") {
    // A second call with the same name in one test replaces the earlier file, so read the first
    // result before writing again.
    const std::string path = (dir_ / name).string();
    const auto st = build_worksheet_pdf(path, summarize_runs(r.runs), r.runs, hoops);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failure is recorded
    // here and the test goes on with the path.
    EXPECT_TRUE(st) << (st ? "" : st.error().message);
    int status = -1;
    const std::string check = capture("qpdf --check '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    return path;
  }
  // Pages count from 1, and 0 stands for the whole document. The layout option keeps columns apart
  // with spaces, which is why expected lines contain runs of them.
  static std::string text(const std::string& path, int page = 0) {
    const std::string pages = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return capture("pdftotext -layout" + pages + " '" + path + "' -");
  }
  static int pages(const std::string& path) {
    // Empty output makes `stoi` throw, which ends the test as failed.
    return std::stoi(capture("qpdf --show-npages '" + path + "'"));
  }
  // Per page, in page order, the name of the optional-content group its
  // drawing is marked with, as qpdf reads the file.
  static std::vector<std::string> layer_names(const std::string& path) {
    // Parsing without exceptions turns bad output into a discarded value; the caller then compares
    // against an empty list and fails with a readable difference.
    const auto doc = nlohmann::json::parse(capture("qpdf --json '" + path + "'"), nullptr, false);
    std::vector<std::string> names;
    if (doc.is_discarded()) return names;
    // The second element of qpdf's array holds the objects, keyed by "obj:" and the reference
    // text, so each reference is followed by a lookup here.
    const auto& objects = doc["qpdf"][1];
    auto object = [&](const std::string& ref) { return objects["obj:" + ref]["value"]; };
    for (const auto& page : doc["pages"]) {
      const auto props = object(page["object"].get<std::string>())["/Resources"]["/Properties"];
      for (const auto& [key, ref] : props.items()) {
        const auto group = object(ref.get<std::string>());
        if (group.value("/Type", "") == "/OCG") names.push_back(group.value("/Name", "").substr(2));  // "u:" prefix
      }
    }
    return names;
  }
  std::filesystem::path dir_;
};

TEST_F(WorksheetPdf, EmptyDesignHasOnlyTheOverviewWithZeroFacts) {
  Runs r;
  const std::string path = write(r);
  // With no counted stitch and no hoop there is nothing to tile, so the overview stands alone.
  EXPECT_EQ(pages(path), 1);
  const std::string t = text(path);
  for (const char* line : {"Embroidery Worksheet", "Size:            0.0 \u00D7 0.0 mm", "Total stitches:  0",
                           "Colours:         0", "Colour changes:  0", "Thread length:   0.00 m",
                           "Est. run time:   0 min 00 s", "Colour sequence", "Thread", "Stitches", "Length (m)"})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
  EXPECT_EQ(layer_names(path), std::vector<std::string>{"Worksheet"});
}

TEST_F(WorksheetPdf, FactsAndColourSequenceShowAsText) {
  Runs r;
  r.add(std::vector<Stitch>(3000, Stitch{}), kRed, objects::ColorSource{12, "Red", "Basic"});
  r.add(std::vector<Stitch>(2000, Stitch{}), {255, 128, 0});
  // The one stitch at (50, 20) sets both the size and the length: √(50² + 20²) is about 53.9 mm,
  // shown as 0.05 m. Blocks of 3000, 2000 and 2000 stitches give the same 616 s as in the summary
  // test.
  std::vector<Stitch> last = std::vector<Stitch>(1999, Stitch{});
  last.push_back({50, 20});
  r.add(last, kGreen);
  const std::string t = text(write(r), 1);
  for (const char* line : {"Est. run time:   10 min 16 s", "Total stitches:  7000", "Colours:         3",
                           "Colour changes:  2", "Size:            50.0 \u00D7 20.0 mm", "Thread length:   0.05 m",
                           "Basic 12 \u2014 Red", "Custom #FF8000", "3000"})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
}

// Every colour block is listed, in sewing order: 16 rows on the overview
// page, the rest on pages of their own (45 rows each) before the tile page.
TEST_F(WorksheetPdf, ColourTableGoesOnToFurtherPagesBeforeTheTiles) {
  struct Case {
    int blocks;
    std::vector<std::string> layers;
  };
  const Case cases[] = {
      {16, {"Worksheet", "Tile 1-1"}},
      {17, {"Worksheet", "Colour sequence 2", "Tile 1-1"}},
      {23, {"Worksheet", "Colour sequence 2", "Tile 1-1"}},
      {16 + 45 + 1, {"Worksheet", "Colour sequence 2", "Colour sequence 3", "Tile 1-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    Runs r;
    std::vector<std::string> labels;
    for (int i = 0; i < c.blocks; ++i) {
      // Shifting each block by 1 mm keeps even 62 blocks 61 mm wide, so the design needs a single
      // tile.
      const float x = static_cast<float>(i);
      // The index goes into the red channel, so no two blocks share a colour or a label: block 16
      // is "Custom #1007C8".
      r.add({{x, 0}, {x, 5}}, {static_cast<std::uint8_t>(i), 7, 200});
      // The newest run is the last row, so collecting its label after each add gives the labels in
      // sewing order.
      labels.push_back(summarize_runs(r.runs).rows.back().label);
    }
    const std::string path = write(r, {}, "blocks.pdf");
    EXPECT_EQ(layer_names(path), c.layers);
    const int table_pages = static_cast<int>(c.layers.size()) - 1;
    ASSERT_EQ(pages(path), table_pages + 1);
    const std::string overview = text(path, 1);
    EXPECT_NE(overview.find("Colours:         " + std::to_string(c.blocks)), std::string::npos) << overview;
    // The overview lists the first 16; every label shows once, in order,
    // over the table's pages, and none on the tile page.
    std::string table;
    for (int page = 1; page <= table_pages; ++page) table += text(path, page);
    std::size_t at = 0;
    for (int i = 0; i < c.blocks; ++i) {
      // Searching onward from the previous hit proves the order as well as the presence of the
      // labels.
      const std::size_t found = table.find(labels[static_cast<std::size_t>(i)], at);
      ASSERT_NE(found, std::string::npos) << "row " << i + 1 << " " << labels[static_cast<std::size_t>(i)];
      EXPECT_EQ(overview.find(labels[static_cast<std::size_t>(i)]) != std::string::npos, i < 16) << "row " << i + 1;
      at = found + 1;
    }
    for (int page = 2; page <= table_pages; ++page) {
      const std::string more = text(path, page);
      for (const char* head : {"Thread", "Stitches", "Length (m)"})
        EXPECT_NE(more.find(head), std::string::npos) << head << " on page " << page;
    }
    const std::string tile = text(path, table_pages + 1);
    EXPECT_NE(tile.find("Tile col 1/1, row 1/1"), std::string::npos) << tile;
    EXPECT_EQ(tile.find("Custom #"), std::string::npos) << tile;
  }
}

TEST_F(WorksheetPdf, TilePagesInRowMajorOrderWithNamedLayers) {
  Runs r;
  // 200 mm is wider than the 180 mm one tile holds and 300 mm is too high for one, so the grid is
  // 2 × 2, plus the overview page.
  r.add({{0, 0}, {200, 300}}, kRed);
  const std::string path = write(r);
  ASSERT_EQ(pages(path), 5);
  // Layer names put the row first, the printed labels the column: "Tile 1-2" is the page labelled
  // "Tile col 2/2, row 1/2".
  EXPECT_EQ(layer_names(path), (std::vector<std::string>{"Worksheet", "Tile 1-1", "Tile 1-2", "Tile 2-1", "Tile 2-2"}));
  const char* labels[] = {"Tile col 1/2, row 1/2", "Tile col 2/2, row 1/2", "Tile col 1/2, row 2/2",
                          "Tile col 2/2, row 2/2"};
  for (int p = 2; p <= 5; ++p) {
    const std::string t = text(path, p);
    EXPECT_NE(t.find(labels[p - 2]), std::string::npos) << t;
    EXPECT_NE(t.find(" \u2014 assemble left\u2192right, top\u2192bottom"), std::string::npos) << t;
  }
}

TEST_F(WorksheetPdf, GridFollowsDesignWidthAndHoops) {
  struct Case {
    const char* name;
    float width;
    std::vector<hoop::HoopFrame> hoops;
    int pages;
  };
  // The hoop, not the 10 mm design, decides the grid: 400 mm needs three columns of 180 mm and 300
  // mm needs two rows, so 7 pages with the overview.
  hoop::HoopFrame big;
  big.width_mm = 400;
  big.height_mm = 300;
  const std::vector<Case> cases = {
      {"exactly 180 mm wide", 180.0f, {}, 2},
      {"180.01 mm wide", 180.01f, {}, 3},
      {"a hoop larger than the design", 10.0f, {big}, 1 + 3 * 2},
  };
  for (const Case& c : cases) {
    Runs r;
    r.add({{0, 0}, {c.width, 10}}, kRed);
    EXPECT_EQ(pages(write(r, c.hoops)), c.pages) << c.name;
  }
}

TEST_F(WorksheetPdf, AbsurdExtentIsRefusedWithoutWriting) {
  Runs r;
  r.add({{0, 0}, {10, 10}}, kRed);
  hoop::HoopFrame huge;
  huge.width_mm = 1e30f;
  huge.height_mm = 1e30f;
  const std::string path = (dir_ / "absurd.pdf").string();
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the build starts. Finding it intact afterwards shows that the refusal came before the target
  // was truncated.
  std::ofstream(path) << "old";
  const auto st = build_worksheet_pdf(path, summarize_runs(r.runs), r.runs, std::vector{huge});
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().message.find("tile pages"), std::string::npos);
  std::ifstream in(path);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "old");
}

TEST_F(WorksheetPdf, UnwritableTargetFailsWithTheSystemsText) {
  Runs r;
  // The parent directories do not exist, so the file cannot be created. The wording depends on the
  // system, hence only a non-empty message is required.
  const auto st = build_worksheet_pdf((dir_ / "no" / "such" / "w.pdf").string(), summarize_runs(r.runs), r.runs, {});
  ASSERT_FALSE(st);
  EXPECT_FALSE(st.error().message.empty());
}

// The colour of pixel (x, y) of a binary PPM image.
std::array<int, 3> pixel(const std::string& ppm, int x, int y) {
  std::istringstream in(ppm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one whitespace byte separates the header from the pixel data, hence the 1.
  const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
  const std::size_t at = start + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x));
  // Returning -1 for an unreadable image or a point outside the data makes the colour checks fail,
  // since it equals no real pixel.
  if (magic != "P6" || at + 2 >= ppm.size()) return {-1, -1, -1};
  // Plain `char` may be signed; without the cast a channel of 200 could read as -56.
  return {static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
          static_cast<unsigned char>(ppm[at + 2])};
}

TEST_F(WorksheetPdf, TilePageRendersStitchesWhereTheLayoutPutsThem) {
  // A 100 × 50 mm design: a red line along its top edge and a short blue
  // one at its bottom-left corner. On the tile page the top-left corner
  // lands at (10, 287) mm and the bottom-right at (110, 237) mm.
  Runs r;
  r.add({{0, 50}, {100, 50}}, {230, 0, 0});
  r.add({{0, 0}, {20, 0}}, {0, 0, 230});
  const std::string path = write(r);
  ASSERT_EQ(pages(path), 2);
  // The crop starts 50 pixels down and covers 130 × 65 mm, from 292 down to 227 mm above the
  // page's bottom edge, so all the points sampled below lie in it.
  const std::string ppm = capture("pdftoppm -r 254 -f 2 -l 2 -x 0 -y 50 -W 1300 -H 650 '" + path + "'");  // 10 pixels per mm
  auto at_mm = [&](double x, double y) {
    // The darkest pixel of a 5 × 5 pixel patch around the point, by channel
    // sum, so that anti-aliasing does not hide a thin line.
    std::array<int, 3> best{255, 255, 255};
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        // Page heights run upward from the bottom of a 297 mm sheet but image rows run downward: y
        // = 287 becomes (297 - 287) × 10 - 50 = row 50.
        const auto p = pixel(ppm, static_cast<int>(std::lround(x * 10)) + dx,
                             static_cast<int>(std::lround((297 - y) * 10)) - 50 + dy);
        if (p[0] + p[1] + p[2] < best[0] + best[1] + best[2]) best = p;
      }
    return best;
  };
  const auto top = at_mm(60, 287);
  // A margin between channels, not an exact colour, leaves room for anti-aliasing to lighten the
  // line.
  EXPECT_GT(top[0], top[2] + 80) << top[0] << "," << top[1] << "," << top[2];
  // The blue line covers 10 to 30 mm across the page, so x = 20 is its middle.
  const auto bottom_left = at_mm(20, 237);
  EXPECT_GT(bottom_left[2], bottom_left[0] + 80);
  const auto bottom_middle = at_mm(80, 237);  // a mirrored picture would have red here
  EXPECT_EQ(bottom_middle, (std::array<int, 3>{255, 255, 255}));
  const auto inside = at_mm(80, 262);
  // As the darkest pixel of the patch is compared, pure white here means that all 25 pixels are
  // blank.
  EXPECT_EQ(inside, (std::array<int, 3>{255, 255, 255}));
}

TEST(PdfText, WinAnsiKeepsLatinAndReplacesTheRest) {
  EXPECT_EQ(pdf::to_win_ansi("A \u00D7 B \u2014 \u00E9"), "A \xD7 B \x97 \xE9");
  EXPECT_EQ(pdf::to_win_ansi("left\u2192right"), "left->right");
  // One question mark stands for each character, not each byte: the three-byte ideograph gives
  // one, as do the control byte and the byte that is not valid UTF-8.
  EXPECT_EQ(pdf::to_win_ansi("\u4E2D\x01\xFF"), "???");
}

}  // namespace
}  // namespace worksheet
