#include "tools/packer.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/package_format.h"
#include "platform/text.h"
#include "tools/product_names.h"
#include "tools/tool_files.h"

namespace fs = std::filesystem;

namespace {

using package_format::kFileRecord;
using package_format::kFolderRecord;
using package_format::kProgramFileName;
using product_names::byte_less;
using product_names::path_problem;

// Gathers the records and compresses them as one raw DEFLATE stream at the
// end. libdeflate compresses whole buffers only (it has no streaming
// interface), so the records are held in memory: about the product's size,
// which a build machine has to spare.
class DeflateWriter {
 public:
  explicit DeflateWriter(File& out) : out_(out) {}

  void write(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    records_.insert(records_.end(), p, p + n);
  }

  // Compresses what was written and writes it out; the same records always
  // give the same bytes.
  void finish() {
    struct Compressor {
      libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
      ~Compressor() {
        if (c != nullptr) libdeflate_free_compressor(c);
      }
    } compressor;
    if (compressor.c == nullptr) {
      throw std::runtime_error("libdeflate: cannot allocate a compressor");
    }
    std::vector<unsigned char> compressed(
        libdeflate_deflate_compress_bound(compressor.c, records_.size()));
    const std::size_t n = libdeflate_deflate_compress(
        compressor.c, records_.data(), records_.size(), compressed.data(), compressed.size());
    if (n == 0) {
      throw std::runtime_error("libdeflate: compression failed");
    }
    if (std::fwrite(compressed.data(), 1, n, out_.get()) != n) {
      throw std::runtime_error("cannot write " + out_.path().string());
    }
    compressed_ = n;
  }

  std::uint64_t compressed() const { return compressed_; }

 private:
  // libdeflate's strongest level: a package about 6 % smaller than zlib's
  // level 9 makes, for about a quarter more processor time (bench/pack.py).
  static constexpr int kLevel = 12;

  File& out_;
  std::vector<unsigned char> records_;
  std::uint64_t compressed_ = 0;
};

class Packer {
 public:
  Packer(fs::path root, DeflateWriter& out)
      : root_(std::move(root)), out_(out), chunk_(std::size_t{1} << 20) {}

  void pack() {
    const fs::path first = root_ / kProgramFileName;
    const fs::file_status status = fs::symlink_status(first);
    if (!fs::is_regular_file(status)) {
      throw std::runtime_error(first.string() + " is missing or not a regular file");
    }
    file_record(kProgramFileName, first);
    walk(root_, "");
  }

  const PackageFacts& totals() const { return totals_; }

 private:
  struct Entry {
    std::string name;
    bool folder;
  };

  void walk(const fs::path& dir, const std::string& rel) {
    std::vector<Entry> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
      std::string name = e.path().filename().u8string();
      const std::string shown = rel.empty() ? name : rel + "/" + name;
      const fs::file_status status = e.symlink_status();
      if (fs::is_symlink(status)) {
        throw std::runtime_error("symbolic link not allowed in the product: " + shown);
      }
      if (!fs::is_directory(status) && !fs::is_regular_file(status)) {
        throw std::runtime_error("neither a file nor a folder: " + shown);
      }
      if (rel.empty() && name == kProgramFileName) {
        continue;  // already packed first
      }
      entries.push_back({std::move(name), fs::is_directory(status)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return byte_less(a.name, b.name); });
    std::set<std::string> folded;
    for (const Entry& e : entries) {
      const std::string path = rel.empty() ? e.name : rel + "/" + e.name;
      if (!folded.insert(platform::ascii_lower(e.name)).second) {
        throw std::runtime_error("names differing only by case would collide on Windows: " + path);
      }
      if (e.folder) {
        header(kFolderRecord, path);
        ++totals_.folders;
        walk(dir / fs::u8path(e.name), path);
      } else {
        file_record(path, dir / fs::u8path(e.name));
      }
    }
  }

  void header(unsigned char kind, const std::string& path) {
    const std::string problem = path_problem(path);
    if (!problem.empty()) {
      throw std::runtime_error("cannot pack \"" + path + "\": " + problem);
    }
    std::string h;
    package_format::put_record_header(h, kind, path);
    out_.write(h.data(), h.size());
  }

  void file_record(const std::string& path, const fs::path& source) {
    File in(source, "rb");
    const std::uint64_t size = fs::file_size(source);
    header(kFileRecord, path);
    std::string s;
    package_format::put_le(s, size, package_format::kFileSizeBytes);
    out_.write(s.data(), s.size());
    std::uint64_t copied = 0;
    for (;;) {
      const std::size_t got = std::fread(chunk_.data(), 1, chunk_.size(), in.get());
      if (got == 0) {
        break;
      }
      copied += got;
      if (copied > size) {
        break;
      }
      out_.write(chunk_.data(), got);
    }
    if (std::ferror(in.get()) || copied != size) {
      throw std::runtime_error(source.string() + " could not be read or changed while packing");
    }
    ++totals_.files;
    totals_.bytes += size;
  }

  fs::path root_;
  DeflateWriter& out_;
  std::vector<char> chunk_;
  PackageFacts totals_;
};

bool is_within(const fs::path& inner, const fs::path& outer) {
  const fs::path a = fs::weakly_canonical(inner);
  const fs::path b = fs::weakly_canonical(outer);
  auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return mismatch.first == b.end();
}

}  // namespace

PackageFacts pack_product(const fs::path& product, const fs::path& package) {
  if (!fs::is_directory(product)) {
    throw std::runtime_error(product.string() + " is not a folder");
  }
  if (is_within(package, product)) {
    throw std::runtime_error("the package must not be written inside the product folder");
  }
  fs::path temp = package;
  temp += ".tmp";
  RemoveOnFailure cleanup(temp);
  PackageFacts totals;
  {
    File out(temp, "wb");
    DeflateWriter deflater(out);
    Packer packer(product, deflater);
    packer.pack();
    deflater.finish();
    out.close();
    totals = packer.totals();
    totals.compressed = deflater.compressed();
  }
  fs::rename(temp, package);
  cleanup.release();
  return totals;
}
