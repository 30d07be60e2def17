// The installer's package, as its writer (tools/packer.cpp), its reader
// (engine/install.cpp) and the tests that build packages know it: one raw
// DEFLATE stream (no zlib or gzip wrapper, nothing after the final block) of
// records laid end to end, integers little-endian:
//
//   kind   1 byte   what the record is (RecordKind)
//   length 2 bytes  N, length of the name
//   name   N bytes  path below the installation folder, UTF-8, "/"-separated
//   size   8 bytes  S (files only)
//   data   S bytes  contents (files only)
//
// Order: kProgramFileName first (the installer can start on it while the rest
// streams in), then a depth-first walk of the product folder, each folder's
// entries in byte order of their names and its record right before them. The
// writer writes only the two kinds, and only names that Windows can hold
// (tools/product_names.h, stricter than name_is_safe).
//
// C++17: the host tools build this module in a project of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/product.h"
#include "platform/error.h"

namespace package_format {

// What a record is, as the installer tells records apart; its value is the
// record's kind byte.
enum class RecordKind : std::uint8_t {
  kFile = 0,
  kFolder = 1,
};

// The kind a record's kind byte stands for: a folder for the folder's byte,
// a file for every other byte, so that an installer meeting a kind of a
// later package still writes the record's contents.
constexpr RecordKind kind_of(std::uint8_t byte) {
  return byte == static_cast<std::uint8_t>(RecordKind::kFolder) ? RecordKind::kFolder
                                                                : RecordKind::kFile;
}

// The kind bytes the writer writes.
inline constexpr std::uint8_t kFileRecord = static_cast<std::uint8_t>(RecordKind::kFile);
inline constexpr std::uint8_t kFolderRecord = static_cast<std::uint8_t>(RecordKind::kFolder);

// Widths of the fields that follow the kind, and the longest name.
inline constexpr std::size_t kNameLengthBytes = 2;
inline constexpr std::size_t kFileSizeBytes = 8;
inline constexpr std::size_t kMaxNameBytes = 65535;

// The installed program: the package's first record, at its root.
inline constexpr const char* kProgramFileName = product::kProgramFileName;

// The installer's rule for a record's name: refused when, split at "/" and
// "\", a component is empty, is "..", or holds ":" (drive letters, stream
// suffixes). "\" separates because Windows reads it so: "a\..\..\x" or
// "\Windows\x" would otherwise escape the installation folder. U+0000 is
// refused too: a system call taking a C string would end the name there
// ("..\0x" as "..").
bool name_is_safe(std::string_view name);

// `name` as a message shows it: U+0000 as U+2400 SYMBOL FOR NULL, so that the
// message neither ends early nor hides the character.
std::string shown_name(std::string_view name);

// What a record says about itself before its contents: the kind, the name as
// stored (neither its UTF-8 nor its rules checked) and, for a file, the size
// of the contents that follow.
struct RecordHeader {
  std::uint8_t kind = kFileRecord;  // the byte as stored
  std::string name;
  std::uint64_t size = 0;  // 0 for a folder

  RecordKind record_kind() const { return kind_of(kind); }
};

// Where the record reader takes its bytes from: reads up to `size` bytes into
// `out` and stores how many in `*count`, 0 only at the end of the data.
using ReadSome =
    std::function<platform::MaybeError(std::uint8_t* out, std::size_t size, std::size_t* count)>;

// What a read of exactly n bytes fails with when the data ends first.
inline constexpr const char* kShortRead = "failed to fill whole buffer";

// Reads exactly `size` bytes from `read` into `out`, or fails: kShortRead
// when the data ends first, an error of `read` as it is.
platform::MaybeError read_exact(const ReadSome& read, std::uint8_t* out, std::size_t size);

// Reads the next record's kind, name length, name and, unless it is a folder,
// size, from `read`, which is left at the record's contents. Where a kind is
// due, the end of the data is the package's normal end: `*at_end` becomes
// true and `*header` is left as it was. Anywhere else in the header the end
// fails with kShortRead; an error of `read` is passed on as it is.
platform::MaybeError read_record_header(const ReadSome& read, RecordHeader* header, bool* at_end);

// The unsigned integer stored little-endian in the `width` bytes at `bytes`
// (width at most 8).
inline std::uint64_t get_le(const unsigned char* bytes, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

// Appends the low `width` bytes of `value`, little-endian, to `out` (a
// std::string or a vector of bytes).
template <typename Bytes>
void put_le(Bytes& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    out.push_back(static_cast<typename Bytes::value_type>((value >> (8 * i)) & 0xFF));
  }
}

// Appends a record's kind, name length and name. A file's record goes on with
// put_le(out, size, kFileSizeBytes) and its contents.
template <typename Bytes>
void put_record_header(Bytes& out, std::uint8_t kind, std::string_view name) {
  out.push_back(static_cast<typename Bytes::value_type>(kind));
  put_le(out, name.size(), kNameLengthBytes);
  out.insert(out.end(), name.begin(), name.end());
}

}  // namespace package_format
