#include "engine/package_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/inflater.h"

std::unique_ptr<Inflater> make_inflater(std::span<const std::uint8_t> compressed) {
#if KORVEL_INFLATER_ZLIB
  return make_zlib_inflater(compressed);
#else
  return make_isal_inflater(compressed);
#endif
}

PackageReader::PackageReader(std::span<const std::uint8_t> compressed)
    : PackageReader(make_read_ahead_inflater(make_inflater(compressed))) {}

PackageReader::PackageReader(std::unique_ptr<Inflater> inflater) : inflater_(std::move(inflater)) {}

PackageReader::~PackageReader() = default;

platform::MaybeError PackageReader::stop(Inflater::Status status) {
  switch (status) {
    case Inflater::Status::kEnd: finished_ = true; return std::nullopt;
    case Inflater::Status::kCorrupt: error_ = kCorruptDeflate; break;
    case Inflater::Status::kIncomplete: error_ = kIncompleteDeflate; break;
    case Inflater::Status::kNoMemory:
    case Inflater::Status::kData: error_ = "out of memory"; break;
  }
  return error_;
}

platform::MaybeError PackageReader::read(std::uint8_t* out, std::size_t size, std::size_t* count) {
  *count = 0;
  if (error_) return error_;
  while (*count < size && !finished_) {
    const Inflater::Chunk chunk = inflater_->next(size - *count);
    if (chunk.status != Inflater::Status::kData) {
      // Bytes read so far come first; the end or the error is met again by
      // the next read.
      if (*count > 0) break;
      return stop(chunk.status);
    }
    std::memcpy(out + *count, chunk.bytes.data(), chunk.bytes.size());
    *count += chunk.bytes.size();
  }
  return std::nullopt;
}

platform::MaybeError PackageReader::read_exact(std::uint8_t* out, std::size_t size) {
  return package_format::read_exact([this](std::uint8_t* to, std::size_t want,
                                           std::size_t* count) { return read(to, want, count); },
                                    out, size);
}

platform::MaybeError PackageReader::copy_to(std::uint64_t size, const Sink& sink) {
  while (size > 0) {
    if (error_) return error_;
    if (finished_) return std::string(kShortRead);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyPiece));
    const Inflater::Chunk chunk = inflater_->next(want);
    if (chunk.status != Inflater::Status::kData) {
      if (auto error = stop(chunk.status)) return error;
      return std::string(kShortRead);
    }
    if (auto sink_error = sink(chunk.bytes.data(), chunk.bytes.size())) return sink_error;
    size -= chunk.bytes.size();
  }
  return std::nullopt;
}

platform::MaybeError PackageReader::skip(std::uint64_t size) {
  return copy_to(size, [](const std::uint8_t*, std::size_t) { return platform::MaybeError(); });
}
