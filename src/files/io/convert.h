#pragma once
// Conversions between the live design records (objects, styles, text boxes,
// hoops, reference images, generator entries) and their saved twins. Live to
// saved copies every value unchanged; saved to live repairs what a file may
// hold out of range (clamped counts, spacings and sizes, at most three levels
// of nested motifs), folds the saved Redwork style into Running and Bean and
// marks every object for re-stitching. None of them fails.

#include <cstddef>
#include <optional>
#include <vector>

#include "files/io/save_file.h"
#include "model/hoop/hoops.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"
#include "model/text_box/text_box.h"

namespace io {

// Deepest chain of motifs inside motifs that a loaded style keeps: a motif
// nested deeper is dropped from the style that holds it.
inline constexpr int kMaxMotifDepth = 3;

// Every loaded coordinate (and shape size) lies within ±10 m of the origin:
// far beyond any hoop, and small enough that no stitch or fill computation
// on a loaded design meets a huge or non-finite number. A value outside is
// moved to the nearest end, one that is not a number becomes 0.
inline constexpr float kMaxCoordinateMm = 10000.0f;

// ---------------------------------------------------------------- live to saved

SavedObject object_to_saved(const objects::DesignObject& o);
std::vector<SavedObject> objects_to_saved(const std::vector<objects::DesignObject>& list);
SavedStitchStyle stitch_style_to_saved(const objects::StitchStyle& s);
SavedSubpath subpath_to_saved(const objects::Subpath& s);
SavedMeanderPattern meander_pattern_to_saved(const objects::MeanderPattern& p);
SavedPatternNode pattern_node_to_saved(const objects::PatternNode& n);
SavedSatinMotif satin_motif_to_saved(const objects::SatinMotif& m);
// A box's lettering index is the one it was read with (none once its
// lettering exists): the index of a box laid out comes from the object list
// (add_saved_objects).
std::vector<SavedTextBox> text_boxes_to_saved(const std::vector<text_box::TextBox>& boxes);
SavedReference reference_to_saved(const reference::ReferenceImage& r);
SavedHoop hoop_to_saved(const hoop::HoopFrame& h);
SavedBranchGroup branch_group_to_saved(const objects::BranchGroup& g);
GeneratorEntry generator_to_saved(const objects::GeneratorEntry& e);
ProjectSettings settings_to_saved(const project_settings::ProjectSettings& s);

// ---------------------------------------------------------------- saved to live

// `motif_depth` counts the motifs that already enclose the record (0 for a
// design's own objects).
objects::DesignObject saved_to_object(SavedObject o, int motif_depth = 0);
std::vector<objects::DesignObject> saved_objects_to_objects(const std::vector<SavedObject>& list,
                                                            int motif_depth = 0);
// None for a path without segments.
std::optional<objects::Subpath> saved_to_subpath(SavedSubpath s);
objects::StitchStyle saved_to_stitch_style(SavedStitchStyle s, int motif_depth = 0);
objects::SatinPattern saved_to_satin_pattern(SavedSatinPattern p);
objects::TatamiPattern saved_to_tatami_pattern(SavedTatamiPattern p);
objects::MeanderPattern saved_to_meander_pattern(SavedMeanderPattern p);
// Coordinates within kMaxCoordinateMm of the origin.
objects::PatternNode saved_to_pattern_node(const SavedPatternNode& n);
// None when the motif would sit deeper than kMaxMotifDepth.
std::optional<objects::SatinMotif> saved_to_satin_motif(SavedSatinMotif m, int motif_depth = 0);
text_box::TextBox saved_to_text_box(SavedTextBox t);
reference::ReferenceImage saved_to_reference(SavedReference r);
hoop::HoopFrame saved_to_hoop(SavedHoop h);
objects::BranchGroup saved_to_branch_group(SavedBranchGroup g);
// Pixel-art sizes at most 256 a side with every array cut or padded to the
// cell count; the cross-stitch passes and sizes clamped.
objects::GeneratorEntry saved_to_generator(GeneratorEntry e);
project_settings::ProjectSettings saved_to_settings(const ProjectSettings& s);
project_settings::TieSettings saved_to_ties(const TieSettings& t);

// Largest pixel-art picture side a loaded generator keeps.
inline constexpr std::uint32_t kMaxPixelArtSide = 256;

}  // namespace io
