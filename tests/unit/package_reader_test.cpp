// ThreadSanitizer: these tests start threads.
#include "engine/package_reader.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Both inflaters, the build's and the other, behave the same here, on the
// reader's thread and read ahead on a thread of their own.
struct Choice {
  const char* name;
  std::unique_ptr<Inflater> (*make)(std::span<const std::uint8_t>);
};
std::unique_ptr<Inflater> isal_read_ahead(std::span<const std::uint8_t> compressed) {
  return make_read_ahead_inflater(make_isal_inflater(compressed));
}
std::unique_ptr<Inflater> zlib_read_ahead(std::span<const std::uint8_t> compressed) {
  return make_read_ahead_inflater(make_zlib_inflater(compressed));
}
const Choice kInflaters[] = {{"ISA-L", make_isal_inflater},
                             {"zlib", make_zlib_inflater},
                             {"ISA-L read ahead", isal_read_ahead},
                             {"zlib read ahead", zlib_read_ahead}};

// Bytes that DEFLATE hardly compresses.
std::string noise(std::size_t size) {
  std::string data;
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    data += static_cast<char>(x >> 24);
  }
  return data;
}

TEST(PackageReaderTest, ReadsAcrossManyInputChunksAndEndsCleanly) {
  // Poorly compressible contents make the compressed stream span several
  // 32 KiB input windows, and more than the 1 MiB read ahead.
  const std::string data = noise(1300000);
  const auto compressed = test::deflate_raw(bytes_of(data));
  ASSERT_GT(compressed.size(), 4 * PackageReader::kInputChunk);

  for (const Choice& inflater : kInflaters) {
    SCOPED_TRACE(inflater.name);
    PackageReader reader(inflater.make(compressed));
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
  for (const Choice& inflater : kInflaters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(inflater.name) + ", " + c.what);
      PackageReader reader(inflater.make(c.stream));
      std::vector<std::uint8_t> out(c.want);
      const auto error = reader.read_exact(out.data(), out.size());
      ASSERT_TRUE(error);
      EXPECT_EQ(*error, c.error);
    }
  }
}

TEST(PackageReaderTest, BytesBeforeTheDamageComeFirstThenTheErrorStays) {
  // A stored block of 5 bytes, not final, then a block of the reserved type.
  const std::vector<std::uint8_t> stream = {0x00, 0x05, 0x00, 0xFA, 0xFF, 'h',
                                            'e',  'l',  'l',  'o',  0x07};
  for (const Choice& inflater : kInflaters) {
    SCOPED_TRACE(inflater.name);
    PackageReader reader(inflater.make(stream));
    std::uint8_t out[100];
    std::size_t count = 0;
    EXPECT_FALSE(reader.read(out, sizeof out, &count));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), count), "hello");
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(reader.read(out, sizeof out, &count), std::optional<std::string>(kCorruptDeflate));
      EXPECT_EQ(count, 0u);
    }
    EXPECT_EQ(reader.skip(1), std::optional<std::string>(kCorruptDeflate));
  }
}

TEST(PackageReaderTest, EmptyStreamIsAnEmptyPackage) {
  const auto empty = test::deflate_raw({});
  for (const Choice& inflater : kInflaters) {
    SCOPED_TRACE(inflater.name);
    PackageReader reader(inflater.make(empty));
    std::uint8_t b;
    std::size_t count = 1;
    EXPECT_FALSE(reader.read(&b, 1, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(reader.read_exact(&b, 1), std::optional<std::string>(kShortRead));
  }
}

TEST(PackageReaderTest, ReaderLeftMidwayStopsReadingAhead) {
  // The reader goes away while the thread has filled what it may and waits,
  // and while it is still inflating: both end at once.
  const std::string data = noise(3000000);
  const auto compressed = test::deflate_raw(bytes_of(data));
  for (const std::size_t read_first : {std::size_t{1}, std::size_t{1500000}}) {
    SCOPED_TRACE(read_first);
    PackageReader reader(compressed);
    std::string first(read_first, '\0');
    ASSERT_FALSE(reader.read_exact(reinterpret_cast<std::uint8_t*>(first.data()), first.size()));
    EXPECT_EQ(first, data.substr(0, read_first));
  }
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
