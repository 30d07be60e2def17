// Small packages built inside the tests, and scratch folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct Record {
  std::uint8_t kind;     // 1 = folder, anything else = file
  std::string name;      // stored name, "/" separated
  std::string contents;  // files only
};

inline Record dir(std::string name) { return {1, std::move(name), {}}; }
inline Record file(std::string name, std::string contents) {
  return {0, std::move(name), std::move(contents)};
}

// The records' bytes, uncompressed, in the package's record format.
std::vector<std::uint8_t> serialize(const std::vector<Record>& records);

// Raw DEFLATE of `bytes` as one complete stream.
std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& bytes);

inline std::vector<std::uint8_t> package(const std::vector<Record>& records) {
  return deflate_raw(serialize(records));
}

// A fresh empty folder, removed with its contents at destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  // The folder as the installer's portable code names it.
  std::string str() const;
  // `relative` ("/" separated) below the folder, as the installer would name it.
  std::string sub(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& contents);

// Whether this platform refuses a write to a read-only file for this user
// (root on Linux ignores the permission bits).
bool read_only_files_are_enforced();

}  // namespace test
