#pragma once
// The spectral evidence of where a track's band ends and how: the wall in the whole-track spectrum,
// the floor above it, and the time-varying holes a lossy coder leaves below it.

#include <vector>

#include "core/provenance/short_time_spectrum.h"

namespace zeva {

// The middle value (the upper of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> v);

struct WallEvidence {
    bool found = false;     // the spectrum ends below the top of the band
    double cutoffHz = 0;    // the last frequency the music reaches
    double levelBelow = 0;  // floor units, the band just below the cut-off
    double floorAbove = 0;  // floor units, the band above it (or the top of the band)
    double topFloor = 0;    // floor units, the top of the band (95.5 to 98.5 % of half the rate)
    double depthDb = 0;     // levelBelow over floorAbove
    double widthHz = 0;     // from 10 dB under levelBelow down to 45 dB under it, or to the edge
    double broadband = 0;   // share of the 4 kHz below the edge holding more than a few lines
};

// Finds the highest frequency where the whole-track spectrum stands 10 dB over the floor at the top
// of the band, ignoring lines a few bins wide (a pilot tone), and measures the wall there. Below a
// band limit lies a band: when the 4 kHz below the edge hold only lines (test tones) and the
// leakage of the window around them, the edge is a line's skirt and no band limit is found.
WallEvidence FindWall(const ShortTimeSpectra& s);
// The same in another whole-track spectrum of s's bins (QuantileSpectrum's, say).
WallEvidence FindWall(const ShortTimeSpectra& s, const std::vector<double>& average);

struct HoleEvidence {
    int contentFrames = 0;  // frames with music in the bands examined
    int holeFrames = 0;     // of them, frames where a band that is full in other frames is empty
    int bandsExamined = 0;
    double fraction = 0;  // holeFrames / contentFrames
};

// Looks at the bands between half the cut-off and the cut-off's own transition (the top of the band
// when there is no wall). A band counts as empty in a frame when it holds no more than the floor
// above the cut-off while a neighbour below it, one or two bands down, stands 20 dB higher with its
// sound spread over its width (not a lone line); only bands that are as full as
// their neighbours in a good share of the frames are looked at, so a steady filter slope is never
// read as holes. A band where the music falls away counts as empty when its usual relation to the
// band two below says it should stand 30 dB over that floor.
HoleEvidence FindHoles(const ShortTimeSpectra& s, const WallEvidence& wall);

struct MirrorEvidence {
    bool found = false;
    double mirrorHz = 0;     // the frequency the spectrum is reflected about (22,050 or 24,000 Hz)
    double correlation = 0;  // of the bins above it with those below, the mean over the frames
    int frames = 0;          // frames with sound on both sides
};

// Whether the sound just above 22.05 or 24 kHz of a high-rate track is the sound just below,
// reflected: the images a resampler's filter lets through when it raises a 44.1 or 48 kHz track's
// rate. An image is the band below seen in a mirror through a fixed filter, so in every frame its
// bins rise and fall with their mirrored bins; sound of its own above that frequency (a recording's
// air, noise, an instrument's overtones) follows them no more than chance does.
MirrorEvidence FindMirror(const ShortTimeSpectra& s);

}  // namespace zeva
