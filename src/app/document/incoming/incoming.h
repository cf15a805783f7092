#pragma once
// Files handed over by the platform (the paths given on the command line),
// and the classes by which each reader picks its own.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace incoming {

// One file handed over by the platform. Every reader sees every file and
// acts only on its own class.
struct OpenIncomingFile {
  std::filesystem::path path;
};

enum class FileClass : std::uint8_t {
  Design = 0,       // tlvds
  MachineFile = 1,  // dst, pes, jef, vp3, exp, xxx, hus, tap
  StitchFont = 2,   // tolvfont
  Decorative = 3,   // tolvdeco
  Other = 4,
};

// The class of a path by its file name's extension (after the last dot, when
// that dot is not the name's first character), compared without ASCII case.
FileClass classify_file(const std::filesystem::path& path);

}  // namespace incoming
