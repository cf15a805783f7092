#include "files/io/machine_library.h"

namespace io {

base::Status write_machine_file(const embroidery::Pattern& pattern, const std::string& path) {
  if (!embroidery::write_file(pattern, path)) return base::error("libembroidery could not write " + path);
  return {};
}

base::Result<embroidery::Decoded> read_machine_file(const std::string& path) {
  auto decoded = embroidery::read_file(path);
  if (!decoded) return base::error("Failed to read embroidery file: " + path);
  return std::move(decoded).value();
}

}  // namespace io
