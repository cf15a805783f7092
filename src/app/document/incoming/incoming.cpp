/*
 * Sorts a file into a class by its name alone, without opening it.
 */
#include "app/document/incoming/incoming.h"

#include <algorithm>
#include <string>

namespace incoming {

FileClass classify_file(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  // A name that only starts with a dot has no extension: ".tlvds" is Other, while "a.b.DST" is a
  // machine file.
  if (dot == std::string::npos || dot == 0 || name == "..") return FileClass::Other;
  std::string ext = name.substr(dot + 1);
  // Folds only A to Z, so the result does not depend on the locale.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  if (ext == "tlvds") return FileClass::Design;
  for (const char* m : {"dst", "pes", "jef", "vp3", "exp", "xxx", "hus", "tap"})
    if (ext == m) return FileClass::MachineFile;
  if (ext == "tolvfont") return FileClass::StitchFont;
  if (ext == "tolvdeco") return FileClass::Decorative;
  return FileClass::Other;
}

}  // namespace incoming
