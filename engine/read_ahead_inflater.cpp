#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "engine/inflater.h"
#include "platform/monitor.h"

namespace {

// What the thread inflates ahead: kSlots buffers of kSlotSize bytes, each
// filled whole (or up to the end of the stream) before the reader gets it.
// A slot holds as much as the installation writes in one piece.
constexpr std::size_t kSlotSize = 256 * 1024;
constexpr std::size_t kSlots = 4;

class ReadAheadInflater final : public Inflater {
 public:
  explicit ReadAheadInflater(std::unique_ptr<Inflater> inner) : inner_(std::move(inner)) {
    for (Slot& slot : slots_) {
      slot.bytes.reset(new (std::nothrow) std::uint8_t[kSlotSize]);
      if (!slot.bytes) return;
    }
    try {
      thread_ = std::thread([this] { inflate_ahead(); });
    } catch (const std::system_error&) {
      // Without a thread of its own, the reader's thread inflates.
    }
  }

  ~ReadAheadInflater() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<platform::Monitor> lock(monitor_);
      stopping_ = true;
    }
    monitor_.notify_all();
    thread_.join();
  }

  Chunk next(std::size_t max) override {
    if (!thread_.joinable()) return inner_->next(max);
    if (!reading_) wait_for_slot();
    for (;;) {
      const Slot& slot = slots_[head_ % kSlots];
      if (offset_ < slot.size) {
        const std::size_t n = std::min(max, slot.size - offset_);
        const Chunk chunk{{slot.bytes.get() + offset_, n}, Status::kData};
        offset_ += n;
        return chunk;
      }
      // The stream's end or failure comes after the slot's bytes, for good.
      if (slot.status != Status::kData) return {{}, slot.status};
      // The caller is done with the slot's bytes: the thread may refill it.
      {
        std::lock_guard<platform::Monitor> lock(monitor_);
        --filled_;
      }
      monitor_.notify_all();
      ++head_;
      offset_ = 0;
      wait_for_slot();
    }
  }

 private:
  struct Slot {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    Status status = Status::kData;  // what follows the bytes: more slots, or the end
  };

  void wait_for_slot() {
    std::lock_guard<platform::Monitor> lock(monitor_);
    monitor_.wait_until([this] { return filled_ > 0; });
    reading_ = true;
  }

  // The thread: fills the free slots in turn until the stream ends or fails,
  // or the reader goes away.
  void inflate_ahead() {
    for (std::size_t tail = 0;; ++tail) {
      {
        std::lock_guard<platform::Monitor> lock(monitor_);
        monitor_.wait_until([this] { return stopping_ || filled_ < kSlots; });
        if (stopping_) return;
      }
      Slot& slot = slots_[tail % kSlots];
      slot.size = 0;
      slot.status = Status::kData;
      while (slot.size < kSlotSize) {
        const Chunk chunk = inner_->next(kSlotSize - slot.size);
        if (chunk.status != Status::kData) {
          slot.status = chunk.status;
          break;
        }
        std::memcpy(slot.bytes.get() + slot.size, chunk.bytes.data(), chunk.bytes.size());
        slot.size += chunk.bytes.size();
      }
      {
        std::lock_guard<platform::Monitor> lock(monitor_);
        ++filled_;
      }
      monitor_.notify_all();
      if (slot.status != Status::kData) return;
    }
  }

  const std::unique_ptr<Inflater> inner_;
  Slot slots_[kSlots];

  // Shared with the thread, under the monitor: how many slots hold bytes the
  // reader has not finished with, and whether the reader is going away. Each
  // side waits on the monitor for the other's change.
  platform::Monitor monitor_;
  std::size_t filled_ = 0;
  bool stopping_ = false;

  // The reader's own: the slot it reads (counted from the first) and how far.
  bool reading_ = false;
  std::size_t head_ = 0;
  std::size_t offset_ = 0;

  std::thread thread_;  // joined before any of the above goes
};

}  // namespace

std::unique_ptr<Inflater> make_read_ahead_inflater(std::unique_ptr<Inflater> inner) {
  return std::make_unique<ReadAheadInflater>(std::move(inner));
}
