#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace platform {

// How much a file is read or written at a time: large enough that the kernel streams at the
// disk's speed, small enough that memory stays flat however long the recordings are.
inline constexpr size_t kStreamBufferSize = size_t{1} << 20;

// A buffer that starts on a page. The kernel copies a file into a page-aligned buffer at about
// twice the speed of one that starts 16 bytes into a page, as an ordinary large allocation does.
// Its bytes are not zeroed: whoever reads from it has written them first.
class PageAlignedBuffer {
 public:
  static constexpr std::align_val_t kPage{4096};

  explicit PageAlignedBuffer(size_t size)
      : size_(size), data_(static_cast<uint8_t*>(::operator new(size, kPage))) {}
  ~PageAlignedBuffer() { ::operator delete(data_, kPage); }
  PageAlignedBuffer(const PageAlignedBuffer&) = delete;
  PageAlignedBuffer& operator=(const PageAlignedBuffer&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  uint8_t* data_;
};

}  // namespace platform
