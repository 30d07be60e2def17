// Writes the fuzz target's seed corpus: small record streams (first byte even:
// the target compresses them) and the same streams as ready raw DEFLATE
// packages (first byte odd).
//
//   korvel_fuzz_seeds <folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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
      {"not_utf8", records({file("\xff\xfe", "")})},
      {"empty_name", records({dir("")})},
      {"file_then_dir_same", records({file("d", "1"), dir("d/e")})},
  };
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
  return 0;
}
