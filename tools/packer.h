// Packing a product folder into the installer's package: the file
// kProgramFileName first, then a depth-first walk in byte order of the names
// (engine/package_format.h), every name one Windows can hold
// (tools/product_names.h), compressed as one raw DEFLATE stream by
// libdeflate at its strongest level. The same folder always gives the same
// bytes.
#pragma once

#include <filesystem>

#include "tools/package_facts.h"

// Packs `product` into `package` and returns its counts and compressed size
// (no digest). Throws std::runtime_error with the reason when the folder
// cannot be packed: no vantorel.exe, a name Windows cannot hold, names that
// differ only by case, a link, a file that changes while it is read, a
// package inside the product folder. Nothing is left at `package` then.
PackageFacts pack_product(const std::filesystem::path& product,
                          const std::filesystem::path& package);
