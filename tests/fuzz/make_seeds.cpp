// Writes the fuzz target's seed corpus: small record streams (first byte even:
// the target compresses them) and the same streams as ready raw DEFLATE
// packages (first byte odd), and the product's stream in every kind of
// DEFLATE block for the inflaters.
//
//   korvel_fuzz_seeds <folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "package_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes records(const std::vector<test::Record>& list) { return test::serialize(list); }

Bytes cut(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

std::map<std::string, Bytes> seeds() {
  using test::dir;
  using test::file;
  const Bytes contents_short = records({file("symboles/a.sym", std::string(100, 'z'))});
  return {
      {"product",
       records({file("vantorel.exe", "MZ" + std::string(30, '\0')), file("LISEZMOI.txt", "Bonjour"),
                dir("profils"), dir("symboles"), file("symboles/Porte.sym", "porte"),
                file("ressources/aide/index.html", "<html></html>")})},
      {"empty", {}},
      {"kind7", records({{7, "sept", "7"}})},
      {"short_after_kind", {package_format::kFileRecord}},
      {"short_in_size", cut(records({file("a", "xyz")}), 8)},
      {"contents_short", cut(contents_short, contents_short.size() - 60)},
      {"traversal", records({file("a\\..\\..\\x", "x"), file("../y", "y")})},
      {"colon", records({file("C:/x", "x")})},
      {"zero_in_name",
       records({file(std::string("..\0x/a", 7), "x"), dir(std::string("d\0e", 3))})},
      {"not_utf8", records({file("\xff\xfe", "")})},
      {"empty_name", records({dir("")})},
      {"file_then_dir_same", records({file("d", "1"), dir("d/e")})},
  };
}

// Raw DEFLATE with zlib's `strategy`, ending a block with a full flush at each
// offset of `flush_at`.
Bytes deflate_shaped(const Bytes& in, int level, int strategy, std::vector<std::size_t> flush_at) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
    return {};
  }
  Bytes out(deflateBound(&z, static_cast<uLong>(in.size())) + 64 * (flush_at.size() + 1));
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  std::size_t start = 0;
  flush_at.push_back(in.size());
  for (std::size_t i = 0; i < flush_at.size(); ++i) {
    const bool last = i + 1 == flush_at.size();
    z.next_in = const_cast<std::uint8_t*>(in.data()) + start;
    z.avail_in = static_cast<uInt>(flush_at[i] - start);
    deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    start = flush_at[i];
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

bool write(const std::filesystem::path& path, std::uint8_t first, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.put(static_cast<char>(first));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvel_fuzz_seeds <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& [name, stream] : seeds()) {
    if (!write(folder / (name + ".records"), 0, stream) ||
        !write(folder / (name + ".deflate"), 1,
               test::deflate_raw(stream.data(), stream.size(), 9))) {
      std::fprintf(stderr, "korvel_fuzz_seeds: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  // The same package in every kind of block: fixed and dynamic Huffman codes,
  // stored blocks, several blocks in a row.
  const Bytes product = seeds().at("product");
  const std::map<std::string, Bytes> shapes = {
      {"fixed", deflate_shaped(product, 9, Z_FIXED, {})},
      {"stored", deflate_shaped(product, 0, Z_DEFAULT_STRATEGY, {})},
      {"huffman_only", deflate_shaped(product, 9, Z_HUFFMAN_ONLY, {})},
      {"blocks", deflate_shaped(product, 9, Z_DEFAULT_STRATEGY, {10, 50, 90})},
  };
  for (const auto& [shape, stream] : shapes) {
    if (stream.empty() || !write(folder / ("product_" + shape + ".deflate"), 1, stream)) {
      std::fprintf(stderr, "korvel_fuzz_seeds: cannot write product_%s\n", shape.c_str());
      return 1;
    }
  }
  return 0;
}
