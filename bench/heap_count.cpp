// The benchmark program's operator new and delete: every block is counted
// by its usable size, so that a benchmark can read the peak of the bytes
// held while its work ran.

#include "heap_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> g_live_bytes{0};
std::atomic<std::int64_t> g_peak_bytes{0};

void note_allocated(void* p) {
  if (!p) return;
  const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
  const auto now = g_live_bytes.fetch_add(size) + size;
  auto peak = g_peak_bytes.load();
  while (now > peak && !g_peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

void note_freed(void* p) {
  if (p) g_live_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}

// Counts and frees a block from the operator new below. Kept out of line:
// inlined into a caller that also sees the matching new, the compiler takes
// the free for a mismatched release.
[[gnu::noinline]] void release(void* p) noexcept {
  note_freed(p);
  std::free(p);
}

}  // namespace

namespace bench_heap {

std::int64_t live_bytes() { return g_live_bytes.load(); }
std::int64_t peak_bytes() { return g_peak_bytes.load(); }
void reset_peak() { g_peak_bytes.store(g_live_bytes.load()); }

}  // namespace bench_heap

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  note_allocated(p);
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
