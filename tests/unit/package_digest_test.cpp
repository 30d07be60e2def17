// The package's digest: XXH3 with 128 bits, in one pass and in pieces.
#include "engine/package_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// XXH3-128 with seed 0 of no bytes, as xxHash publishes it: the digest is the
// standard one, so another tool's digest of a package checks the same.
TEST(PackageDigestTest, TheStandardDigestOfNoBytes) {
  const PackageDigest expected{0x99aa06d3014798d8u, 0x6001c324468d497fu};
  const std::uint8_t none[1] = {};
  const PackageDigest one_pass = package_digest(none, 0);
  EXPECT_EQ(one_pass.high, expected.high);
  EXPECT_EQ(one_pass.low, expected.low);
  PackageDigestStream stream;
  EXPECT_TRUE(stream.digest() == expected) << "nothing added";
  stream.add(none, 0);
  EXPECT_TRUE(stream.digest() == expected) << "an empty piece";
}

// The build computes the digest as the package file streams by; the
// installer computes it in one pass over the embedded bytes.
TEST(PackageDigestTest, PiecesGiveTheOnePassDigest) {
  std::vector<std::uint8_t> bytes(300 * 1024 + 13);
  std::uint32_t x = 11;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  const PackageDigest whole = package_digest(bytes.data(), bytes.size());
  for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{240},
                                  std::size_t{4096}, std::size_t{262144}, bytes.size()}) {
    PackageDigestStream stream;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      stream.add(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_TRUE(stream.digest() == whole) << "pieces of " << piece;
  }
  EXPECT_FALSE(package_digest(bytes.data(), bytes.size() - 1) == whole);
}

}  // namespace
