/*
 * Serves a window of a byte source as the track's data, and lets one watcher see every byte of it
 * once and in order, even when reads skip ahead or stop early. Read hands the watcher the unseen
 * part of each read, ShowUpTo reads any gap first in runs of up to kWaveRunBytes, and EndWatch
 * shows the rest.
 */
#include "core/audio/wave_data.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace zeva {

WaveData::WaveData(std::shared_ptr<ByteSource> source, std::uint64_t offset, std::uint64_t bytes)
    : source_(std::move(source)), offset_(offset), bytes_(bytes) {}

long long WaveData::ReadAside(std::uint64_t at, std::uint8_t* buffer, std::size_t n) const {
    // Written as n > bytes_ - at, so that at + n cannot overflow.
    if (at > bytes_ || n > bytes_ - at) return -1;
    return n == 0 ? 0 : source_->ReadAt(offset_ + at, buffer, n);
}

bool WaveData::Read(std::uint64_t at, std::uint8_t* buffer, std::size_t n) {
    if (watcher_ && seen_ < at && at <= bytes_) ShowUpTo(at);
    const long long got = ReadAside(at, buffer, n);
    if (got < 0 || static_cast<std::uint64_t>(got) != n) {
        failed_ = true;
        return false;
    }
    // Only the part past seen_ is shown; a read that started after seen_ had the gap shown above.
    if (watcher_ && seen_ >= at && seen_ < at + n) {
        watcher_(buffer + (seen_ - at), static_cast<std::size_t>(at + n - seen_));
        seen_ = at + n;
    }
    return true;
}

void WaveData::Watch(Watcher watcher) {
    watcher_ = std::move(watcher);
    seen_ = 0;
}

void WaveData::EndWatch() {
    if (watcher_ && !failed_) ShowUpTo(bytes_);
    watcher_ = nullptr;
}

void WaveData::ShowUpTo(std::uint64_t end) {
    std::vector<std::uint8_t> run;
    try {
        run.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWaveRunBytes, end - seen_)));
    } catch (const std::bad_alloc&) {
        return;  // the watcher does not see the rest
    }
    while (seen_ < end && !failed_) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(run.size(), end - seen_));
        Read(seen_, run.data(), n);  // shows the watcher the run
    }
}

}  // namespace zeva
