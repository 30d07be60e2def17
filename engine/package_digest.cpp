#include "engine/package_digest.h"

// xxHash as a header-only library: no library to link, on either platform.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

PackageDigest from_xxh(XXH128_hash_t h) { return {h.high64, h.low64}; }

}  // namespace

PackageDigest package_digest(const std::uint8_t* data, std::size_t size) {
  return from_xxh(XXH3_128bits(data, size));
}

struct PackageDigestStream::State {
  XXH3_state_t xxh;
};

PackageDigestStream::PackageDigestStream() : state_(std::make_unique<State>()) {
  XXH3_128bits_reset(&state_->xxh);
}

PackageDigestStream::~PackageDigestStream() = default;

void PackageDigestStream::add(const std::uint8_t* data, std::size_t size) {
  XXH3_128bits_update(&state_->xxh, data, size);
}

PackageDigest PackageDigestStream::digest() const {
  return from_xxh(XXH3_128bits_digest(&state_->xxh));
}
