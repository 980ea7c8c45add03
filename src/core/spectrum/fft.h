#pragma once
// The FFT engine: in-place, single-precision transforms of real data of power-of-two length into
// the magnitude spectrum, yielding to the window as it goes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/spectrum/spectrum_state.h"
#include "core/state/analysis_state.h"
#include "core/state/progress.h"

namespace zeva {

// The direct transform of the N real values in DatiFFT into the packed real spectrum (position 1
// the DC term, position 2 the term at half the sampling rate, then real and imaginary parts of
// X_1 .. X_{N/2-1}), then CalcolaModulo. False, with nothing changed, when DatiFFT holds fewer
// than four values or not a power of two; false too when ModuloSpettro cannot be allocated.
bool FFTReale(SpectrumState& sp, std::string_view direction, double pi, const Progress& progress);
// The same magnitudes, bit for bit, without an array of their own: they are written over the front
// of DatiFFT, whose storage ModuloSpettro then takes (the rest given back); DatiFFT is left one zero
// and the packed spectrum is not kept. False, with nothing changed, as FFTReale.
bool FFTRealeModulo(SpectrumState& sp, double pi, const Progress& progress);

// The in-place complex transform of the N/2 interleaved (real, imaginary) pairs of DatiFFT.
void FFTComplessa(SpectrumState& sp, double pi, const Progress& progress);

// NumeroBin and ModuloSpettro from the packed spectrum in DatiFFT: element k is |X_k| / (N/2);
// element 0 and the last element are 0.
bool CalcolaModulo(SpectrumState& sp, const Progress& progress = {});

// The smallest e in 1..31 with 2^e >= count (1 for a count of 2 or less); 0 above 2^31.
int BitPerCampioni(std::int64_t count);

// Gives the large arrays back: the channel arrays and ModuloSpettro shrink to two zeros,
// VettoreTempo and DatiFFT to one.
void LiberaVettori(SpectrumState& sp, AnalysisState& state);

// Makes the twiddles a direct transform of n real values will use (n a power of two), so that the
// first transform of that size does not stop to make them: PrepareTransform here, ...Beside on a
// thread of its own (a transform that starts before they are made waits for them; a size asked for
// twice in a row is made once). The transforms' results are the same either way.
void PrepareTransform(std::size_t n, double pi);
void PrepareTransformBeside(std::size_t n, double pi);

// The complex transform in its plain loop order (each stage, each twiddle, every butterfly of
// that twiddle), on n floats: the reference the engine is held to.
void ComplexTransformPlain(std::span<float> d, double pi);
// The engine's order of the same arithmetic, with the butterflies two or four lanes at a time:
// Auto takes the widest the processor has (AVX-512, AVX2), Avx2 stops at AVX2, Baseline keeps to
// SSE2 (on other processors every kernel is the plain loop).
enum class FftKernel { Auto, Avx2, Baseline };
void ComplexTransformBlocked(std::span<float> d, double pi, const Progress& progress,
                             FftKernel kernel = FftKernel::Auto);

}  // namespace zeva
