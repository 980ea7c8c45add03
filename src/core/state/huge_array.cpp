#include "core/state/huge_array.h"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/state/background.h"

namespace zeva {

namespace {
std::atomic<std::size_t> live{0}, peak{0};
std::atomic<bool> inOrderSmall{false};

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

void KeepInOrderArraysOnSmallPages(bool on) {
    inOrderSmall.store(on);
}
bool InOrderArraysOnSmallPages() {
    return inOrderSmall.load(std::memory_order_relaxed);
}

}  // namespace zeva

namespace zeva::detail {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// GCC says it builds with AddressSanitizer through __SANITIZE_ADDRESS__, clang (before 16) only
// through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZEVA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEVA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ZEVA_ADDRESS_SANITIZER)
// Under AddressSanitizer every buffer comes from the checked heap, so a read past its end is caught.
constexpr std::size_t kMapThreshold = SIZE_MAX;
#else
// Below this a plain zeroed allocation is cheaper than a mapping.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;
#endif

std::size_t MappedBytes(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Mappings given back lately, kept for the next large arrays: their pages are backed already, so
// reusing them costs a fraction of faulting fresh ones in (a new track frees the previous track's
// block and channel arrays just before it allocates its own; the spectrum frees one array just
// before it allocates the next). A few are kept, the oldest given back first.
struct Kept {
    void* p = nullptr;
    std::size_t len = 0;
    bool hugePages = false;  // asked for huge pages
};
struct Spares {
    static constexpr std::size_t kKept = 4;
    std::mutex lock;
    std::array<Kept, kKept> kept{};  // newest last
};
Spares& TheSpares() {
    static Spares spares;
    return spares;
}

// Unmaps every kept mapping; the caller holds the lock.
void DropSpares(Spares& s) {
    for (Kept& k : s.kept) {
        if (k.p) munmap(k.p, k.len);
        k = {};
    }
}

void* TakeSpare(std::size_t length, bool hugePages) {
    Spares& s = TheSpares();
    const std::lock_guard<std::mutex> guard(s.lock);
    // The smallest mapping that holds the array, one of its kind first; the rest of it given back.
    std::size_t best = Spares::kKept;
    const auto better = [&](const Kept& a, const Kept& b) {
        return std::pair{a.hugePages != hugePages, a.len} < std::pair{b.hugePages != hugePages, b.len};
    };
    for (std::size_t i = 0; i < Spares::kKept; ++i) {
        const Kept& k = s.kept[i];
        if (k.p && k.len >= length && (best == Spares::kKept || better(k, s.kept[best]))) best = i;
    }
    if (best == Spares::kKept) {
        // None holds it: give them all back before fresh memory is mapped, so that kept mappings
        // never add to what the arrays themselves need.
        DropSpares(s);
        return nullptr;
    }
    const Kept k = std::exchange(s.kept[best], Kept{});
    if (k.len > length) munmap(static_cast<char*>(k.p) + length, k.len - length);
    // Its pages are in already; the pages faulted in later follow the new array's kind.
    if (k.hugePages != hugePages) madvise(k.p, length, hugePages ? MADV_HUGEPAGE : MADV_NORMAL);
    return k.p;
}

// Fresh pages cost the kernel's zeroing at the first touch (about 0.7 s per GB). For a large fresh
// mapping a second thread faults its pages in from the end backwards while the caller writes it
// from the start, so that on a machine with a core to spare the zeroing runs beside the work; the
// contents do not change (a page already in is left alone). The mapping is not given back or
// reused before its thread has stopped.
constexpr std::size_t kPrefaultFrom = std::size_t{32} << 20;
constexpr std::size_t kPrefaultStep = std::size_t{8} << 20;
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

struct Prefault {
    void* start = nullptr;
    std::unique_ptr<std::atomic<bool>> stop;
    std::thread thread;
};
struct Prefaults {
    std::mutex lock;
    std::vector<Prefault> running;
};
Prefaults& ThePrefaults() {
    // Never destroyed: an array still alive at exit keeps its thread, which the exit ends.
    static auto* const prefaults = new Prefaults;
    return *prefaults;
}

void StartPrefault(void* p, std::size_t length) {
    if (length < kPrefaultFrom || std::thread::hardware_concurrency() < 2) return;
    Prefault f;
    f.start = p;
    f.stop = std::make_unique<std::atomic<bool>>(false);
    try {
        f.thread = std::thread([p, length, stop = f.stop.get()] {
            RunInBackground();
            auto* base = static_cast<char*>(p);
            for (std::size_t end = length; end > 0 && !stop->load(std::memory_order_relaxed);) {
                const std::size_t begin = end > kPrefaultStep ? end - kPrefaultStep : 0;
                // Not supported (before Linux 5.14): the caller faults the pages in as it writes.
                if (madvise(base + begin, end - begin, MADV_POPULATE_WRITE) != 0) return;
                end = begin;
            }
        });
    } catch (const std::system_error&) {
        return;  // no thread to be had: the caller faults the pages in itself
    }
    Prefaults& all = ThePrefaults();
    const std::lock_guard<std::mutex> guard(all.lock);
    all.running.push_back(std::move(f));
}

// Stops and joins the thread faulting in the mapping at p, if one runs.
void StopPrefault(void* p) noexcept {
    Prefault f;
    {
        Prefaults& all = ThePrefaults();
        const std::lock_guard<std::mutex> guard(all.lock);
        for (auto it = all.running.begin(); it != all.running.end(); ++it) {
            if (it->start != p) continue;
            f = std::move(*it);
            all.running.erase(it);
            break;
        }
    }
    if (!f.thread.joinable()) return;
    f.stop->store(true, std::memory_order_relaxed);
    f.thread.join();
}

void KeepSpare(void* p, std::size_t length, bool hugePages) {
    Spares& s = TheSpares();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (s.kept[0].p) munmap(s.kept[0].p, s.kept[0].len);
    for (std::size_t i = 0; i + 1 < Spares::kKept; ++i) s.kept[i] = s.kept[i + 1];
    s.kept[Spares::kKept - 1] = {p, length, hugePages};
}
}  // namespace

// Large storage: mapped memory, a spare mapping when one is kept (never under AddressSanitizer,
// where every buffer comes from the checked heap).
void* AllocateMapped(std::size_t bytes, bool zeroed, bool hugePages);

void* AllocateZeroed(std::size_t bytes, bool zeroed, bool hugePages) {
    if (bytes < kMapThreshold) {
        void* p = std::calloc(1, bytes);
        if (!p) throw std::bad_alloc();
        Count(static_cast<std::ptrdiff_t>(bytes));
        return p;
    }
    return AllocateMapped(bytes, zeroed, hugePages);
}

void* AllocateMapped(std::size_t bytes, bool zeroed, bool hugePages) {
    const std::size_t length = MappedBytes(bytes);
    if (void* spare = TakeSpare(length, hugePages)) {
        if (zeroed) std::memset(spare, 0, bytes);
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
    if (hugePages) madvise(p, length, MADV_HUGEPAGE);
    StartPrefault(p, length);
    Count(static_cast<std::ptrdiff_t>(bytes));
    return p;
}

void Release(void* p, std::size_t bytes, bool hugePages) noexcept {
    if (!p) return;
    Count(-static_cast<std::ptrdiff_t>(bytes));
    if (bytes < kMapThreshold) {
        std::free(p);
    } else {
        StopPrefault(p);
        KeepSpare(p, MappedBytes(bytes), hugePages);
    }
}

void* GiveBackTail(void* p, std::size_t& held, std::size_t keep) noexcept {
    if (!p || keep == 0 || keep >= held) return p;
    if (held < kMapThreshold) {
        // A heap block is cut down where it stands (or moved, when the heap would rather).
        void* q = std::realloc(p, keep);
        if (!q) return p;
        Count(-static_cast<std::ptrdiff_t>(held - keep));
        held = keep;
        return q;
    }
    // A mapping loses the huge pages past those that hold `keep`.
    const std::size_t kept = MappedBytes(keep);
    if (kept >= MappedBytes(held)) return p;
    StopPrefault(p);
    munmap(static_cast<char*>(p) + kept, MappedBytes(held) - kept);
    Count(-static_cast<std::ptrdiff_t>(held - kept));
    held = kept;
    return p;
}

}  // namespace zeva::detail

namespace zeva {

void ReleaseSpareArrays() {
    detail::Spares& s = detail::TheSpares();
    const std::lock_guard<std::mutex> guard(s.lock);
    detail::DropSpares(s);
}

}  // namespace zeva
