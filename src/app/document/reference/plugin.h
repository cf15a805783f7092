#pragma once
// Reference images on the canvas: pictures dropped on the window (or handed
// over on the command line) join the design's list, each is shown by a
// sprite placed, turned, scaled and tinted from its record, and the selected
// one gets a frame with resize or rotation handles. Delete and Backspace
// remove the selected image, Page Up and Page Down move it one step in the
// stacking order, on the references tab with the select tool.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/result.h"
#include "engine/app.h"
#include "engine/platform_image.h"

namespace reference {

struct ReferenceImageList;

// Marks a reference sprite with the position of its record in the list.
struct ReferenceImageMarker {
  std::size_t index = 0;
};

// After the list was replaced wholesale (an undo or redo): takes every sprite
// waiting in the remove queue off the canvas and gives each record's sprite
// the marker of its new position, through the system's command queue, so
// that the visuals follow the restored order in the same frame.
void resync_sprites(engine::Ctx& ctx, ReferenceImageList& list);

// Largest picture file read.
inline constexpr std::uintmax_t kMaxPictureFileBytes = 256u << 20;

// Why a picture is not shown: the short reason its list row gives ("picture
// too large", "it is a named pipe, not a regular file") and the sentence
// naming the file that the message box gives.
struct PictureRefusal {
  std::string reason;
  std::string message;
};

// Reads and decodes a picture for a reference image: only a regular local
// file of at most kMaxPictureFileBytes, decoded pictures at most 16384
// pixels a side.
base::Result<engine::RgbaImage, PictureRefusal> load_picture(const std::filesystem::path& path);

// Resource: with it (and a compute pool), pictures are decoded on the pool
// and shown once decoded; without it, in the frame that finds them.
struct DecodeOnPool {};

// One picture being decoded for a sprite.
struct PictureLoad {
  std::atomic<bool> done{false};
  std::optional<base::Result<engine::RgbaImage, PictureRefusal>> result;  // written before `done`
};

// Resource: the pictures being decoded, by the sprite that will show them.
struct PictureLoads {
  std::unordered_map<std::uint64_t, std::shared_ptr<PictureLoad>> by_sprite;
  // Whether the record with this sprite still waits for its picture.
  bool loading(const std::optional<std::uint64_t>& sprite) const {
    return sprite && by_sprite.count(*sprite) > 0;
  }
};

void handle_reference_ops(engine::Ctx& ctx);
void sync_reference_visuals(engine::Ctx& ctx);
void draw_reference_handles(engine::Ctx& ctx);
void handle_reference_delete_key(engine::Ctx& ctx);
void handle_reference_reorder_key(engine::Ctx& ctx);

class ReferencePlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace reference
