// The window's side of the provenance: computed with the spectrum, shown by "Provenienza".

#include <span>

#include "core/provenance/provenance.h"
#include "core/state/paths.h"
#include "ui/mainwindow/form1.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

void Form1::ComputeProvenance() {
    const AnalysisState& s = zeva.state;
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(0, s.SampleCount));
    if (s.FlagWaveReady != kTrue || n == 0 || s.ChannelSX.size() < n) return;
    const std::span<const std::int32_t> left(s.ChannelSX.data(), n);
    std::span<const std::int32_t> right;
    if (s.Channels == 2 && s.ChannelDX.size() >= n) right = {s.ChannelDX.data(), n};
    provenance_ = AnalyseProvenance({left, right, s.SampleRate, s.BitsPerSample});
    provenanceTrack_ = s.TrackPath;
}

void Form1::ShowProvenance() {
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
