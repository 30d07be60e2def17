#include "engine/package_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace pkg = package_format;

// Hands out `bytes` one at a time, as a reader may when its output is cut
// short, then fails with `error` if one is given, or reports the end.
struct ByteSource {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> error;
  std::size_t at = 0;

  pkg::ReadSome reader() {
    return [this](std::uint8_t* out, std::size_t size, std::size_t* count) {
      *count = 0;
      if (size == 0) return platform::MaybeError();
      if (at == bytes.size()) return error;
      out[0] = bytes[at++];
      *count = 1;
      return platform::MaybeError();
    };
  }
};

TEST(PackageFormatTest, ReadsRecordHeaders) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint8_t kind;
    std::string name;
    std::uint64_t size;
    std::size_t left;  // bytes after the header: the contents
  };
  const Case cases[] = {
      {"folder: no size field", {1, 3, 0, 'a', '/', 'b', 0, 9}, 1, "a/b", 0, 2},
      {"file: 8-byte size, contents follow",
       {0, 1, 0, 'x', 0x02, 0x01, 0, 0, 0, 0, 0, 0, 'h', 'i'},
       0,
       "x",
       0x0102,
       2},
      {"other kind: a file",
       {7, 1, 0, 'y', 5, 0, 0, 0, 0, 0, 0, 0x80},
       7,
       "y",
       0x8000000000000005,
       0},
      {"name of length 0", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 0, "", 1, 0},
      {"name length little-endian", {1, 0, 1}, 1, std::string(256, 'n'), 0, 0},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    if (c.name.size() == 256) c.bytes.insert(c.bytes.end(), 256, 'n');
    ByteSource source{c.bytes, std::nullopt};
    pkg::RecordHeader header;
    bool at_end = true;
    EXPECT_EQ(pkg::read_record_header(source.reader(), &header, &at_end), std::nullopt);
    EXPECT_FALSE(at_end);
    EXPECT_EQ(header.kind, c.kind);
    EXPECT_EQ(header.record_kind() == package_format::RecordKind::kFolder, c.kind == 1);
    EXPECT_EQ(header.name, c.name);
    EXPECT_EQ(header.size, c.size);
    EXPECT_EQ(source.bytes.size() - source.at, c.left);
  }
}

TEST(PackageFormatTest, EndOfDataIsTheEndOnlyWhereAKindIsDue) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> error;
    bool at_end;
  };
  const std::string short_read = pkg::kShortRead;
  const Case cases[] = {
      {"no byte at all: the end", {}, std::nullopt, true},
      {"after the kind", {0}, short_read, false},
      {"inside the name length", {0, 4}, short_read, false},
      {"inside the name", {1, 4, 0, 'a', 'b'}, short_read, false},
      {"before a file's size", {0, 1, 0, 'a'}, short_read, false},
      {"inside a file's size", {0, 1, 0, 'a', 1, 2, 3}, short_read, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteSource source{c.bytes, std::nullopt};
    pkg::RecordHeader header{9, "kept", 42};
    bool at_end = !c.at_end;
    EXPECT_EQ(pkg::read_record_header(source.reader(), &header, &at_end), c.error);
    EXPECT_EQ(at_end, c.at_end);
    // A header that could not be read leaves the caller's record alone.
    EXPECT_EQ(header.kind, 9);
    EXPECT_EQ(header.name, "kept");
  }
}

TEST(PackageFormatTest, PassesOnTheSourcesError) {
  const std::string damaged = "corrupt deflate stream";
  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{}, {0}, {0, 2, 0, 'a'}, {0, 1, 0, 'a', 1}}) {
    SCOPED_TRACE(bytes.size());
    ByteSource source{bytes, damaged};
    pkg::RecordHeader header;
    bool at_end = true;
    EXPECT_EQ(pkg::read_record_header(source.reader(), &header, &at_end), damaged);
    EXPECT_FALSE(at_end);
  }
}

}  // namespace
