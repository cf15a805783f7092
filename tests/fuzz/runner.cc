// A small seeded driver for libFuzzer-style entry points, so that the
// harnesses run as plain programs in the sanitizer build: every corpus file
// once as it is, then a fixed number of mutated inputs. Same seed, same
// inputs. Usage: <program> <corpus folder> <count> [seed]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// A harness may bring its own mutator for inputs that byte edits would
// almost always break (libFuzzer's signature): it then makes half of the
// mutated inputs.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned seed) __attribute__((weak));

namespace {

using Bytes = std::vector<std::uint8_t>;

// Large enough for a design that holds every record kind.
constexpr std::size_t kMaxInput = 1 << 17;

std::vector<Bytes> read_corpus(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<Bytes> out;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() <= kMaxInput) out.push_back(std::move(b));
  }
  return out;
}

// Values that sit on the edges of sizes and counts.
constexpr std::uint32_t kInteresting[] = {0,      1,          2,          0x7F,       0x80,      0xFF,
                                          0x100,  0x3FFF,     0x4000,     0x4001,     0x7FFF,    0x8000,
                                          0xFFFF, 0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

void mutate(Bytes& b, const std::vector<Bytes>& corpus, std::mt19937_64& rng) {
  auto pick = [&rng](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 7) {
      case 0:  // flip a bit
        if (!b.empty()) b[pick(b.size())] ^= std::uint8_t(1u << (rng() % 8));
        break;
      case 1:  // a random byte
        if (!b.empty()) b[pick(b.size())] = std::uint8_t(rng());
        break;
      case 2: {  // an edge value, little or big endian
        if (b.size() < 4) break;
        const std::uint32_t v = kInteresting[pick(std::size(kInteresting))];
        const std::size_t at = pick(b.size() - 3);
        const bool big = rng() & 1;
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * (big ? 3 - i : i)));
        break;
      }
      case 3: {  // drop a range
        if (b.empty()) break;
        const std::size_t at = pick(b.size());
        const std::size_t n = 1 + pick(std::min<std::size_t>(b.size() - at, 64));
        b.erase(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
        break;
      }
      case 4: {  // repeat a range
        if (b.empty() || b.size() > kMaxInput / 2) break;
        const std::size_t at = pick(b.size());
        const std::size_t n = 1 + pick(std::min<std::size_t>(b.size() - at, 64));
        const Bytes piece(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
        b.insert(b.begin() + std::ptrdiff_t(pick(b.size() + 1)), piece.begin(), piece.end());
        break;
      }
      case 5: {  // splice in a piece of another input
        const Bytes& other = corpus[pick(corpus.size())];
        if (other.empty() || b.size() > kMaxInput / 2) break;
        const std::size_t at = pick(other.size());
        const std::size_t n = 1 + pick(std::min<std::size_t>(other.size() - at, 256));
        b.insert(b.begin() + std::ptrdiff_t(pick(b.size() + 1)), other.begin() + std::ptrdiff_t(at),
                 other.begin() + std::ptrdiff_t(at + n));
        break;
      }
      default:  // cut the tail
        if (!b.empty()) b.resize(pick(b.size()));
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <corpus folder> <count> [seed]\n", argv[0]);
    return 2;
  }
  const std::vector<Bytes> corpus = read_corpus(argv[1]);
  if (corpus.empty()) {
    std::fprintf(stderr, "no corpus files in %s\n", argv[1]);
    return 2;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  for (const Bytes& b : corpus) LLVMFuzzerTestOneInput(b.data(), b.size());
  std::mt19937_64 rng(seed);
  for (long i = 0; i < count; ++i) {
    Bytes b = corpus[static_cast<std::size_t>(rng() % corpus.size())];
    if (LLVMFuzzerCustomMutator != nullptr && rng() % 2 == 0) {
      const std::size_t size = b.size();
      b.resize(kMaxInput);
      b.resize(LLVMFuzzerCustomMutator(b.data(), size, kMaxInput, static_cast<unsigned>(rng())));
    } else {
      mutate(b, corpus, rng);
    }
    LLVMFuzzerTestOneInput(b.data(), b.size());
  }
  std::printf("%zu corpus files and %ld mutated inputs ran\n", corpus.size(), count);
  return 0;
}
