#include "engine/package_reader.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(PackageReaderTest, ReadsAcrossManyInputChunksAndEndsCleanly) {
  // Poorly compressible contents make the compressed stream span several
  // 32 KiB input windows.
  std::string data;
  std::uint32_t x = 12345;
  for (int i = 0; i < 300000; ++i) {
    x = x * 1103515245u + 12345u;
    data += static_cast<char>(x >> 24);
  }
  const auto compressed = test::deflate_raw(bytes_of(data));
  ASSERT_GT(compressed.size(), 4 * PackageReader::kInputChunk);

  PackageReader reader(compressed);
  std::string seen;
  ASSERT_FALSE(reader.copy_to(data.size() - 10, [&](const std::uint8_t* p, std::size_t n) {
    EXPECT_LE(n, PackageReader::kCopyPiece);
    seen.append(reinterpret_cast<const char*>(p), n);
    return std::optional<std::string>();
  }));
  std::uint8_t tail[10];
  ASSERT_FALSE(reader.read_exact(tail, 10));
  seen.append(reinterpret_cast<const char*>(tail), 10);
  EXPECT_EQ(seen, data);
  std::size_t end_count = 1;
  const auto end_error = reader.read(tail, 1, &end_count);
  EXPECT_EQ(end_count, 0u);
  EXPECT_FALSE(end_error);
}

TEST(PackageReaderTest, ReportsEachKindOfBadStream) {
  const auto good = test::deflate_raw(bytes_of(std::string(5000, 'k') + "end"));
  auto truncated = good;
  truncated.resize(good.size() / 2);
  // Block type 3 is reserved: not DEFLATE data.
  const std::vector<std::uint8_t> corrupt = {0xFF, 0xFF, 0xFF, 0xFF};

  struct Case {
    const char* what;
    std::vector<std::uint8_t> stream;
    std::size_t want;
    const char* error;
  };
  const Case cases[] = {
      {"corrupt", corrupt, 1, kCorruptDeflate},
      {"incomplete", truncated, 5003, kIncompleteDeflate},
      {"no bytes at all", {}, 1, kIncompleteDeflate},
      {"data ends before an exact read", good, 5004, kShortRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackageReader reader(c.stream);
    std::vector<std::uint8_t> out(c.want);
    const auto error = reader.read_exact(out.data(), out.size());
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, c.error);
  }
}

TEST(PackageReaderTest, EmptyStreamIsAnEmptyPackage) {
  const auto empty = test::deflate_raw({});
  PackageReader reader(empty);
  std::uint8_t b;
  std::size_t count = 1;
  const auto error = reader.read(&b, 1, &count);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(error);
}

TEST(PackageReaderTest, SinkErrorStopsTheCopy) {
  const auto compressed = test::deflate_raw(bytes_of(std::string(20000, 'x')));
  PackageReader reader(compressed);
  int pieces = 0;
  const auto error = reader.copy_to(20000, [&](const std::uint8_t*, std::size_t) {
    ++pieces;
    return std::optional<std::string>("disk full");
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "disk full");
  EXPECT_EQ(pieces, 1);
}

}  // namespace
