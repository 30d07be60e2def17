// Compares the package reader over zlib's inflater with the package reader
// over ISA-L's on one compressed package: the bytes they give when read as one
// stream, the records they give when read as the installation reads them
// (ISA-L read ahead on a thread of its own, as the installer does), and
// how the reading ends. Shared by the unit tests and the differential fuzz
// target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace inflater_compare {

enum class Agreement {
  kSame,
  // The ways in which the two libraries are known to differ on damaged data:
  // zlib refuses a Huffman code that leaves some bit patterns unused (an
  // incomplete code) as soon as it reads the block's header; ISA-L accepts it
  // and fails only if an unused pattern comes, so it hands out more bytes.
  kIncompleteCode,
  // Where the compressed bytes stop in the middle of a block, ISA-L may hold
  // back up to 2 bytes that zlib still decodes, because it decodes some
  // literals two or three at a time.
  kHeldBack,
  // Where the data is damaged and also stops short, ISA-L may see the damage
  // (a header that cannot be completed into a valid one, a code that every
  // continuation makes invalid) before zlib has read far enough to see it:
  // it calls the stream corrupt where zlib calls it incomplete, after the
  // same bytes.
  kDamageSeenFirst,
  kDifferent,
};

struct Comparison {
  Agreement agreement;
  std::string details;  // what each reader gave, or how both ended
};

// Reads the records through both readers; where they differ, or when
// `in_other_pieces`, also the whole stream in pieces of changing sizes.
Comparison compare(std::span<const std::uint8_t> compressed, bool in_other_pieces = true);

// `data` as raw DEFLATE from zlib, with this level (0 to 9) and strategy
// (Z_DEFAULT_STRATEGY, Z_FIXED...): closed by a final block, or when not
// `finish`, left without one after a full flush.
std::vector<std::uint8_t> zlib_deflate(std::span<const std::uint8_t> data, int level, int strategy,
                                       bool finish = true);

// A copy of some bytes that ends right where an inaccessible page begins, so
// that reading past its end crashes the test, even from ISA-L's assembly,
// which no sanitizer sees.
class GuardedCopy {
 public:
  explicit GuardedCopy(std::span<const std::uint8_t> bytes);
  ~GuardedCopy();
  GuardedCopy(const GuardedCopy&) = delete;
  GuardedCopy& operator=(const GuardedCopy&) = delete;
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  std::uint8_t* base_ = nullptr;
  std::size_t mapped_ = 0;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace inflater_compare
