/*
 * Lets a test write files into a private directory tree and read back which files exist. The tree
 * lives as long as the folder object, and the generated text can be handed straight to the call
 * that writes a file.
 */
#pragma once
// A fresh folder of decorative-stitch files for one test case, removed
// afterwards, and the text of a small decorative-stitch file.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

struct DecoFolder {
  fs::path path;
  DecoFolder() {
    // The name needs a running test: outside one, current_test_info() is null.
    path = fs::temp_directory_path() / ("tolvane_deco_app_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~DecoFolder() { fs::remove_all(path); }
  fs::path put(const fs::path& relative, const std::string& text) const {
    const fs::path p = path / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::vector<fs::path> all() const {
    std::vector<fs::path> out;
    // Directory iteration has no fixed order, so the relative paths are sorted to compare reliably
    // with an expected list.
    for (const auto& e : fs::recursive_directory_iterator(path))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), path));
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Both arguments are inserted unescaped, so the name must need no JSON escaping and the nodes must
// be a JSON array.
inline std::string deco_text(const std::string& name, const std::string& nodes = R"([{"p":[0,0]},{"p":[0,5]}])") {
  return R"({"name":")" + name + R"(","version":2,"nodes":)" + nodes + "}";
}

}  // namespace test_support
