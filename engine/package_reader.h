// Sequential reader of the installer's package: one raw DEFLATE stream
// inflated as it is consumed, never held decompressed in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/inflater.h"
#include "engine/package_format.h"
#include "platform/error.h"

// Error texts of the reader; they reach the user inside "Paquet illisible : {}".
inline constexpr const char* kCorruptDeflate = "corrupt deflate stream";
inline constexpr const char* kIncompleteDeflate = "incomplete deflate stream";
using package_format::kShortRead;

class PackageReader {
 public:
  // How much compressed input one inflation step takes at most.
  static constexpr std::size_t kInputChunk = Inflater::kInputWindow;
  // Largest piece handed to a sink while copying contents: the installation
  // writes a file in pieces of this size at most, and under Wine each write
  // costs a call through its own layers.
  static constexpr std::size_t kCopyPiece = 256 * 1024;

  // Reads `compressed`, which must outlive the reader and is never modified,
  // with the build's inflater, inflating ahead on a thread of its own
  // (make_read_ahead_inflater).
  explicit PackageReader(std::span<const std::uint8_t> compressed);
  // Reads through the given inflater (the tests compare the two).
  explicit PackageReader(std::unique_ptr<Inflater> inflater);
  ~PackageReader();
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  // Reads up to `size` bytes into `out` and stores how many in `*count`: 0
  // at the end of the data. The bytes that come before damage in the data are
  // read first; the error comes with the next read, and stays.
  platform::MaybeError read(std::uint8_t* out, std::size_t size, std::size_t* count);

  // Reads exactly `size` bytes, or fails (kShortRead when the data ends first).
  platform::MaybeError read_exact(std::uint8_t* out, std::size_t size);

  // Hands the next `size` bytes to `sink` in pieces of at most kCopyPiece,
  // each piece accepted before the next is read; the pieces lie in the
  // inflater's own buffer. Fails with the reader's error, with kShortRead
  // when the data ends first, or with the sink's error.
  using Sink = std::function<platform::MaybeError(const std::uint8_t*, std::size_t)>;
  platform::MaybeError copy_to(std::uint64_t size, const Sink& sink);

  // Reads and discards the next `size` bytes.
  platform::MaybeError skip(std::uint64_t size);

 private:
  // Takes in the inflater's end or failure; returns the reader's error, if
  // it is one.
  platform::MaybeError stop(Inflater::Status status);

  std::unique_ptr<Inflater> inflater_;
  bool finished_ = false;
  platform::MaybeError error_;
};
