#include <igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/inflater.h"

namespace {

// ISA-L decodes straight into this buffer once its own 64 KiB history buffer
// has been drained into it; a larger buffer means fewer copies through that
// history buffer. It must hold that whole buffer, so that after an error
// every byte decoded before it is here.
constexpr std::size_t kOutputSize = 256 * 1024;
static_assert(kOutputSize >= sizeof(inflate_state::tmp_out_buffer));

class IsalInflater final : public BufferedInflater {
 public:
  explicit IsalInflater(std::span<const std::uint8_t> compressed)
      : BufferedInflater(compressed),
        state_(new (std::nothrow) inflate_state),
        output_(new (std::nothrow) std::uint8_t[kOutputSize]) {
    if (!state_ || !output_) {
      status_ = Status::kNoMemory;
      return;
    }
    // Raw DEFLATE is the state's default: no wrapper, no checksum.
    isal_inflate_init(state_.get());
  }

 private:
  void feed() {
    window_start_ = fed();
    const std::span<const std::uint8_t> window = next_window();
    state_->next_in = const_cast<std::uint8_t*>(window.data());
    state_->avail_in = static_cast<std::uint32_t>(window.size());
  }

  std::span<const std::uint8_t> fill() override {
    inflate_state& s = *state_;
    s.next_out = output_.get();
    s.avail_out = kOutputSize;
    std::size_t made = 0;
    for (;;) {
      if (s.avail_in == 0 && !all_fed()) feed();
      const std::uint8_t* in_before = s.next_in;
      const int ret = isal_inflate(&s);
      made = kOutputSize - s.avail_out;
      if (ret == ISAL_INVALID_SYMBOL || ret == ISAL_INVALID_LOOKBACK) {
        status_ = Status::kCorrupt;
        made = decode_again_up_to_damage();
        break;
      }
      if (ret != ISAL_DECOMP_OK) {
        // A bad block header: the blocks before it were decoded in full.
        status_ = Status::kCorrupt;
        break;
      }
      if (s.block_state == ISAL_BLOCK_FINISH) {
        status_ = Status::kEnd;
        break;
      }
      if (made > 0) break;
      if (s.avail_in == 0) {
        if (!all_fed()) continue;
        // Every compressed byte is in, and the final block has not ended.
        status_ = Status::kIncomplete;
        break;
      }
      if (s.next_in == in_before) {
        // Input left, no output and nothing read: ISA-L cannot go on.
        status_ = Status::kCorrupt;
        break;
      }
    }
    start_ += made;
    return {output_.get(), made};
  }

  // ISA-L's fast loop reserves a match's bytes in the output before it checks
  // the match's distance, so after an invalid symbol or distance the output
  // may end in bytes never written. So a damaged stream is decoded again from
  // its start, the windows before the failing one as before, then that one a
  // byte at a time, which keeps ISA-L on the path that checks each symbol
  // before writing it. Leaves in `output_` the bytes from `start_` up to the
  // damage and returns how many.
  std::size_t decode_again_up_to_damage() {
    inflate_state& s = *state_;
    isal_inflate_init(&s);
    std::uint64_t total = 0;  // bytes of the stream decoded again so far
    std::size_t kept = 0;     // those from `start_` on, at the head of `output_`
    bool stop = false;

    // Feeds `size` bytes; false once decoding stops (the damage, or anything
    // unexpected).
    auto step = [&](const std::uint8_t* in, std::size_t size) {
      s.next_in = const_cast<std::uint8_t*>(in);
      s.avail_in = static_cast<std::uint32_t>(size);
      do {
        const std::uint32_t avail_in_before = s.avail_in;
        s.next_out = output_.get() + kept;
        s.avail_out = static_cast<std::uint32_t>(kOutputSize - kept);
        const int ret = isal_inflate(&s);
        const std::size_t made = kOutputSize - kept - s.avail_out;
        if (total + made > start_) {
          const std::size_t skip = total < start_ ? static_cast<std::size_t>(start_ - total) : 0;
          if (skip > 0)
            std::memmove(output_.get() + kept, output_.get() + kept + skip, made - skip);
          kept += made - skip;
        }
        total += made;
        if (ret != ISAL_DECOMP_OK || s.block_state == ISAL_BLOCK_FINISH || kept == kOutputSize ||
            (made == 0 && s.avail_in == avail_in_before)) {
          return false;
        }
      } while (s.avail_in > 0);
      return true;
    };

    for (std::size_t at = 0; at < window_start_ && !stop; at += kInputWindow) {
      stop = !step(input_.data() + at, std::min(kInputWindow, window_start_ - at));
    }
    const std::size_t window_end = std::min(window_start_ + kInputWindow, input_.size());
    for (std::size_t at = window_start_; at < window_end && !stop; ++at) {
      stop = !step(input_.data() + at, 1);
    }
    return kept;
  }

  std::size_t window_start_ = 0;  // where the window ISA-L reads from starts
  std::unique_ptr<inflate_state> state_;
  std::unique_ptr<std::uint8_t[]> output_;
  std::uint64_t start_ = 0;  // offset in the stream of the next fill's first byte
};

}  // namespace

std::unique_ptr<Inflater> make_isal_inflater(std::span<const std::uint8_t> compressed) {
  return std::make_unique<IsalInflater>(compressed);
}
