#include "tools/package_inspector.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/package_digest.h"
#include "engine/package_format.h"
#include "platform/error.h"
#include "tools/product_names.h"
#include "tools/tool_files.h"

namespace fs = std::filesystem;

namespace {

using package_format::kFileRecord;
using package_format::kFolderRecord;
using package_format::kProgramFileName;
using product_names::byte_less;
using product_names::path_problem;
constexpr std::size_t kBufferBytes = std::size_t{1} << 18;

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

// The package file inflated as the records are read, through zlib. DEFLATE
// damage comes back as the reason the package is malformed; a file that
// cannot be read throws.
class InflatingSource {
 public:
  explicit InflatingSource(const fs::path& path) : file_(path, "rb"), input_(kBufferBytes) {
    if (inflateInit2(&z_, -15) != Z_OK) {
      throw std::runtime_error("zlib: inflateInit2 failed");
    }
  }
  InflatingSource(const InflatingSource&) = delete;
  InflatingSource& operator=(const InflatingSource&) = delete;
  ~InflatingSource() { inflateEnd(&z_); }

  // Up to `size` inflated bytes into `out`; `*count` is 0 only once the
  // DEFLATE stream has ended.
  platform::MaybeError read(std::uint8_t* out, std::size_t size, std::size_t* count) {
    *count = 0;
    while (*count == 0 && size > 0 && !ended_) {
      z_.next_out = out;
      z_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, kBufferBytes));
      const uInt asked = z_.avail_out;
      // zlib may hold decoded bits of input it has taken: more input is
      // needed only when it makes no progress without it.
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
        return std::string("corrupt DEFLATE data: ") + (z_.msg ? z_.msg : "?");
      }
      if (rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
        throw std::runtime_error("zlib: inflate failed");
      }
      *count = asked - z_.avail_out;
      ended_ = rc == Z_STREAM_END;
      if (*count == 0 && !ended_ && z_.avail_in == 0) {
        const std::size_t got = std::fread(input_.data(), 1, input_.size(), file_.get());
        if (std::ferror(file_.get())) {
          throw std::runtime_error("cannot read " + file_.path().string());
        }
        if (got == 0) {
          return std::string("the DEFLATE stream is truncated (no final block)");
        }
        compressed_ += got;
        digest_.add(input_.data(), got);
        z_.next_in = input_.data();
        z_.avail_in = static_cast<uInt>(got);
      }
    }
    return std::nullopt;
  }

  // After the stream's end: nothing may follow it in the file.
  platform::MaybeError check_nothing_follows() {
    if (z_.avail_in != 0 || std::fgetc(file_.get()) != EOF) {
      return std::string("bytes after the end of the DEFLATE stream");
    }
    return std::nullopt;
  }

  std::uint64_t compressed() const { return compressed_; }
  PackageDigest digest() const { return digest_.digest(); }

 private:
  File file_;
  z_stream z_{};
  std::vector<std::uint8_t> input_;
  PackageDigestStream digest_;
  std::uint64_t compressed_ = 0;
  bool ended_ = false;
};

// The inspector's word for the data ending inside a record; other reasons
// pass as they are.
void refuse(const std::string& reason) {
  throw Malformed(reason == package_format::kShortRead ? "the data ends inside a record" : reason);
}

}  // namespace

PackageFacts inspect_package(const fs::path& package, bool list) {
  InflatingSource source(package);
  const package_format::ReadSome read = [&source](std::uint8_t* out, std::size_t size,
                                                  std::size_t* count) {
    return source.read(out, size, count);
  };
  OrderCheck order;
  PackageFacts facts;
  std::vector<std::uint8_t> contents(kBufferBytes);
  for (;;) {
    // The installer's own reading of a record's header; the packer's rules
    // on top of it.
    package_format::RecordHeader header;
    bool at_end = false;
    if (auto error = package_format::read_record_header(read, &header, &at_end)) refuse(*error);
    if (at_end) break;
    if (header.kind != kFileRecord && header.kind != kFolderRecord) {
      refuse("unknown record kind " + std::to_string(header.kind) + " after " +
             std::to_string(facts.files + facts.folders) + " records");
    }
    if (header.name.empty()) refuse("record with an empty name");
    order.check(header.kind, header.name);
    if (header.record_kind() == package_format::RecordKind::kFolder) {
      ++facts.folders;
      if (list) std::printf("dir  %12s %s\n", "", header.name.c_str());
      continue;
    }
    ++facts.files;
    facts.bytes += header.size;
    if (list) {
      std::printf("file %12llu %s\n", static_cast<unsigned long long>(header.size),
                  header.name.c_str());
    }
    for (std::uint64_t left = header.size; left > 0;) {
      std::size_t count = 0;
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, contents.size()));
      if (auto error = source.read(contents.data(), want, &count)) refuse(*error);
      if (count == 0) refuse(package_format::kShortRead);
      left -= count;
    }
  }
  if (auto error = source.check_nothing_follows()) refuse(*error);
  if (facts.files == 0) refuse("no records");
  facts.compressed = source.compressed();
  facts.digest = source.digest();
  return facts;
}
