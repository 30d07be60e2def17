// Feeds a compressed package to the package reader over each of the two
// inflaters and compares what they give: the same bytes and the same end,
// save for the known differences between the libraries (inflater_compare.h).
// As in the extraction's target, the first byte picks how the rest is used:
// as the compressed package itself (odd), or as data that zlib compresses
// here (even), with a level and strategy that the first byte picks too, so
// that streams of every block type and shape come through whole. The package
// lies right before an inaccessible page, so a read past its end crashes.
// At exit, prints how many inputs ended in each kind of agreement.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "inflater_compare.h"

namespace {

using inflater_compare::Agreement;

unsigned long long counts[5];

void print_counts() {
  std::fprintf(
      stderr,
      "inflate_diff: alike %llu, incomplete code %llu, held back %llu, damage seen first %llu\n",
      counts[0], counts[1], counts[2], counts[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = std::atexit(print_counts) == 0;
  (void)registered;
  if (size == 0) return 0;
  std::vector<std::uint8_t> package;
  if (data[0] & 1) {
    package.assign(data + 1, data + size);
  } else {
    static constexpr int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE,
                                          Z_FIXED};
    package = inflater_compare::zlib_deflate({data + 1, size - 1}, (data[0] >> 1) % 10,
                                             kStrategies[(data[0] >> 5) % 5]);
  }
  const inflater_compare::GuardedCopy copy(package);
  const auto result = inflater_compare::compare(copy.bytes());
  if (result.agreement == Agreement::kDifferent) {
    std::fprintf(stderr, "%s\n", result.details.c_str());
    std::abort();
  }
  ++counts[static_cast<int>(result.agreement)];
  return 0;
}
