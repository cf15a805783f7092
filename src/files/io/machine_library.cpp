#include "files/io/machine_library.h"

namespace io {

namespace {

// The library's own reason after our text, so that the user learns why.
std::string with_reason(std::string text, const std::string& reason) {
  if (reason.empty()) return text;
  return text + ". " + reason;
}

}  // namespace

base::Status write_machine_file(const embroidery::Pattern& pattern, const std::string& path) {
  auto written = embroidery::write_file(pattern, path);
  if (!written) return base::error(with_reason("libembroidery could not write " + path, written.error().message));
  return {};
}

base::Result<embroidery::Decoded> read_machine_file(const std::string& path) {
  auto decoded = embroidery::read_file(path);
  if (!decoded) return base::error(with_reason("Failed to read embroidery file: " + path, decoded.error().message));
  return std::move(decoded).value();
}

}  // namespace io
