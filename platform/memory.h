// Memory the installer is about to read through.
#pragma once

#include <cstddef>

namespace platform {

// Asks the system to read the pages of [data, data + size) in now, in large
// reads, as they are about to be read through (the package in the installer's
// image, by the digest check and again by the inflater). A hint: when the
// system declines, the pages come in as they are touched.
void prefetch(const void* data, std::size_t size);

}  // namespace platform
