#include "inflater_compare.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/inflater.h"
#include "engine/package_reader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace inflater_compare {
namespace {

// One reader's reading of the whole stream through read(), in pieces of
// changing sizes.
class StreamSide {
 public:
  explicit StreamSide(std::unique_ptr<Inflater> inflater) : reader_(std::move(inflater)) {}

  // Reads the next piece onto `pending`, unless the stream has ended.
  void more(std::string& pending) {
    static constexpr std::size_t kSizes[] = {1, 7, 8192, 3, 65536, 100, 2};
    if (!end_.empty()) return;
    std::uint8_t piece[65536];
    std::size_t count = 0;
    if (auto error = reader_.read(piece, kSizes[next_++ % std::size(kSizes)], &count)) {
      end_ = *error;
    } else if (count == 0) {
      end_ = "end";
    } else {
      pending.append(reinterpret_cast<const char*>(piece), count);
      total_ += count;
    }
  }
  const std::string& end() const { return end_; }
  std::uint64_t total() const { return total_; }

 private:
  PackageReader reader_;
  std::size_t next_ = 0;
  std::uint64_t total_ = 0;
  std::string end_;
};

struct StreamReadings {
  std::uint64_t zlib_total = 0;
  std::uint64_t isal_total = 0;
  std::string zlib_end;
  std::string isal_end;
  std::uint64_t same = 0;  // length of the prefix both gave alike
};

// Reads the stream through both readers side by side, without holding it.
StreamReadings read_streams(std::span<const std::uint8_t> compressed) {
  StreamSide zlib(make_zlib_inflater(compressed));
  StreamSide isal(make_isal_inflater(compressed));
  std::string zlib_pending;
  std::string isal_pending;
  bool differ = false;
  StreamReadings r;
  for (;;) {
    if (zlib_pending.empty()) zlib.more(zlib_pending);
    if (isal_pending.empty()) isal.more(isal_pending);
    const std::size_t common = std::min(zlib_pending.size(), isal_pending.size());
    if (!differ) {
      const auto mismatch =
          std::mismatch(zlib_pending.begin(), zlib_pending.begin() + common, isal_pending.begin());
      const std::size_t alike = static_cast<std::size_t>(mismatch.first - zlib_pending.begin());
      r.same += alike;
      differ = alike < common;
    }
    zlib_pending.erase(0, common);
    isal_pending.erase(0, common);
    // Once one side has ended, what the other still gives has no match.
    if (!zlib.end().empty() && zlib_pending.empty()) isal_pending.clear();
    if (!isal.end().empty() && isal_pending.empty()) zlib_pending.clear();
    if (!zlib.end().empty() && !isal.end().empty()) break;
  }
  r.zlib_total = zlib.total();
  r.isal_total = isal.total();
  r.zlib_end = zlib.end();
  r.isal_end = isal.end();
  return r;
}

std::uint64_t little_endian(const std::uint8_t* bytes, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes[i];
  return v;
}

// Reads the records as the installation does, without writing anything:
// one line per record (contents as their length and a hash), then how the
// reading ended.
std::string read_records(std::unique_ptr<Inflater> inflater) {
  PackageReader reader(std::move(inflater));
  std::string transcript;
  for (int record = 0;; ++record) {
    const std::string at = "record " + std::to_string(record) + ": ";
    std::uint8_t kind = 0;
    std::size_t count = 0;
    if (auto error = reader.read(&kind, 1, &count)) return transcript + at + "kind: " + *error;
    if (count == 0) return transcript + "end";
    std::uint8_t length[2];
    if (auto error = reader.read_exact(length, 2))
      return transcript + at + "name length: " + *error;
    std::string name(little_endian(length, 2), '\0');
    if (auto error = reader.read_exact(reinterpret_cast<std::uint8_t*>(name.data()), name.size())) {
      return transcript + at + "name: " + *error;
    }
    if (kind == 1) {
      transcript += "dir " + name + "\n";
      continue;
    }
    std::uint8_t size_bytes[8];
    if (auto error = reader.read_exact(size_bytes, 8)) return transcript + at + "size: " + *error;
    const std::uint64_t size = little_endian(size_bytes, 8);
    std::uint64_t copied = 0;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    std::string bad_piece;
    auto error = reader.copy_to(size, [&](const std::uint8_t* data, std::size_t n) {
      if (n == 0 || n > PackageReader::kCopyPiece) bad_piece = " piece of " + std::to_string(n);
      for (std::size_t i = 0; i < n; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
      copied += n;
      return platform::MaybeError();
    });
    transcript +=
        "file " + name + " " + std::to_string(size) + " " + std::to_string(hash) + bad_piece + "\n";
    if (error) return transcript + at + "contents after " + std::to_string(copied) + ": " + *error;
  }
}

// zlib's own reason for refusing the stream, if it refuses it.
std::string zlib_refusal(std::span<const std::uint8_t> compressed) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  std::vector<std::uint8_t> out(65536);
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  int ret;
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    ret = inflate(&z, Z_NO_FLUSH);
  } while (ret == Z_OK);
  std::string reason = ret == Z_DATA_ERROR && z.msg ? z.msg : "";
  inflateEnd(&z);
  return reason;
}

}  // namespace

Comparison compare(std::span<const std::uint8_t> compressed, bool in_other_pieces) {
  const std::string zlib_records = read_records(make_zlib_inflater(compressed));
  // The installer's reading: ISA-L, read ahead on a thread of its own.
  const std::string isal_records =
      read_records(make_read_ahead_inflater(make_isal_inflater(compressed)));
  const StreamReadings r = zlib_records == isal_records && !in_other_pieces
                               ? StreamReadings{}
                               : read_streams(compressed);
  const std::string last = zlib_records.substr(zlib_records.rfind('\n') + 1);
  if (zlib_records == isal_records &&
      (!in_other_pieces ||
       (r.same == r.zlib_total && r.same == r.isal_total && r.zlib_end == r.isal_end))) {
    return {Agreement::kSame, last};
  }

  const std::string refusal = zlib_refusal(compressed);
  const std::string details = "zlib: " + std::to_string(r.zlib_total) + " bytes, then " +
                              r.zlib_end + (refusal.empty() ? "" : " (" + refusal + ")") +
                              "; ISA-L: " + std::to_string(r.isal_total) + " bytes, then " +
                              r.isal_end + "; alike for " + std::to_string(r.same) + " bytes";
  const bool zlib_prefix = r.same == r.zlib_total;
  const bool isal_prefix = r.same == r.isal_total;
  const bool incomplete_code = refusal == "invalid code lengths set" ||
                               refusal == "invalid literal/lengths set" ||
                               refusal == "invalid distances set";
  if (incomplete_code && r.zlib_end == kCorruptDeflate && zlib_prefix) {
    return {Agreement::kIncompleteCode, details};
  }
  if (r.zlib_end == kIncompleteDeflate && r.isal_end == kIncompleteDeflate && isal_prefix &&
      r.zlib_total - r.isal_total <= 2) {
    return {Agreement::kHeldBack, details};
  }
  if (r.zlib_end == kIncompleteDeflate && r.isal_end == kCorruptDeflate && zlib_prefix &&
      isal_prefix) {
    return {Agreement::kDamageSeenFirst, details};
  }
  if (zlib_records == isal_records)
    return {Agreement::kDifferent, details + "\nalike record by record"};
  return {Agreement::kDifferent,
          details + "\nrecord by record, zlib:\n" + zlib_records + "\nISA-L:\n" + isal_records};
}

std::vector<std::uint8_t> zlib_deflate(std::span<const std::uint8_t> data, int level, int strategy,
                                       bool finish) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
  std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, finish ? Z_FINISH : Z_FULL_FLUSH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

#ifdef _WIN32

GuardedCopy::GuardedCopy(std::span<const std::uint8_t> bytes) : size_(bytes.size()) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const std::size_t page = info.dwPageSize;
  mapped_ = (size_ + page - 1) / page * page + page;
  base_ = static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old = 0;
  if (!base_ || !VirtualProtect(base_ + mapped_ - page, page, PAGE_NOACCESS, &old)) std::abort();
  std::uint8_t* data = base_ + mapped_ - page - size_;
  if (size_ > 0) std::memcpy(data, bytes.data(), size_);
  data_ = data;
}

GuardedCopy::~GuardedCopy() { VirtualFree(base_, 0, MEM_RELEASE); }

#else

GuardedCopy::GuardedCopy(std::span<const std::uint8_t> bytes) : size_(bytes.size()) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  mapped_ = (size_ + page - 1) / page * page + page;
  void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  base_ = static_cast<std::uint8_t*>(p);
  if (mprotect(base_ + mapped_ - page, page, PROT_NONE) != 0) std::abort();
  std::uint8_t* data = base_ + mapped_ - page - size_;
  if (size_ > 0) std::memcpy(data, bytes.data(), size_);
  data_ = data;
}

GuardedCopy::~GuardedCopy() { munmap(base_, mapped_); }

#endif

}  // namespace inflater_compare
