// Writing a user file so that a failure never leaves it half written: the
// design writer goes through the one atomic writer of the files layer.
#include "files/disk/disk.h"
#include "files/io/design.h"

namespace io {

base::Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const disk::BeforeRename& before_rename) {
  return disk::write_atomically(target, bytes, before_rename);
}

}  // namespace io
