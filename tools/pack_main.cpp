// korvel_pack: builds the package that the installer carries, and inspects it.
//
//   korvel_pack <product-dir> <out.pkg>
//   korvel_pack --info <in.pkg> [--list] [--header <out.h>]
//
// Packing: tools/packer.h; inspecting: tools/package_inspector.h; the
// header the installer is built with: tools/package_info_header.h.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/package_info_header.h"
#include "tools/package_inspector.h"
#include "tools/packer.h"

namespace fs = std::filesystem;

namespace {

int pack(const fs::path& product, const fs::path& package) {
  const PackageFacts t = pack_product(product, package);
  std::printf("package: %llu folders, %llu files, %llu bytes -> %llu bytes compressed (%.4f)\n",
              static_cast<unsigned long long>(t.folders), static_cast<unsigned long long>(t.files),
              static_cast<unsigned long long>(t.bytes),
              static_cast<unsigned long long>(t.compressed),
              t.bytes ? static_cast<double>(t.compressed) / static_cast<double>(t.bytes) : 0.0);
  return 0;
}

int info(const fs::path& package, bool list, const fs::path& header) {
  PackageFacts t;
  try {
    t = inspect_package(package, list);
  } catch (const Malformed& e) {
    std::fprintf(stderr, "korvel_pack: %s is not a valid package: %s\n", package.string().c_str(),
                 e.what());
    return 1;
  }
  std::printf("package: %llu folders, %llu files, %llu bytes, %llu bytes compressed\n",
              static_cast<unsigned long long>(t.folders), static_cast<unsigned long long>(t.files),
              static_cast<unsigned long long>(t.bytes),
              static_cast<unsigned long long>(t.compressed));
  std::printf("digest: %016llx%016llx (XXH3-128 of the compressed bytes)\n",
              static_cast<unsigned long long>(t.digest.high),
              static_cast<unsigned long long>(t.digest.low));
  if (!header.empty()) {
    write_package_info_header(header, package_info_header(t));
  }
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: korvel_pack <product-dir> <out.pkg>\n"
               "       korvel_pack --info <in.pkg> [--list] [--header <out.h>]\n");
  return 2;
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--info") {
    if (args.size() < 2) {
      return usage();
    }
    bool list = false;
    fs::path header;
    for (std::size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--list") {
        list = true;
      } else if (args[i] == "--header" && i + 1 < args.size()) {
        header = fs::u8path(args[++i]);
      } else {
        return usage();
      }
    }
    return info(fs::u8path(args[1]), list, header);
  }
  if (args.size() != 2 || args[0].rfind("--", 0) == 0) {
    return usage();
  }
  return pack(fs::u8path(args[0]), fs::u8path(args[1]));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvel_pack: %s\n", e.what());
    return 1;
  }
}
