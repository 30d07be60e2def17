// Memory the installer is about to read through.
#pragma once

#include <cstddef>

namespace platform {

// Asks the system to bring the pages of [data, data + size) into memory now,
// in large reads, because they are about to be read from the first byte to
// the last (the package inside the installer's own image, read once by the
// digest check and again by the inflater). Only a hint: when the system
// declines, nothing changes and the pages come in as they are touched.
void prefetch(const void* data, std::size_t size);

}  // namespace platform
