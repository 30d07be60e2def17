// The installer's inflater, ISA-L, against the reference, zlib: on the fuzz
// seeds, on damaged packages of every kind and on cut and bit-flipped copies
// of the package the build makes (the one the installer carries), the package reader gives the same
// bytes and ends the same way over both, record by record and as a whole stream, save for the known
// differences between the libraries (inflater_compare.h). Every package is read from a copy that
// ends where an inaccessible page begins, so a read past its end fails the test.
#include "inflater_compare.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "test_support.h"

namespace {

using inflater_compare::Agreement;
using Bytes = std::vector<std::uint8_t>;

inflater_compare::Comparison compare_guarded(std::span<const std::uint8_t> package,
                                             bool in_other_pieces = true) {
  const inflater_compare::GuardedCopy copy(package);
  return inflater_compare::compare(copy.bytes(), in_other_pieces);
}

Bytes bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

Bytes read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// DEFLATE written bit by bit, for streams that no compressor writes.
class BitWriter {
 public:
  void bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      byte_ |= ((value >> i) & 1u) << filled_;
      if (++filled_ == 8) flush();
    }
  }
  // A Huffman code: its most significant bit comes first.
  void code(std::uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) bits(value >> i, 1);
  }
  void header(bool final, int type) {
    bits(final ? 1 : 0, 1);
    bits(type, 2);
  }
  // A literal/length symbol (0 to 287) in the fixed Huffman code.
  void fixed(int symbol) {
    if (symbol < 144) {
      code(0x30 + symbol, 8);
    } else if (symbol < 256) {
      code(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
      code(symbol - 256, 7);
    } else {
      code(0xC0 + symbol - 280, 8);
    }
  }
  void stored(std::span<const std::uint8_t> data, bool final) {
    header(final, 0);
    if (filled_ > 0) flush();
    bits(static_cast<std::uint32_t>(data.size()), 16);
    bits(static_cast<std::uint32_t>(~data.size()), 16);
    out_.insert(out_.end(), data.begin(), data.end());
  }
  // The bytes so far; a last partial byte is padded with zero bits.
  Bytes take() {
    if (filled_ > 0) flush();
    return std::move(out_);
  }
  std::size_t bit_count() const { return out_.size() * 8 + filled_; }

 private:
  void flush() {
    out_.push_back(static_cast<std::uint8_t>(byte_));
    byte_ = 0;
    filled_ = 0;
  }
  Bytes out_;
  std::uint32_t byte_ = 0;
  int filled_ = 0;
};

Bytes random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

TEST(InflaterDifferentialTest, FuzzSeedsReadAlike) {
  // As the extraction's fuzz target reads them: the first byte says whether
  // the rest is a compressed package (odd) or records to compress (even).
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KORVEL_FUZZ_CORPUS)) {
    SCOPED_TRACE(entry.path().filename().string());
    const Bytes seed = read_file_bytes(entry.path());
    ASSERT_FALSE(seed.empty());
    const Bytes rest(seed.begin() + 1, seed.end());
    const auto result = compare_guarded(seed[0] & 1 ? rest : test::deflate_raw(rest));
    EXPECT_EQ(result.agreement, Agreement::kSame) << result.details;
    ++seeds;
  }
  EXPECT_GE(seeds, 20);
}

TEST(InflaterDifferentialTest, DamagedPackagesReadAlike) {
  const Bytes good = test::package({test::file("a.txt", std::string(100000, 'a')), test::dir("d"),
                                    test::file("d/b.bin", "bbb")});
  const Bytes records = test::serialize({test::file("abc.txt", "contents")});

  Bytes trailing = good;
  for (std::uint8_t b : {0x00, 0xFF, 0x13, 0x37}) trailing.push_back(b);

  // Ends at a block boundary with no final block: a stored block, and zlib's
  // own blocks closed by a full flush.
  BitWriter stored_only;
  stored_only.stored(bytes_of("abc"), false);
  const Bytes flushed = inflater_compare::zlib_deflate(bytes_of(std::string(30000, 'x') + "tail"),
                                                       6, Z_DEFAULT_STRATEGY, false);

  // A match reaching before the start of the data, far enough from both ends
  // of the buffers that ISA-L takes its fast path.
  BitWriter too_far;
  too_far.header(true, 1);
  for (int i = 0; i < 2000; ++i) too_far.fixed('a' + i % 26);
  too_far.fixed(257);     // length 3
  too_far.code(22, 5);    // distances 2049 to 3072
  too_far.bits(100, 10);  // 2149, with 2000 bytes written
  for (int i = 0; i < 100; ++i) too_far.fixed('z');
  too_far.fixed(256);

  // Distance code 30, which does not exist, after more than one input window.
  BitWriter bad_distance;
  const Bytes noise = random_bytes(40000, 7);
  bad_distance.stored(std::span(noise).first(30000), false);
  bad_distance.stored(std::span(noise).subspan(30000), false);
  bad_distance.header(true, 1);
  for (int i = 0; i < 1000; ++i) bad_distance.fixed('0' + i % 10);
  bad_distance.fixed(260);
  bad_distance.code(30, 5);
  for (int i = 0; i < 100; ++i) bad_distance.fixed('z');
  bad_distance.fixed(256);

  // Literal/length symbol 286, which does not exist.
  BitWriter bad_symbol;
  bad_symbol.header(true, 1);
  for (int i = 0; i < 500; ++i) bad_symbol.fixed('k');
  bad_symbol.fixed(286);
  for (int i = 0; i < 50; ++i) bad_symbol.fixed('k');
  bad_symbol.fixed(256);

  // A stored block whose length and its complement disagree.
  BitWriter bad_stored;
  bad_stored.header(true, 0);
  bad_stored.bits(0, 5);
  bad_stored.bits(5, 16);
  bad_stored.bits(0, 16);

  struct Case {
    const char* what;
    Bytes package;
  };
  const Case cases[] = {
      {"reserved block type", {0xFF, 0xFF, 0xFF}},
      {"no bytes at all", {}},
      {"empty stream", test::deflate_raw({})},
      {"a good package", good},
      {"bytes after the final block", trailing},
      {"a stored block that is not final", stored_only.take()},
      {"compressed blocks closed by a full flush", flushed},
      {"distance before the start", too_far.take()},
      {"distance code 30 after two windows", bad_distance.take()},
      {"literal/length code 286", bad_symbol.take()},
      {"stored lengths disagree", bad_stored.take()},
      {"data ends after a kind byte",
       test::deflate_raw(Bytes(records.begin(), records.begin() + 1))},
      {"data ends inside a name", test::deflate_raw(Bytes(records.begin(), records.begin() + 5))},
      {"data ends inside a size", test::deflate_raw(Bytes(records.begin(), records.begin() + 14))},
      {"contents end early", test::deflate_raw(Bytes(records.begin(), records.end() - 3))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = compare_guarded(c.package);
    EXPECT_EQ(result.agreement, Agreement::kSame) << result.details;
  }

  // Cut anywhere: the same, or ISA-L holding back at most two bytes.
  for (std::size_t keep = 0; keep < good.size(); keep += 1 + keep / 3) {
    SCOPED_TRACE("cut to " + std::to_string(keep) + " bytes");
    const auto result = compare_guarded(std::span(good).first(keep));
    EXPECT_TRUE(result.agreement == Agreement::kSame || result.agreement == Agreement::kHeldBack)
        << result.details;
  }
}

TEST(InflaterDifferentialTest, KnownDifferencesShowAsDescribed) {
  // A dynamic block whose literal/length code leaves the pattern 11 unused:
  // 'a' is 0, the end of the block 10. zlib refuses the block; ISA-L reads it.
  auto incomplete_code = [](const std::string& body) {
    BitWriter w;
    w.header(true, 2);
    w.bits(0, 5);   // 257 literal/length codes
    w.bits(0, 5);   // 1 distance code
    w.bits(14, 4);  // 18 code length codes, in their fixed order:
    // 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
    for (int length : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2}) w.bits(length, 3);
    // Code length codes: 18 is 0, 1 is 10, 2 is 11.
    w.code(0, 1), w.bits(97 - 11, 7);   // 97 unused literals
    w.code(2, 2);                       // 'a': 1 bit
    w.code(0, 1), w.bits(138 - 11, 7);  // 158 more unused
    w.code(0, 1), w.bits(20 - 11, 7);
    w.code(3, 2);  // end of block: 2 bits
    w.code(2, 2);  // the one distance code: 1 bit
    for (char c : body) w.code(c == 'a' ? 0 : c == 'e' ? 2 : 3, c == 'a' ? 1 : 2);
    return w.take();
  };
  const auto read_through = compare_guarded(incomplete_code("aaaaae"));
  EXPECT_EQ(read_through.agreement, Agreement::kIncompleteCode) << read_through.details;
  EXPECT_NE(read_through.details.find("ISA-L: 5 bytes, then end"), std::string::npos)
      << read_through.details;
  const auto unused_pattern = compare_guarded(incomplete_code("aaa!a"));
  EXPECT_EQ(unused_pattern.agreement, Agreement::kIncompleteCode) << unused_pattern.details;
  EXPECT_NE(unused_pattern.details.find("ISA-L: 3 bytes, then corrupt"), std::string::npos)
      << unused_pattern.details;

  // Six 9-bit literals, then the first 7 bits of code 286 end the data on a
  // byte boundary: every way to go on is invalid, but zlib wants the eighth
  // bit before it says so.
  BitWriter cut_symbol;
  cut_symbol.header(true, 1);
  for (int i = 0; i < 6; ++i) cut_symbol.fixed(0xE9);
  cut_symbol.code(0xC6 >> 1, 7);
  ASSERT_EQ(cut_symbol.bit_count() % 8, 0u);
  const auto cut = compare_guarded(cut_symbol.take());
  EXPECT_EQ(cut.agreement, Agreement::kDamageSeenFirst) << cut.details;
}

TEST(InflaterDifferentialTest, BuiltInPackageWholeCutAndBitFlipped) {
  const Bytes whole_package = read_file_bytes(KORVEL_BUILT_PACKAGE_FILE);
  ASSERT_GT(whole_package.size(), 1000000u) << KORVEL_BUILT_PACKAGE_FILE;
  const std::span<const std::uint8_t> package = whole_package;
  // Record by record only: the whole stream in other pieces is for the
  // smaller packages.
  const auto whole = compare_guarded(package, false);
  EXPECT_EQ(whole.agreement, Agreement::kSame) << whole.details;
  EXPECT_EQ(whole.details, "end");

  std::mt19937_64 random(2024);
  for (int i = 0; i < 3; ++i) {
    const std::size_t keep = random() % package.size();
    SCOPED_TRACE("cut to " + std::to_string(keep) + " bytes");
    const auto result = compare_guarded(package.first(keep), false);
    EXPECT_TRUE(result.agreement == Agreement::kSame || result.agreement == Agreement::kHeldBack)
        << result.details;
  }
  Bytes flipped(package.begin(), package.end());
  for (int i = 0; i < 3; ++i) {
    const std::size_t at = random() % flipped.size();
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (random() % 8));
    SCOPED_TRACE("bit flipped at " + std::to_string(at));
    flipped[at] ^= bit;
    const auto result = compare_guarded(flipped, false);
    EXPECT_NE(result.agreement, Agreement::kDifferent) << result.details;
    flipped[at] ^= bit;
  }
}

}  // namespace
