#pragma once
// The bench program's counting allocator (bench/read_memory.cpp replaces the
// global operator new): the bytes held on the heap now, and the most held
// since the peak was last reset.

#include <cstdint>

namespace bench_heap {

std::int64_t live_bytes();
std::int64_t peak_bytes();
// Starts a new peak from the bytes held now.
void reset_peak();

}  // namespace bench_heap
