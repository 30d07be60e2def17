#include "tools/package_info_header.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tools/tool_files.h"

namespace fs = std::filesystem;

std::string package_info_header(const PackageFacts& t) {
  std::ostringstream h;
  h << "// Generated from the built-in package; do not edit.\n"
       "#pragma once\n"
       "#include <cstdint>\n"
       "inline constexpr std::uint64_t kPackageTotalBytes = "
    << t.bytes << "ULL;   // sum of the file sizes\n"
    << "inline constexpr std::uint64_t kPackageFileCount = " << t.files << "ULL;\n"
    << "inline constexpr std::uint64_t kPackageFolderCount = " << t.folders << "ULL;\n"
    << "inline constexpr std::uint64_t kPackageCompressedBytes = " << t.compressed << "ULL;\n"
    << "// Digest of the compressed bytes, checked before every installation.\n"
    << std::hex << std::setfill('0') << "inline constexpr std::uint64_t kPackageDigestHigh = 0x"
    << std::setw(16) << t.digest.high << "ULL;\n"
    << "inline constexpr std::uint64_t kPackageDigestLow = 0x" << std::setw(16) << t.digest.low
    << "ULL;\n";
  return h.str();
}

void write_package_info_header(const fs::path& path, const std::string& text) {
  {
    std::ifstream old(path, std::ios::binary);
    if (old && std::string(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()) ==
                   text) {
      std::printf("header: %s (unchanged)\n", path.string().c_str());
      return;
    }
  }
  fs::path temp = path;
  temp += ".tmp";
  RemoveOnFailure cleanup(temp);
  {
    File out(temp, "wb");
    if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size()) {
      throw std::runtime_error("cannot write " + temp.string());
    }
    out.close();
  }
  fs::rename(temp, path);
  cleanup.release();
  std::printf("header: %s (written)\n", path.string().c_str());
}
