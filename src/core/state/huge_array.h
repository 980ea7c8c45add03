#pragma once
// HugeArray: an owned, zero-filled array for the large per-track buffers (the channel arrays, the
// spectrum vectors). Large ones come straight from the kernel; nothing is ever copied.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <utility>

namespace zeva {

namespace detail {
// Storage of `bytes` bytes, zero-filled unless the caller will write every byte itself (large
// storage may then hold what an earlier array left); throws std::bad_alloc when there is none.
void* AllocateZeroed(std::size_t bytes, bool zeroed = true, bool hugePages = true);
void Release(void* p, std::size_t bytes, bool hugePages) noexcept;
// Of the storage of `held` bytes at p, keeps the first `keep` (0 < keep < held) and gives what lies
// past them back, as far as the storage allows; returns where the storage now is and sets `held` to
// what Release must be given for it.
void* GiveBackTail(void* p, std::size_t& held, std::size_t keep) noexcept;
}  // namespace detail

// How a large array is read and written. Scattered: it asks the kernel for huge pages, which spare a
// transform's strided passes the misses of finding their pages. InOrder: it is only ever swept from
// start to end; it asks for huge pages too, unless arrays swept in order are kept to small pages.
enum class ArrayAccess { Scattered, InOrder };

// Keeps the arrays swept in order to small pages (off at start). A first write into a huge page can
// stall while the kernel compacts memory to find one: tens of milliseconds, now and then, which the
// window's thread must not spend; small pages cost more time to fault in (about 0.1 s of processor
// time on a five-minute track), which a runner of whole libraries would rather not.
void KeepInOrderArraysOnSmallPages(bool on);
bool InOrderArraysOnSmallPages();

// The bytes held by all large arrays together, now and at most since the last reset (the
// benchmarks read the high-water mark).
std::size_t HugeBytesLive();
std::size_t HugeBytesPeak();
void ResetHugeBytesPeak();
// Gives back the mappings kept for the next large arrays (so that what the process maps is what
// its arrays hold, say before a limit on it is set).
void ReleaseSpareArrays();

template <class T>
class HugeArray {
  public:
    HugeArray() = default;
    explicit HugeArray(ArrayAccess access) : access_(access) {}
    explicit HugeArray(std::size_t n) { Assign(n); }
    HugeArray(std::initializer_list<T> values) {
        Assign(values.size());
        std::size_t i = 0;
        for (const T& v : values) data_[i++] = v;
    }
    // The kind of access goes with the storage.
    HugeArray(HugeArray&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)),
          size_(std::exchange(o.size_, 0)),
          held_(std::exchange(o.held_, 0)),
          access_(o.access_),
          hugePages_(o.hugePages_) {}
    HugeArray& operator=(HugeArray&& o) noexcept {
        if (this != &o) {
            Clear();
            data_ = std::exchange(o.data_, nullptr);
            size_ = std::exchange(o.size_, 0);
            held_ = std::exchange(o.held_, 0);
            access_ = o.access_;
            hugePages_ = o.hugePages_;
        }
        return *this;
    }
    HugeArray(const HugeArray&) = delete;
    HugeArray& operator=(const HugeArray&) = delete;
    ~HugeArray() { Clear(); }

    // Replaces the contents with n zeros.
    void Assign(std::size_t n) {
        Clear();
        if (n == 0) return;
        hugePages_ = HugePages();
        data_ = static_cast<T*>(detail::AllocateZeroed(n * sizeof(T), true, hugePages_));
        size_ = n;
        held_ = n * sizeof(T);
    }
    // Replaces the contents with n elements that the caller writes, every one, before reading any:
    // they are not zeroed first.
    void AssignForOverwrite(std::size_t n) {
        Clear();
        if (n == 0) return;
        hugePages_ = HugePages();
        data_ = static_cast<T*>(detail::AllocateZeroed(n * sizeof(T), false, hugePages_));
        size_ = n;
        held_ = n * sizeof(T);
    }
    // Keeps the first n elements (n at most the size) and gives back the memory past them.
    void ShrinkTo(std::size_t n) noexcept {
        if (n >= size_) return;
        if (n == 0) {
            Clear();
            return;
        }
        data_ = static_cast<T*>(detail::GiveBackTail(data_, held_, n * sizeof(T)));
        size_ = n;
    }
    void Clear() noexcept {
        if (data_) detail::Release(data_, held_, hugePages_);
        data_ = nullptr;
        size_ = 0;
        held_ = 0;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    std::span<T> span() { return {data_, size_}; }
    std::span<const T> span() const { return {data_, size_}; }

  private:
    bool HugePages() const { return access_ == ArrayAccess::Scattered || !InOrderArraysOnSmallPages(); }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t held_ = 0;  // the bytes of the storage, for Release
    ArrayAccess access_ = ArrayAccess::Scattered;
    bool hugePages_ = true;  // what the storage was asked for
};

}  // namespace zeva
