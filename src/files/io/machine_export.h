#pragma once
// Machine-file export of a whole design: one file, or one file per used hoop
// with alignment marks where consecutive hoops overlap; and the table of
// machine formats the export offers.

#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/stitches/ties.h"
#include "base/result.h"
#include "files/io/sewing_runs.h"
#include "files/multi_hoop/assign.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/simulate_modal/sim_settings.h"

namespace io {

struct MachineFormat {
  std::string_view extension;  // lower case, no dot
  std::string_view label;
};

inline constexpr std::array<MachineFormat, 8> MACHINE_FORMATS = {{
    {"pes", "Brother PES"},
    {"dst", "Tajima DST"},
    {"jef", "Janome JEF"},
    {"vp3", "Pfaff VP3"},
    {"exp", "Melco EXP"},
    {"xxx", "Singer XXX"},
    {"hus", "Husqvarna HUS"},
    {"tap", "Happy TAP"},
}};

// The object id alignment-mark runs carry.
inline constexpr std::uint32_t kAlignmentMarkId = 0xFFFFFFFFu;

// The 14 stitches of the two alignment crosses basted in the overlap of two
// hoops, or none when the overlap is narrower than 16 mm either way.
std::optional<std::vector<stitches::Stitch>> alignment_marks(const hoop::HoopFrame& a,
                                                             const hoop::HoopFrame& b);

// The name machines list a design by: the stem of the design's own file
// ("rose" for rose.tlvds), or "Untitled" for a design that has no file yet.
std::string design_label(const std::optional<std::filesystem::path>& design_file);

// The label of hoop file `number` of a design labelled `label`:
// "{label}_hoop{n}", the label cut so that the suffix stays inside the
// 16-character label field.
std::string hoop_label(std::string_view label, std::size_t number);

// "{stem}_hoop{n}.{ext}" (or "{stem}_hoop{n}" without an extension) in the
// folder of `path`; the extension keeps its case.
std::string hoop_file_path(const std::string& path, std::size_t number);

// The message for objects that fit in no hoop, naming up to eight of them.
std::string hoop_split_error(const objects::ObjectList& design, std::span<const std::uint32_t> ids);

// One file of a design split between hoops: its path and its runs, moved
// into the hoop's frame. The runs view `storage`, which the file owns.
struct HoopFile {
  std::size_t number = 0;  // the hoop's number, from 1
  std::string path;
  std::string label;
  std::vector<SewingRun> runs;
  std::deque<std::vector<stitches::Stitch>> storage;
};

// Splits the design's runs between two or more hoops: one file per used hoop,
// with alignment marks between consecutive used hoops when the design asks
// for them; each file gets hoop_label(label, n). Fails with the hoop-split
// message when an object fits no hoop.
base::Result<std::vector<HoopFile>> split_into_hoop_files(const std::string& path, std::string_view label,
                                                          const objects::ObjectList& design,
                                                          std::span<const SewingRun> runs,
                                                          std::span<const hoop::HoopFrame> hoops);

// The machine files of a design worked out once, to be written in one
// format or several: the runs of each file, in the hoop's frame and with the
// pull compensation already applied. The runs view the design the export
// was prepared from (names, stitches without compensation) and the files'
// own storage: the design must outlive it and stay unchanged.
struct PreparedExport {
  // Moved, never copied: a copy's runs would view the original's storage.
  struct File {
    std::size_t hoop_number = 0;  // 0: the design's one file, else its hoop file's number
    std::vector<SewingRun> runs;
    std::deque<std::vector<stitches::Stitch>> storage;

    File(std::size_t number, std::vector<SewingRun> r, std::deque<std::vector<stitches::Stitch>> s)
        : hoop_number(number), runs(std::move(r)), storage(std::move(s)) {}
    File(File&&) = default;
    File& operator=(File&&) = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
  };
  std::vector<File> files;
  project_settings::ProjectSettings settings;
  stitches::ties::ExportSettings export_settings;  // pull compensation switched off: it is in the runs
};

// The text of an export stopped by its progress callback.
inline constexpr std::string_view kExportCancelled = "Export cancelled";

// Collects the design's runs, splits them between hoops (two or more) and,
// when switched on, moves the stitches of each file against the fabric pull
// `sim` predicts; the slow part, done once however many formats follow.
// `progress`, when given, gets the fraction done (0 to 1) and stops the
// work by returning false: the result is then kExportCancelled. Fails with
// the hoop-split message when an object fits no hoop.
base::Result<PreparedExport> prepare_export(const objects::ObjectList& design, std::span<const hoop::HoopFrame> hoops,
                                            const stitches::ties::ExportSettings& export_settings,
                                            const simulate_modal::SimSettings& sim = {},
                                            const std::function<bool(float)>& progress = {});

// Writes a prepared export in the format `path` names: the one file at
// `path` labelled `label`, or each hoop file at hoop_file_path() labelled
// hoop_label(). Returns the paths written, in order, or the first failure
// (files written before it stay).
base::Result<std::vector<std::string>> write_prepared_export(const PreparedExport& prepared, const std::string& path,
                                                             std::string_view label);

// Writes the design as machine files of the format `path` names: one file
// at `path` labelled `label` for at most one hoop, else one file per used
// hoop, labelled by hoop_label(). Returns the paths written, in order, or the
// first failure (files written before it stay). Pull compensation, when
// switched on, uses `sim`.
base::Result<std::vector<std::string>> export_machine_files(
    const std::string& path, std::string_view label, const objects::ObjectList& design,
    std::span<const hoop::HoopFrame> hoops, const stitches::ties::ExportSettings& export_settings,
    const simulate_modal::SimSettings& sim = {});

}  // namespace io
