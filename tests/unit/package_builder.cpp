#include "package_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace test {

std::vector<std::uint8_t> serialize(const std::vector<Record>& records) {
  std::vector<std::uint8_t> out;
  for (const Record& r : records) {
    package_format::put_record_header(out, r.kind, r.name);
    if (r.kind != package_format::kFolderRecord) {
      package_format::put_le(out, r.contents.size(), package_format::kFileSizeBytes);
      out.insert(out.end(), r.contents.begin(), r.contents.end());
    }
  }
  return out;
}

std::vector<std::uint8_t> deflate_raw(const std::uint8_t* data, std::size_t size, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::vector<std::uint8_t> out(deflateBound(&z, size) + 16);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace test
