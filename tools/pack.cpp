// korvel_pack: builds the package that the installer carries, and inspects it.
//
//   korvel_pack <product-dir> <out.pkg>
//   korvel_pack --info <in.pkg> [--list] [--header <out.h>]
//
// The package's layout and order are in engine/package_format.h. Packing
// holds the records in memory to compress them in one piece; inspecting
// streams, holding nothing larger than a buffer. Names must be ones Windows
// can hold, which is stricter than the installer's own rule
// (package_format::name_is_safe).

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/package_digest.h"
#include "engine/package_format.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

using package_format::kFileRecord;
using package_format::kFolderRecord;
using package_format::kMaxNameBytes;
using package_format::kProgramFileName;
constexpr std::size_t kBufferBytes = std::size_t{1} << 18;

struct Totals {
  std::uint64_t folders = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;       // sum of the file sizes
  std::uint64_t compressed = 0;  // size of the package
  PackageDigest digest;          // of the compressed bytes, as the installer checks it
};

// Owns a FILE*; closing errors are reported by close().
class File {
 public:
  File(const fs::path& path, const char* mode)
      : path_(path), f_(std::fopen(path.string().c_str(), mode)) {
    if (f_ == nullptr) {
      throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    }
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (f_ != nullptr) {
      std::fclose(f_);
    }
  }
  std::FILE* get() const { return f_; }
  const fs::path& path() const { return path_; }
  void close() {
    std::FILE* f = std::exchange(f_, nullptr);
    if (std::fclose(f) != 0) {
      throw std::runtime_error("cannot write " + path_.string());
    }
  }

 private:
  fs::path path_;
  std::FILE* f_;
};

// Removes a file on scope exit unless released: a failed run leaves no
// half-written output behind.
class RemoveOnFailure {
 public:
  explicit RemoveOnFailure(fs::path path) : path_(std::move(path)) {}
  RemoveOnFailure(const RemoveOnFailure&) = delete;
  RemoveOnFailure& operator=(const RemoveOnFailure&) = delete;
  ~RemoveOnFailure() {
    if (armed_) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  void release() { armed_ = false; }

 private:
  fs::path path_;
  bool armed_ = true;
};

// ---------------------------------------------------------------------------
// Names

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (also with the
// superscript digits 1 to 3), in any case, alone or before an extension:
// Windows opens the device instead of a file of that name.
bool is_reserved_device_name(const std::string& name) {
  const std::string base = platform::ascii_lower(name.substr(0, name.find('.')));
  if (base == "con" || base == "prn" || base == "aux" || base == "nul") {
    return true;
  }
  if (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0) {
    return false;
  }
  const std::string digit = base.substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// Why one component of a path cannot be installed on Windows, or "" if fine.
std::string component_problem(const std::string& name) {
  if (name.empty()) {
    return "empty name";
  }
  if (name == "." || name == "..") {
    return "\".\" or \"..\"";
  }
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || std::strchr("\\:<>\"|?*", ch) != nullptr) {
      return "character not allowed in Windows names";
    }
  }
  if (!platform::is_valid_utf8(name)) {
    return "not UTF-8";
  }
  if (is_reserved_device_name(name)) {
    return "reserved device name in Windows";
  }
  if (name.back() == ' ' || name.back() == '.') {
    return "ends with a space or a period";
  }
  return "";
}

// Why a full record name is not acceptable, or "" if fine. The Windows rules
// above are stricter than the installer's, which is checked last all the same
// so that the two cannot drift apart unnoticed.
std::string path_problem(const std::string& path) {
  if (path.size() > kMaxNameBytes) {
    return "longer than 65535 bytes";
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string problem = component_problem(path.substr(start, slash - start));
    if (!problem.empty()) {
      return problem;
    }
    if (slash == std::string::npos) {
      break;
    }
    start = slash + 1;
  }
  if (!package_format::name_is_safe(path)) {
    return "refused by the installer";
  }
  return "";
}

bool byte_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// ---------------------------------------------------------------------------
// Writing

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
  // level 9 makes, for about a fifth more processor time (bench/pack.py).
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

  const Totals& totals() const { return totals_; }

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
  Totals totals_;
};

bool is_within(const fs::path& inner, const fs::path& outer) {
  const fs::path a = fs::weakly_canonical(inner);
  const fs::path b = fs::weakly_canonical(outer);
  auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return mismatch.first == b.end();
}

int pack(const fs::path& product, const fs::path& package) {
  if (!fs::is_directory(product)) {
    throw std::runtime_error(product.string() + " is not a folder");
  }
  if (is_within(package, product)) {
    throw std::runtime_error("the package must not be written inside the product folder");
  }
  fs::path temp = package;
  temp += ".tmp";
  RemoveOnFailure cleanup(temp);
  Totals totals;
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
  std::printf(
      "package: %llu folders, %llu files, %llu bytes -> %llu bytes compressed (%.4f)\n",
      static_cast<unsigned long long>(totals.folders),
      static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.bytes),
      static_cast<unsigned long long>(totals.compressed),
      totals.bytes ? static_cast<double>(totals.compressed) / static_cast<double>(totals.bytes)
                   : 0.0);
  return 0;
}

// ---------------------------------------------------------------------------
// Reading

struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Checks that each record sits where the packer would have put it: the first
// is the file vantorel.exe, then every record lies inside the folder opened
// most recently (or one of its ancestors) and follows its previous sibling in
// byte order. This also rules out duplicates and records whose folder was
// never declared.
class OrderCheck {
 public:
  void check(unsigned char kind, const std::string& name) {
    const std::string problem = path_problem(name);
    if (!problem.empty()) {
      throw Malformed("record \"" + name + "\": " + problem);
    }
    if (first_) {
      if (kind != kFileRecord || name != kProgramFileName) {
        throw Malformed("the first record must be the file vantorel.exe");
      }
      first_ = false;
      return;
    }
    if (name == kProgramFileName) {
      throw Malformed("vantorel.exe appears twice");
    }
    const std::size_t slash = name.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : name.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    while (open_.size() > 1 && open_.back().first != parent) {
      open_.pop_back();
    }
    if (open_.back().first != parent) {
      throw Malformed("record \"" + name + "\" is not inside the folder just packed before it");
    }
    std::string& previous = open_.back().second;
    if (!previous.empty() && !byte_less(previous, leaf)) {
      throw Malformed("record \"" + name + "\" is out of order or repeated");
    }
    previous = leaf;
    if (kind == kFolderRecord) {
      open_.emplace_back(name, "");
    }
  }

 private:
  bool first_ = true;
  std::vector<std::pair<std::string, std::string>> open_{{"", ""}};  // folder, last child
};

// Splits the inflated bytes into records, whatever the chunking.
class RecordParser {
 public:
  explicit RecordParser(bool list) : list_(list) {}

  void feed(const unsigned char* p, std::size_t n) {
    while (n > 0) {
      if (state_ == State::Contents) {
        const std::uint64_t take = std::min<std::uint64_t>(n, left_);
        left_ -= take;
        p += take;
        n -= static_cast<std::size_t>(take);
        if (left_ == 0) {
          start_record();
        }
        continue;
      }
      const std::size_t take = std::min(n, want_ - field_.size());
      field_.append(reinterpret_cast<const char*>(p), take);
      p += take;
      n -= take;
      if (field_.size() == want_) {
        field_complete();
      }
    }
  }

  bool at_record_boundary() const { return state_ == State::Kind && field_.empty(); }
  const Totals& totals() const { return totals_; }

 private:
  enum class State { Kind, NameLength, Name, Size, Contents };

  static std::uint64_t le(const std::string& s) {
    return package_format::get_le(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  }

  void expect(State state, std::size_t bytes) {
    state_ = state;
    want_ = bytes;
    field_.clear();
  }

  void start_record() { expect(State::Kind, 1); }

  void field_complete() {
    switch (state_) {
      case State::Kind:
        kind_ = static_cast<unsigned char>(field_[0]);
        if (kind_ != kFileRecord && kind_ != kFolderRecord) {
          throw Malformed("unknown record kind " + std::to_string(kind_) + " after " +
                          std::to_string(totals_.files + totals_.folders) + " records");
        }
        expect(State::NameLength, package_format::kNameLengthBytes);
        break;
      case State::NameLength: {
        const std::size_t length = static_cast<std::size_t>(le(field_));
        if (length == 0) {
          throw Malformed("record with an empty name");
        }
        expect(State::Name, length);
        break;
      }
      case State::Name:
        name_ = field_;
        order_.check(kind_, name_);
        if (kind_ == kFolderRecord) {
          ++totals_.folders;
          if (list_) {
            std::printf("dir  %12s %s\n", "", name_.c_str());
          }
          start_record();
        } else {
          expect(State::Size, package_format::kFileSizeBytes);
        }
        break;
      case State::Size:
        left_ = le(field_);
        ++totals_.files;
        totals_.bytes += left_;
        if (list_) {
          std::printf("file %12llu %s\n", static_cast<unsigned long long>(left_), name_.c_str());
        }
        if (left_ == 0) {
          start_record();
        } else {
          state_ = State::Contents;
          field_.clear();
        }
        break;
      case State::Contents: break;
    }
  }

  bool list_;
  State state_ = State::Kind;
  std::size_t want_ = 1;
  std::string field_;
  unsigned char kind_ = 0;
  std::string name_;
  std::uint64_t left_ = 0;
  OrderCheck order_;
  Totals totals_;
};

Totals inspect(const fs::path& package, bool list) {
  File in(package, "rb");
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) {
    throw std::runtime_error("zlib: inflateInit2 failed");
  }
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  std::vector<unsigned char> input(kBufferBytes);
  std::vector<unsigned char> output(kBufferBytes);
  RecordParser parser(list);
  PackageDigestStream digest;
  std::uint64_t compressed = 0;
  bool done = false;
  while (!done) {
    const std::size_t got = std::fread(input.data(), 1, input.size(), in.get());
    if (std::ferror(in.get())) {
      throw std::runtime_error("cannot read " + package.string());
    }
    if (got == 0) {
      throw Malformed("the DEFLATE stream is truncated (no final block)");
    }
    compressed += got;
    digest.add(input.data(), got);
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(got);
    do {
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      const int rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
        throw Malformed(std::string("corrupt DEFLATE data: ") + (z.msg ? z.msg : "?"));
      }
      if (rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
        throw std::runtime_error("zlib: inflate failed");
      }
      parser.feed(output.data(), output.size() - z.avail_out);
      if (rc == Z_STREAM_END) {
        done = true;
        break;
      }
    } while (z.avail_in > 0 || z.avail_out == 0);
  }
  if (z.avail_in != 0 || std::fgetc(in.get()) != EOF) {
    throw Malformed("bytes after the end of the DEFLATE stream");
  }
  if (!parser.at_record_boundary()) {
    throw Malformed("the data ends inside a record");
  }
  Totals totals = parser.totals();
  if (totals.files == 0) {
    throw Malformed("no records");
  }
  totals.compressed = compressed;
  totals.digest = digest.digest();
  return totals;
}

std::string header_text(const Totals& t) {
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

// Writes the header only when its text changes, so that dependents are not
// rebuilt for nothing.
void write_header(const fs::path& path, const std::string& text) {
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

int info(const fs::path& package, bool list, const fs::path& header) {
  Totals t;
  try {
    t = inspect(package, list);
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
    write_header(header, header_text(t));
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
