// What the packer and the inspector tell of a package: its counts, its size
// and, from the inspector, the digest the installer checks.
#pragma once

#include <cstdint>

#include "engine/package_digest.h"

struct PackageFacts {
  std::uint64_t folders = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;       // sum of the file sizes
  std::uint64_t compressed = 0;  // size of the package
  PackageDigest digest;          // of the compressed bytes; set by the inspector only
};
