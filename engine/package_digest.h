// The checksum that tells a damaged installer (a broken download, a bad copy)
// from a sound one: 128-bit XXH3 of the package's compressed bytes, computed
// by the build's packing tool with this same code and checked before an
// installation writes anything. Against accidents only: that the installer
// comes unchanged from its maker is what its signature shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct PackageDigest {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

inline bool operator==(const PackageDigest& a, const PackageDigest& b) {
  return a.high == b.high && a.low == b.low;
}
inline bool operator!=(const PackageDigest& a, const PackageDigest& b) { return !(a == b); }

// The digest of `size` bytes at `data`, in one pass.
PackageDigest package_digest(const std::uint8_t* data, std::size_t size);

// The same digest over bytes that arrive in pieces.
class PackageDigestStream {
 public:
  PackageDigestStream();
  ~PackageDigestStream();
  PackageDigestStream(const PackageDigestStream&) = delete;
  PackageDigestStream& operator=(const PackageDigestStream&) = delete;

  void add(const std::uint8_t* data, std::size_t size);
  // The digest of everything added so far.
  PackageDigest digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
