#include "tools/package_inspector.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/package_format.h"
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
  const PackageFacts& totals() const { return totals_; }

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
  PackageFacts totals_;
};

}  // namespace

PackageFacts inspect_package(const fs::path& package, bool list) {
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
  PackageFacts totals = parser.totals();
  if (totals.files == 0) {
    throw Malformed("no records");
  }
  totals.compressed = compressed;
  totals.digest = digest.digest();
  return totals;
}
