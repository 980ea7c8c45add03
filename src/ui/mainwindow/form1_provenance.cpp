// The window's side of the provenance: computed with the spectrum, shown by "Provenienza".

#include <span>
#include <system_error>

#include "core/provenance/provenance.h"
#include "core/state/paths.h"
#include "ui/mainwindow/form1.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

namespace {

// The provenance of the analysed track from its channel arrays; none without them.
std::optional<Provenance> ProvenanceOf(const AnalysisState& s) {
    // A negative SampleCount becomes 0, which then gives no provenance.
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(0, s.SampleCount));
    // The left array may hold more than n samples; the span takes only the first n.
    if (s.FlagWaveReady != kTrue || n == 0 || s.ChannelSX.size() < n) return std::nullopt;
    const std::span<const std::int32_t> left(s.ChannelSX.data(), n);
    std::span<const std::int32_t> right;
    // The right channel stays an empty span unless the track is stereo and its array is long
    // enough.
    if (s.Channels == 2 && s.ChannelDX.size() >= n) right = {s.ChannelDX.data(), n};
    return AnalyseProvenance({left, right, s.SampleRate, s.BitsPerSample});
}

}  // namespace

// When nothing can be computed the earlier result and its track are kept as they were.
void Form1::ComputeProvenance() {
    std::optional<Provenance> p = ProvenanceOf(zeva.state);
    if (!p) return;
    provenance_ = std::move(p);
    provenanceTrack_ = zeva.state.TrackPath;
}

ProvenanceBeside::ProvenanceBeside(Form1& form) : form_(form), track_(form.zeva.state.TrackPath) {
    try {
        // The worker reads the channels while the caller computes the spectrum; the
        // releasingChannels hook joins it before the channels are given back.
        thread_ = std::thread([this] { result_ = ProvenanceOf(form_.zeva.state); });
    } catch (const std::system_error&) {
        // When no thread can be started the result is computed here in the constructor, and Join
        // only stores it.
        result_ = ProvenanceOf(form_.zeva.state);  // no thread to be had: here and now
    }
}

ProvenanceBeside::~ProvenanceBeside() {
    Join();
}

// Joining first means result_ is no longer being written; the reset makes a second Join, as from
// the destructor, change nothing.
void ProvenanceBeside::Join() {
    if (thread_.joinable()) thread_.join();
    if (!result_) return;
    form_.provenance_ = std::move(result_);
    form_.provenanceTrack_ = track_;
    result_.reset();
}

void Form1::ShowProvenance() {
    // A stored result that belongs to another track is recomputed; the second test catches a
    // computation that gave nothing.
    if (!provenance_ || provenanceTrack_ != zeva.state.TrackPath) ComputeProvenance();
    if (!provenance_ || provenanceTrack_ != zeva.state.TrackPath) {
        ShowMessage("Nessuna traccia analizzata: scegliere una traccia e premere Avanti...", "ZEVA",
                    MsgIcon::Information);
        return;
    }
    ShowMessage(FileNamePart(provenanceTrack_) + zeva.state.CrLf + zeva.state.CrLf +
                    ProvenanceMessage(*provenance_, zeva.state.CrLf),
                "ZEVA", MsgIcon::Information);
}

}  // namespace zeva::ui
