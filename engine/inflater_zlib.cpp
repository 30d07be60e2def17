#include <zlib.h>

#include "engine/inflater.h"

namespace {

class ZlibInflater final : public BufferedInflater {
 public:
  explicit ZlibInflater(std::span<const std::uint8_t> compressed) : BufferedInflater(compressed) {
    // Negative window bits: raw DEFLATE, no zlib header or checksum.
    if (inflateInit2(&z_, -MAX_WBITS) == Z_OK) {
      ready_ = true;
    } else {
      status_ = Status::kNoMemory;
    }
  }
  ~ZlibInflater() override {
    if (ready_) inflateEnd(&z_);
  }

 private:
  std::span<const std::uint8_t> fill() override {
    z_.next_out = output_;
    z_.avail_out = sizeof output_;
    for (;;) {
      if (z_.avail_in == 0 && !all_fed()) {
        const std::span<const std::uint8_t> window = next_window();
        z_.next_in = const_cast<Bytef*>(window.data());
        z_.avail_in = static_cast<uInt>(window.size());
      }
      const int ret = inflate(&z_, Z_NO_FLUSH);
      if (ret == Z_STREAM_END) {
        status_ = Status::kEnd;
        break;
      }
      if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT || ret == Z_STREAM_ERROR) {
        status_ = Status::kCorrupt;
        break;
      }
      if (ret == Z_MEM_ERROR) {
        status_ = Status::kNoMemory;
        break;
      }
      if (z_.avail_out < sizeof output_) break;
      // No progress was possible: every compressed byte is in, and the final
      // block has not ended.
      if (ret == Z_BUF_ERROR && z_.avail_in == 0 && all_fed()) {
        status_ = Status::kIncomplete;
        break;
      }
    }
    return {output_, sizeof output_ - z_.avail_out};
  }

  z_stream z_{};
  bool ready_ = false;
  std::uint8_t output_[32 * 1024];
};

}  // namespace

std::unique_ptr<Inflater> make_zlib_inflater(std::span<const std::uint8_t> compressed) {
  return std::make_unique<ZlibInflater>(compressed);
}
