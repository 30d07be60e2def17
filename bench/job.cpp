// The plain jobs the installer is measured against: the package file
// inflated with zlib or with ISA-L, either to nowhere (the floor of an
// installation's speed) or into a folder, record by record, each file written
// in pieces of at most 8 KiB, as the installer's first reader wrote them (it
// now writes up to 256 KiB at a time). No checks of names,
// no preservation, no progress: only the inflating and the writing.
//
// Into a folder, the plain way inflates each piece straight into a buffer of
// one piece, as the installer's first, zlib-only reader did; a larger output
// buffer (":KiB" after the inflater's name) spares zlib the copy of every
// piece into its window. To nowhere, the buffer is 256 KiB.
//
// usage: korvel_bench_job zlib|isal[:<output buffer KiB>] <package> [<target folder>]
#include <fcntl.h>
#include <igzip_lib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "engine/package_format.h"

namespace {

namespace pkg = package_format;

constexpr std::size_t kInputWindow = 32 * 1024;
constexpr std::size_t kPiece = 8 * 1024;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "korvel_bench_job: %s\n", what.c_str());
  std::exit(1);
}

// The package's decompressed bytes, a buffer at a time.
class Inflate {
 public:
  Inflate(bool isal, const std::uint8_t* data, std::size_t size, std::size_t out_size)
      : isal_(isal),
        data_(data),
        size_(size),
        out_size_(out_size),
        out_(new std::uint8_t[out_size]) {
    if (isal_) {
      state_ = std::make_unique<inflate_state>();
      isal_inflate_init(state_.get());
    } else if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) {
      die("inflateInit2");
    }
  }

  // The next decompressed bytes; empty at the end of the stream.
  std::pair<const std::uint8_t*, std::size_t> next() {
    if (done_) return {nullptr, 0};
    return isal_ ? next_isal() : next_zlib();
  }

 private:
  std::pair<const std::uint8_t*, std::size_t> next_isal() {
    inflate_state& s = *state_;
    s.next_out = out_.get();
    s.avail_out = static_cast<std::uint32_t>(out_size_);
    for (;;) {
      if (s.avail_in == 0 && fed_ < size_) {
        const std::size_t n = std::min(kInputWindow, size_ - fed_);
        s.next_in = const_cast<std::uint8_t*>(data_ + fed_);
        s.avail_in = static_cast<std::uint32_t>(n);
        fed_ += n;
      }
      if (isal_inflate(&s) != ISAL_DECOMP_OK) die("corrupt deflate stream");
      if (s.block_state == ISAL_BLOCK_FINISH) {
        done_ = true;
        break;
      }
      if (s.avail_out < out_size_) break;
      // With a small output buffer ISA-L may still hold decoded bytes once
      // every compressed byte is in; only a call that yields nothing means
      // the stream ends early.
      if (s.avail_in == 0 && fed_ == size_) die("incomplete deflate stream");
    }
    return {out_.get(), out_size_ - s.avail_out};
  }

  std::pair<const std::uint8_t*, std::size_t> next_zlib() {
    z_.next_out = out_.get();
    z_.avail_out = static_cast<uInt>(out_size_);
    while (z_.avail_out == out_size_) {
      if (z_.avail_in == 0) {
        if (fed_ == size_) die("incomplete deflate stream");
        const std::size_t n = std::min(kInputWindow, size_ - fed_);
        z_.next_in = const_cast<Bytef*>(data_ + fed_);
        z_.avail_in = static_cast<uInt>(n);
        fed_ += n;
      }
      const int ret = inflate(&z_, Z_NO_FLUSH);
      if (ret == Z_STREAM_END) {
        done_ = true;
        break;
      }
      if (ret != Z_OK && ret != Z_BUF_ERROR) die("corrupt deflate stream");
    }
    return {out_.get(), out_size_ - z_.avail_out};
  }

  bool isal_;
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t out_size_;
  std::size_t fed_ = 0;
  bool done_ = false;
  std::unique_ptr<std::uint8_t[]> out_;
  std::unique_ptr<inflate_state> state_;
  z_stream z_{};
};

// The decompressed bytes as a stream of records.
class Records {
 public:
  explicit Records(Inflate& inflate) : inflate_(inflate) {}

  bool at_end() { return !fill(); }

  void read(void* out, std::size_t n) {
    auto* dst = static_cast<std::uint8_t*>(out);
    while (n > 0) {
      if (!fill()) die("failed to fill whole buffer");
      const std::size_t m = std::min(n, size_ - pos_);
      std::memcpy(dst, data_ + pos_, m);
      pos_ += m;
      dst += m;
      n -= m;
    }
  }

  void write_to(int fd, std::uint64_t n) {
    while (n > 0) {
      if (!fill()) die("failed to fill whole buffer");
      const std::size_t m =
          static_cast<std::size_t>(std::min<std::uint64_t>({n, size_ - pos_, kPiece}));
      for (std::size_t done = 0; done < m;) {
        const ssize_t w = ::write(fd, data_ + pos_ + done, m - done);
        if (w <= 0) die("write: " + std::string(std::strerror(errno)));
        done += static_cast<std::size_t>(w);
      }
      pos_ += m;
      n -= m;
    }
  }

 private:
  bool fill() {
    if (pos_ < size_) return true;
    std::tie(data_, size_) = inflate_.next();
    pos_ = 0;
    return size_ > 0;
  }

  Inflate& inflate_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
};

void make_dirs(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (::mkdir(path.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) {
        die("mkdir " + path.substr(0, i) + ": " + std::strerror(errno));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(
        stderr,
        "usage: korvel_bench_job zlib|isal[:<output buffer KiB>] <package> [<target folder>]\n");
    return 2;
  }
  const std::string inflater = argv[1];
  const std::string name = inflater.substr(0, inflater.find(':'));
  if (name != "zlib" && name != "isal") die("unknown inflater " + name);
  const bool isal = name == "isal";
  std::size_t out_size = argc == 3 ? 256 * 1024 : kPiece;
  if (name.size() < inflater.size()) {
    out_size = std::strtoul(inflater.c_str() + name.size() + 1, nullptr, 10) * 1024;
    if (out_size == 0 || out_size > (1u << 30)) die("bad output buffer size in " + inflater);
  }
  const int fd = ::open(argv[2], O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) die(std::string("open ") + argv[2]);
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) die("mmap");
  Inflate inflate(isal, static_cast<const std::uint8_t*>(map), size, out_size);

  if (argc == 3) {
    std::uint64_t total = 0;
    for (auto chunk = inflate.next(); chunk.second > 0; chunk = inflate.next())
      total += chunk.second;
    std::printf("%llu\n", static_cast<unsigned long long>(total));
    return 0;
  }

  const std::string target = argv[3];
  make_dirs(target);
  Records records(inflate);
  std::uint64_t files = 0;
  while (!records.at_end()) {
    std::uint8_t kind = 0;
    records.read(&kind, 1);
    std::uint8_t length[pkg::kNameLengthBytes];
    records.read(length, sizeof length);
    std::string name(pkg::get_le(length, sizeof length), '\0');
    records.read(name.data(), name.size());
    const std::string path = target + "/" + name;
    if (kind == pkg::kFolderRecord) {
      make_dirs(path);
      continue;
    }
    std::uint8_t size_bytes[pkg::kFileSizeBytes];
    records.read(size_bytes, sizeof size_bytes);
    make_dirs(path.substr(0, path.rfind('/')));
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) die("open " + path + ": " + std::strerror(errno));
    records.write_to(out, pkg::get_le(size_bytes, sizeof size_bytes));
    ::close(out);
    ++files;
  }
  std::printf("%llu files\n", static_cast<unsigned long long>(files));
  return 0;
}
