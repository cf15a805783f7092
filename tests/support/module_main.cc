// The main function of the per-layer test programs. Every test folder
// tests/<layer>/<module>/ is compiled into its layer's one program, and
// `--module=<layer>/<module>` runs only the cases defined in that folder, so
// CTest still reports one entry per folder while the build links one program
// per layer. Without --module every case of the program runs. A
// --gtest_filter given as well narrows the module's cases further.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Glob match with '*' and '?', as the filter flag uses them.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool any_match(const std::vector<std::string>& patterns, std::string_view name) {
  for (const std::string& p : patterns)
    if (glob_match(p, name)) return true;
  return false;
}

std::vector<std::string> split(std::string_view s) {
  std::vector<std::string> out;
  while (!s.empty()) {
    const std::size_t colon = s.find(':');
    if (colon != 0) out.emplace_back(s.substr(0, colon));
    if (colon == std::string_view::npos) break;
    s.remove_prefix(colon + 1);
  }
  return out;
}

// The user's filter: "positive:patterns-negative:patterns".
struct Filter {
  std::vector<std::string> positive, negative;
  explicit Filter(std::string_view text) {
    const std::size_t dash = text.find('-');
    positive = split(text.substr(0, dash));
    if (dash != std::string_view::npos) negative = split(text.substr(dash + 1));
    if (positive.empty()) positive.emplace_back("*");
  }
  bool accepts(std::string_view name) const { return any_match(positive, name) && !any_match(negative, name); }
};

// Whether a source file lies directly in tests/<module>/ (not in a folder
// below it, which is a module of its own).
bool in_module(std::string_view file, std::string_view module) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view dir = file.substr(0, slash);
  const std::string suffix = "tests/" + std::string(module);
  if (dir.size() < suffix.size() || dir.substr(dir.size() - suffix.size()) != suffix) return false;
  return dir.size() == suffix.size() || dir[dir.size() - suffix.size() - 1] == '/';
}

// The filter that selects the module's cases: whole suites as "Suite.*"
// where every case of the suite is the module's, single cases otherwise.
// `cases` counts the module's cases before the user's filter.
std::string module_filter(std::string_view module, const Filter& user, int& cases) {
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  std::string out;
  cases = 0;
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *unit.GetTestSuite(s);
    std::vector<std::string> names;
    bool whole = true;
    for (int i = 0; i < suite.total_test_count(); ++i) {
      const testing::TestInfo& info = *suite.GetTestInfo(i);
      const std::string name = std::string(suite.name()) + "." + info.name();
      const bool mine = in_module(info.file(), module);
      cases += mine ? 1 : 0;
      if (mine && user.accepts(name))
        names.push_back(name);
      else
        whole = false;
    }
    if (whole && !names.empty()) names.assign(1, std::string(suite.name()) + ".*");
    for (const std::string& n : names) {
      if (!out.empty()) out += ':';
      out += n;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string module;
  for (int i = 1; i < argc; ++i) {
    constexpr std::string_view flag = "--module=";
    if (std::strncmp(argv[i], flag.data(), flag.size()) == 0) {
      module = argv[i] + flag.size();
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
      return 2;
    }
  }
  if (!module.empty()) {
    int cases = 0;
    const std::string filter = module_filter(module, Filter(GTEST_FLAG_GET(filter)), cases);
    if (cases == 0) {
      // A module without cases is a mistake in the build (a wrong name or a
      // folder compiled into another program), never a silent pass.
      std::fprintf(stderr, "no test case is defined in tests/%s\n", module.c_str());
      return 1;
    }
    // A user filter that leaves none of the module's cases runs nothing.
    GTEST_FLAG_SET(filter, filter.empty() ? std::string("-*") : filter);
  }
  return RUN_ALL_TESTS();
}
