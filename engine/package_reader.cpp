#include "engine/package_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

struct PackageReader::State {
  z_stream stream{};
  std::span<const std::uint8_t> input;
  std::size_t consumed = 0;  // bytes of `input` handed to zlib so far
  bool finished = false;     // the stream's final block has ended
  std::optional<std::string> error;
};

PackageReader::PackageReader(std::span<const std::uint8_t> compressed)
    : state_(std::make_unique<State>()) {
  state_->input = compressed;
  // Negative window bits: raw DEFLATE, no zlib header or checksum.
  if (inflateInit2(&state_->stream, -MAX_WBITS) != Z_OK) {
    state_->error = "out of memory";
  }
}

PackageReader::~PackageReader() { inflateEnd(&state_->stream); }

platform::MaybeError PackageReader::read(std::uint8_t* out, std::size_t size, std::size_t* count) {
  State& s = *state_;
  *count = 0;
  if (s.error) return s.error;
  if (s.finished || size == 0) return std::nullopt;
  z_stream& z = s.stream;
  z.next_out = out;
  z.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
  const uInt wanted = z.avail_out;
  while (z.avail_out == wanted) {
    if (z.avail_in == 0) {
      // Feed the next window of compressed bytes straight from memory.
      const std::size_t chunk = std::min(kInputChunk, s.input.size() - s.consumed);
      z.next_in = const_cast<Bytef*>(s.input.data() + s.consumed);
      z.avail_in = static_cast<uInt>(chunk);
      s.consumed += chunk;
    }
    const uInt avail_in_before = z.avail_in;
    const int ret = inflate(&z, Z_NO_FLUSH);
    if (ret == Z_STREAM_END) {
      s.finished = true;
      break;
    }
    if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT || ret == Z_STREAM_ERROR) {
      s.error = kCorruptDeflate;
      return s.error;
    }
    if (ret == Z_MEM_ERROR) {
      s.error = "out of memory";
      return s.error;
    }
    // No input left anywhere and the final block has not ended.
    if (z.avail_in == 0 && s.consumed == s.input.size() && z.avail_out == wanted &&
        (ret == Z_BUF_ERROR || avail_in_before == 0)) {
      s.error = kIncompleteDeflate;
      return s.error;
    }
  }
  *count = wanted - z.avail_out;
  return std::nullopt;
}

platform::MaybeError PackageReader::read_exact(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    std::size_t count = 0;
    if (auto error = read(out, size, &count)) return error;
    if (count == 0) return std::string(kShortRead);
    out += count;
    size -= count;
  }
  return std::nullopt;
}

platform::MaybeError PackageReader::copy_to(std::uint64_t size, const Sink& sink) {
  std::uint8_t piece[kCopyPiece];
  while (size > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyPiece));
    std::size_t count = 0;
    if (auto error = read(piece, want, &count)) return error;
    if (count == 0) return std::string(kShortRead);
    if (auto sink_error = sink(piece, count)) return sink_error;
    size -= count;
  }
  return std::nullopt;
}

platform::MaybeError PackageReader::skip(std::uint64_t size) {
  return copy_to(size, [](const std::uint8_t*, std::size_t) { return platform::MaybeError(); });
}
