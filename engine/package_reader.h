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

// Error texts of the reader; they reach the user inside "Paquet illisible : {}".
inline constexpr const char* kCorruptDeflate = "corrupt deflate stream";
inline constexpr const char* kIncompleteDeflate = "incomplete deflate stream";
inline constexpr const char* kShortRead = "failed to fill whole buffer";

class PackageReader {
 public:
  // How much compressed input one inflation step takes at most.
  static constexpr std::size_t kInputChunk = 32 * 1024;
  // Largest piece handed to a sink while copying contents.
  static constexpr std::size_t kCopyPiece = 8 * 1024;

  // Reads `compressed`, which must outlive the reader and is never modified.
  explicit PackageReader(std::span<const std::uint8_t> compressed);
  ~PackageReader();
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  // Reads up to `size` bytes into `out`; returns how many, 0 at the end of the
  // data, or the error's text. Errors are sticky.
  struct ReadResult {
    std::size_t count = 0;
    std::optional<std::string> error;
  };
  ReadResult read(std::uint8_t* out, std::size_t size);

  // Reads exactly `size` bytes, or fails (kShortRead when the data ends first).
  std::optional<std::string> read_exact(std::uint8_t* out, std::size_t size);

  // Hands the next `size` bytes to `sink` in pieces of at most kCopyPiece,
  // each piece accepted before the next is read. Fails with the reader's
  // error, with kShortRead when the data ends first, or with the sink's error.
  using Sink = std::function<std::optional<std::string>(const std::uint8_t*, std::size_t)>;
  std::optional<std::string> copy_to(std::uint64_t size, const Sink& sink);

  // Reads and discards the next `size` bytes.
  std::optional<std::string> skip(std::uint64_t size);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
