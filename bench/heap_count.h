#pragma once
// Bytes this program holds on the heap, as counted by its operator new
// (bench/heap_count.cpp): the live total, and the peak since the last reset.

#include <cstdint>

namespace bench_heap {

std::int64_t live_bytes();
std::int64_t peak_bytes();
// Starts a new peak from what is live now.
void reset_peak();

}  // namespace bench_heap
