#include "state/huge_array.h"

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace zeva {

namespace {
std::atomic<std::size_t> live{0}, peak{0};

void Count(std::ptrdiff_t bytes) {
    const std::size_t now = live.fetch_add(static_cast<std::size_t>(bytes)) + static_cast<std::size_t>(bytes);
    std::size_t high = peak.load();
    while (now > high && !peak.compare_exchange_weak(high, now)) {
    }
}
}  // namespace

std::size_t HugeBytesLive() {
    return live.load();
}
std::size_t HugeBytesPeak() {
    return peak.load();
}
void ResetHugeBytesPeak() {
    peak.store(live.load());
}

}  // namespace zeva

namespace zeva::detail {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every buffer comes from the checked heap, so a read past its end is caught.
constexpr std::size_t kMapThreshold = SIZE_MAX;
#else
// Below this a plain zeroed allocation is cheaper than a mapping.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;
#endif

std::size_t MappedBytes(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// The mapping given back last, kept for the next large array: its pages are backed already, so
// zeroing them costs a fraction of faulting fresh ones in (the spectrum frees one array just before
// it allocates the next). At most one mapping is kept.
struct Spare {
    std::mutex lock;
    void* p = nullptr;
    std::size_t length = 0;
};
Spare& TheSpare() {
    static Spare spare;
    return spare;
}

void* TakeSpare(std::size_t length) {
    Spare& s = TheSpare();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (!s.p || s.length < length) return nullptr;
    void* p = s.p;
    if (s.length > length) munmap(static_cast<char*>(p) + length, s.length - length);
    s.p = nullptr;
    s.length = 0;
    return p;
}

void KeepSpare(void* p, std::size_t length) {
    Spare& s = TheSpare();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (s.p) munmap(s.p, s.length);
    s.p = p;
    s.length = length;
}
}  // namespace

void* AllocateZeroed(std::size_t bytes) {
    if (bytes < kMapThreshold) {
        void* p = std::calloc(1, bytes);
        if (!p) throw std::bad_alloc();
        Count(static_cast<std::ptrdiff_t>(bytes));
        return p;
    }
    const std::size_t length = MappedBytes(bytes);
    if (void* spare = TakeSpare(length)) {
        std::memset(spare, 0, bytes);
        Count(static_cast<std::ptrdiff_t>(bytes));
        return spare;
    }
    // Map one huge page more than needed, keep a huge-page-aligned run and give the rest back, so
    // the kernel can back the whole run with huge pages.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + length;
    const std::uintptr_t mappedEnd = start + length + kHugePage;
    if (mappedEnd > tail) munmap(reinterpret_cast<void*>(tail), mappedEnd - tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, length, MADV_HUGEPAGE);
    Count(static_cast<std::ptrdiff_t>(bytes));
    return p;
}

void Release(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    Count(-static_cast<std::ptrdiff_t>(bytes));
    if (bytes < kMapThreshold) {
        std::free(p);
    } else {
        KeepSpare(p, MappedBytes(bytes));
    }
}

}  // namespace zeva::detail
