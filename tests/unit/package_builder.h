// Packages built inside the tests (unit tests, the fuzz target and its
// seeds), in the installer's record format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/package_format.h"

namespace test {

struct Record {
  std::uint8_t kind;     // the installer reads every kind but a folder's as a file
  std::string name;      // stored name, "/" separated
  std::string contents;  // all but folders
};

inline Record dir(std::string name) { return {package_format::kFolderRecord, std::move(name), {}}; }
inline Record file(std::string name, std::string contents) {
  return {package_format::kFileRecord, std::move(name), std::move(contents)};
}

// The records' bytes, uncompressed.
std::vector<std::uint8_t> serialize(const std::vector<Record>& records);

// Raw DEFLATE of `size` bytes at `data` as one complete stream, compressed at
// zlib's `level`.
std::vector<std::uint8_t> deflate_raw(const std::uint8_t* data, std::size_t size, int level = 6);

inline std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& bytes) {
  return deflate_raw(bytes.data(), bytes.size());
}

inline std::vector<std::uint8_t> package(const std::vector<Record>& records) {
  return deflate_raw(serialize(records));
}

}  // namespace test
