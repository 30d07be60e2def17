// The DEFLATE decompressors under the package reader: each inflates a raw
// stream (no wrapper, no checksum) in memory, fed in windows of kInputWindow
// bytes from where it lies, never reading past its end. The build picks one
// (the CMake option KORVEL_INFLATER); the tests compare both.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class Inflater {
 public:
  enum class Status {
    kData,        // `bytes` holds the next bytes of the stream
    kEnd,         // the final block has ended: the stream is complete
    kCorrupt,     // what follows is not valid DEFLATE data
    kIncomplete,  // the compressed bytes end before the final block does
    kNoMemory,    // the decompressor's state could not be allocated
  };
  struct Chunk {
    std::span<const std::uint8_t> bytes;
    Status status;
  };

  // How much compressed input one inflation step is given at most.
  static constexpr std::size_t kInputWindow = 32 * 1024;

  virtual ~Inflater() = default;

  // The next 1 to `max` (> 0) bytes of the stream with kData, valid until the
  // next call; once the stream has ended or failed, an empty chunk with that
  // status, on every call. Every byte before the damage of a bad stream comes
  // out before kCorrupt or kIncomplete.
  virtual Chunk next(std::size_t max) = 0;
};

// What both inflaters share: the compressed bytes taken a window at a time,
// and the bytes of their own output buffer handed out, refilled by fill(),
// then the status fill() left.
class BufferedInflater : public Inflater {
 public:
  Chunk next(std::size_t max) final {
    if (pending_.empty()) {
      if (status_ != Status::kData) return {{}, status_};
      pending_ = fill();
      if (pending_.empty()) return {{}, status_};
    }
    const std::span<const std::uint8_t> bytes = pending_.first(std::min(max, pending_.size()));
    pending_ = pending_.subspan(bytes.size());
    return {bytes, Status::kData};
  }

 protected:
  explicit BufferedInflater(std::span<const std::uint8_t> compressed) : input_(compressed) {}

  // Inflates until some bytes come out, or the stream ends or fails (then
  // sets `status_`); returns the bytes, which may come before such an end.
  virtual std::span<const std::uint8_t> fill() = 0;

  // The next kInputWindow compressed bytes (fewer at the end), from where
  // the previous window ended; empty once all of them have been taken.
  std::span<const std::uint8_t> next_window() {
    const std::span<const std::uint8_t> window =
        input_.subspan(fed_, std::min(kInputWindow, input_.size() - fed_));
    fed_ += window.size();
    return window;
  }
  // How many compressed bytes the windows have taken so far.
  std::size_t fed() const { return fed_; }
  bool all_fed() const { return fed_ == input_.size(); }

  const std::span<const std::uint8_t> input_;  // the whole compressed stream
  Status status_ = Status::kData;              // what comes once the bytes are handed out

 private:
  std::size_t fed_ = 0;
  std::span<const std::uint8_t> pending_;
};

// zlib's inflate: the reference.
std::unique_ptr<Inflater> make_zlib_inflater(std::span<const std::uint8_t> compressed);
// ISA-L's inflate, about twice as fast.
std::unique_ptr<Inflater> make_isal_inflater(std::span<const std::uint8_t> compressed);
// The one this build installs with.
std::unique_ptr<Inflater> make_inflater(std::span<const std::uint8_t> compressed);

// `inner`'s bytes and statuses, exactly, inflated up to 1 MiB ahead on a
// thread of their own, so that the installation writes a file while the next
// bytes are inflated. Read from one thread; destroying it stops the other.
// Without a thread or buffers, the reader's thread inflates, as `inner` would.
std::unique_ptr<Inflater> make_read_ahead_inflater(std::unique_ptr<Inflater> inner);
