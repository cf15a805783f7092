#pragma once
// Screenshots of a window under the virtual X server for the pixel tests:
// read from outside with ImageMagick's import, pixels from the top left.

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/render_color.h"

namespace screen_test {

using Rgb = std::array<int, 3>;

inline std::string run_text(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0;
}

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  bool ok() const { return w > 0 && rgb.size() == std::size_t(w) * h * 3; }
  Rgb at(int x, int y) const {
    const std::size_t i = (std::size_t(y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

inline Shot screenshot(const std::string& wid) {
  const std::string data = run_text("import -window " + wid + " -depth 8 ppm:- 2>/dev/null");
  Shot s;
  // P6 <w> <h> <max>\n<bytes>
  std::size_t pos = 0;
  auto token = [&]() {
    while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    const std::size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  if (token() != "P6") return s;
  s.w = std::atoi(token().c_str());
  s.h = std::atoi(token().c_str());
  if (token() != "255") return {};
  ++pos;
  s.rgb.assign(data.begin() + std::ptrdiff_t(pos), data.end());
  return s;
}

inline bool near(const Rgb& a, const Rgb& b, int tol) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[std::size_t(i)] - b[std::size_t(i)]) > tol) return false;
  return true;
}

inline std::string show(const Rgb& c) {
  std::string s = "(";
  s += std::to_string(c[0]);
  s += ", ";
  s += std::to_string(c[1]);
  s += ", ";
  s += std::to_string(c[2]);
  s += ')';
  return s;
}

inline Rgb rgb_of(const engine::Color& c) {
  const auto u = c.to_srgba_u8();
  return {u[0], u[1], u[2]};
}

// The first mapped window that `search` (xdotool search options) finds and
// that still exists, waiting up to 60 s. xdotool gives up on an X error when
// a window it looks at goes away (the toolkit's short-lived helper windows at
// start-up), so the search is repeated rather than run once with --sync.
inline std::string find_window(const std::string& search) {
  for (int i = 0; i < 120; ++i) {
    std::string wid = run_text("xdotool search --onlyvisible " + search + " 2>/dev/null | head -n1");
    while (!wid.empty() && std::isspace(static_cast<unsigned char>(wid.back()))) wid.pop_back();
    if (!wid.empty() && std::system(("xdotool getwindowgeometry " + wid + " >/dev/null 2>&1").c_str()) == 0)
      return wid;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return {};
}

// The X window id of the first window with this exact name, waiting for it.
inline std::string window_id(const std::string& name) { return find_window("--name '^" + name + "$'"); }

// The window of this process (found by its _NET_WM_PID, so whatever its
// title says).
inline std::string own_window_id() { return find_window("--pid " + std::to_string(::getpid())); }

// Polls `cond` every 20 ms until it holds or `limit` has passed; returns
// whether it holds.
template <class Cond>
bool wait_until(Cond cond, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!cond() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return cond();
}

// What the driver thread of an in-process window test found wrong. `finish`
// records a last failure and raises the flag on which the app closes; the
// test reports the failures once the thread and the app have ended.
class Findings {
 public:
  explicit Findings(std::atomic<bool>& quit) : quit_(quit) {}
  void add(const std::string& what) { failures_.push_back(what); }
  void check(bool ok, const std::string& what) {
    if (!ok) add(what);
  }
  void finish(const std::string& why) {
    add(why);
    quit_ = true;
  }
  bool empty() const { return failures_.empty(); }
  void report() const {
    for (const auto& f : failures_) ADD_FAILURE() << f;
  }

 private:
  std::atomic<bool>& quit_;
  std::vector<std::string> failures_;
};

}  // namespace screen_test
