#include "core/spectrum/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace zeva {
namespace {

const double kPi = 4 * std::atan(1.0);

// Runs the transform the program uses on the given samples; ModuloSpettro is the result.
SpectrumState Transform(const std::vector<float>& x) {
    SpectrumState sp;
    sp.DatiFFT.Assign(x.size());
    std::copy(x.begin(), x.end(), sp.DatiFFT.begin());
    EXPECT_TRUE(FFTReale(sp, "DIRETTA", kPi, Progress{}));
    return sp;
}

std::vector<float> Tone(std::size_t n, std::size_t k0, double amplitude, bool sine) {
    std::vector<float> x(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double phase = 2 * kPi * static_cast<double>(k0 * j % n) / static_cast<double>(n);
        x[j] = static_cast<float>(amplitude * (sine ? std::sin(phase) : std::cos(phase)));
    }
    return x;
}

TEST(FFT, PropertiesAtEverySizeFromFourTo65536) {
    for (int m = 2; m <= 16; ++m) {
        const std::size_t n = std::size_t{1} << m, a = n / 2;
        SCOPED_TRACE("N = " + std::to_string(n));
        for (const float level : {0.0f, 1234.5f}) {  // silence and a constant give nothing
            const SpectrumState sp = Transform(std::vector<float>(n, level));
            EXPECT_EQ(sp.NumeroBin, static_cast<std::int32_t>(a));
            ASSERT_EQ(sp.ModuloSpettro.size(), a);
            for (std::size_t k = 0; k < a; ++k) ASSERT_NEAR(sp.ModuloSpettro[k], 0.0, level * 1e-6) << k;
        }
        if (a < 3) continue;  // no bin lies between DC and the last one
        for (const std::size_t k0 : {std::size_t{1}, a / 2, a - 2}) {
            for (const bool sine : {false, true}) {
                const double A = 20000;
                const SpectrumState sp = Transform(Tone(n, k0, A, sine));
                SCOPED_TRACE("bin " + std::to_string(k0) + (sine ? " sine" : " cosine"));
                EXPECT_NEAR(sp.ModuloSpettro[k0], A, A * 2e-5);
                for (std::size_t k = 0; k < a; ++k)
                    if (k != k0) {
                        ASSERT_NEAR(sp.ModuloSpettro[k], 0.0, A * 1e-5) << k;
                    }
                EXPECT_EQ(sp.ModuloSpettro[a - 1], 0.0f);
                EXPECT_EQ(sp.ModuloSpettro[0], 0.0f);
            }
        }
    }
}

TEST(FFT, PackedSpectrumMatchesADirectTransform) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1000, 1000);
    for (std::size_t n : {4u, 8u, 16u, 32u, 64u, 256u}) {
        SCOPED_TRACE(n);
        std::vector<float> x(n);
        for (float& v : x) v = dist(rng);
        SpectrumState sp;
        sp.DatiFFT.Assign(n);
        std::copy(x.begin(), x.end(), sp.DatiFFT.begin());
        ASSERT_TRUE(FFTReale(sp, "DIRETTA", kPi, Progress{}));
        // X_k = sum of x_j e^{+2 pi i jk/N}
        auto X = [&](std::size_t k) {
            std::complex<double> sum = 0;
            for (std::size_t j = 0; j < n; ++j)
                sum += static_cast<double>(x[j]) *
                       std::polar(1.0, 2 * kPi * static_cast<double>(j * k % n) / static_cast<double>(n));
            return sum;
        };
        const double tol = 1e-3 * static_cast<double>(n);
        EXPECT_NEAR(sp.DatiFFT[0], X(0).real(), tol);
        EXPECT_NEAR(sp.DatiFFT[1], X(n / 2).real(), tol);
        for (std::size_t k = 1; k < n / 2; ++k) {
            EXPECT_NEAR(sp.DatiFFT[2 * k], X(k).real(), tol) << k;
            EXPECT_NEAR(sp.DatiFFT[2 * k + 1], X(k).imag(), tol) << k;
        }
    }
}

TEST(FFT, TheEngineIsBitIdenticalToThePlainLoopOrder) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-32768, 32767);
    for (int m = 2; m <= 22; ++m) {
        const std::size_t n = std::size_t{1} << m;
        SCOPED_TRACE("N = " + std::to_string(n));
        std::vector<float> plain(n);
        for (float& v : plain) v = dist(rng);
        std::vector<float> fast = plain, avx2 = plain, baseline = plain;
        ComplexTransformPlain(plain, kPi);
        ComplexTransformBlocked(fast, kPi, Progress{});
        ComplexTransformBlocked(avx2, kPi, Progress{}, FftKernel::Avx2);
        ComplexTransformBlocked(baseline, kPi, Progress{}, FftKernel::Baseline);
        ASSERT_EQ(std::memcmp(plain.data(), fast.data(), n * sizeof(float)), 0);
        ASSERT_EQ(std::memcmp(plain.data(), avx2.data(), n * sizeof(float)), 0);
        ASSERT_EQ(std::memcmp(plain.data(), baseline.data(), n * sizeof(float)), 0);
    }
}

// The real transform in its plain order: the complex transform, then the split of the N/2 pairs
// into the spectrum of the N real values with its own twiddle recurrence, each magnitude |X_k| / (N/2).
void RealTransformPlain(std::vector<float>& d, std::vector<float>& mod, double pi) {
    const std::size_t n = d.size(), a = n / 2;
    ComplexTransformPlain(d, pi);
    const double theta = pi / static_cast<double>(a), c1 = 0.5, c2 = -0.5;
    const double s = std::sin(0.5 * theta), wpr = -2.0 * s * s, wpi = std::sin(theta);
    double wr = 1.0 + wpr, wi = wpi;
    for (std::size_t i = 2; i <= a / 2 + 1; ++i) {
        const std::size_t i1 = 2 * i - 2, i2 = 2 * i - 1, i3 = n + 2 - 2 * i, i4 = i3 + 1;
        const double d1 = d[i1], d2 = d[i2], d3 = d[i3], d4 = d[i4];
        const double h1r = c1 * (d1 + d3), h1i = c1 * (d2 - d4);
        const double h2r = -c2 * (d2 + d4), h2i = c2 * (d1 - d3);
        d[i1] = static_cast<float>(h1r + wr * h2r - wi * h2i);
        d[i2] = static_cast<float>(h1i + wr * h2i + wi * h2r);
        d[i3] = static_cast<float>(h1r - wr * h2r + wi * h2i);
        d[i4] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
        const double old = wr;
        wr = wr * wpr - wi * wpi + wr;
        wi = wi * wpr + old * wpi + wi;
    }
    const float h = d[0];
    d[0] = h + d[1];
    d[1] = h - d[1];
    mod.assign(a, 0.0f);
    for (std::size_t k = 1; k + 1 < a; ++k) {
        const double re = d[2 * k], im = d[2 * k + 1];
        mod[k] = static_cast<float>(std::sqrt(re * re + im * im) / static_cast<double>(a));
    }
}

// FFTReale gives the packed spectrum and the magnitudes of the plain order bit for bit, at every
// size from 4 to 2^22 points (twiddles kept between transforms and twiddles made as it goes), twice
// at each size (the second run on what the first kept), and with another value of pi, whose
// twiddles are never kept; the largest size's twiddles made beside beforehand.
TEST(FFT, TheRealTransformIsBitIdenticalToThePlainOrder) {
    // The largest size's twiddles are made beside, while the smaller sizes run.
    PrepareTransformBeside(std::size_t{1} << 22, kPi);
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> dist(-32768, 32767);
    for (int m = 2; m <= 22; ++m) {
        const std::size_t n = std::size_t{1} << m;
        for (const double pi : {kPi, kPi, 3.1415926}) {
            SCOPED_TRACE("N = " + std::to_string(n) + " pi = " + std::to_string(pi));
            std::vector<float> plain(n), mod;
            for (float& v : plain) v = dist(rng);
            SpectrumState sp;
            sp.DatiFFT.Assign(n);
            std::copy(plain.begin(), plain.end(), sp.DatiFFT.begin());
            RealTransformPlain(plain, mod, pi);
            ASSERT_TRUE(FFTReale(sp, "DIRETTA", pi, Progress{}));
            ASSERT_EQ(std::memcmp(plain.data(), sp.DatiFFT.data(), n * sizeof(float)), 0);
            ASSERT_EQ(std::memcmp(mod.data(), sp.ModuloSpettro.data(), n / 2 * sizeof(float)), 0);
        }
    }
}

TEST(FFT, TooShortAnArrayIsAFailureThatChangesNothing) {
    SpectrumState sp;
    sp.DatiFFT = {5.0f};
    sp.ModuloSpettro = {1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(FFTReale(sp, "DIRETTA", kPi, Progress{}));
    EXPECT_EQ(sp.DatiFFT.size(), 1u);
    EXPECT_EQ(sp.DatiFFT[0], 5.0f);
    EXPECT_EQ(sp.ModuloSpettro.size(), 3u);
    sp.DatiFFT = {1, 2, 3, 4, 5, 6};  // not a power of two
    EXPECT_FALSE(FFTReale(sp, "DIRETTA", kPi, Progress{}));
}

TEST(FFT, LongTransformsLetTheWindowBreathe) {
    int yields = 0;
    SpectrumState sp;
    sp.DatiFFT.Assign(std::size_t{1} << 20);
    ASSERT_TRUE(FFTReale(sp, "DIRETTA", kPi, Progress{{}, [&] { ++yields; }}));
    EXPECT_GT(yields, 50);
}

TEST(BitPerCampioni, SmallestExponentThatHoldsTheCount) {
    const std::pair<std::int64_t, int> cases[] = {
        {0, 1},           {1, 1}, {2, 1}, {3, 2}, {1024, 10}, {1025, 11}, {13230000, 24}, {2147483648LL, 31},
        {2147483649LL, 0}};
    for (const auto& [count, exponent] : cases) EXPECT_EQ(BitPerCampioni(count), exponent) << count;
}

TEST(LiberaVettori, LeavesTokenArraysOfZeros) {
    SpectrumState sp;
    AnalysisState s;
    s.ChannelSX.Assign(1000);
    s.ChannelSX[0] = 7;
    sp.DatiFFT.Assign(1024);
    sp.VettoreTempo.Assign(1024);
    sp.ModuloSpettro.Assign(512);
    LiberaVettori(sp, s);
    EXPECT_EQ(s.ChannelSX.size(), 2u);
    EXPECT_EQ(s.ChannelSX[0], 0);
    EXPECT_EQ(s.ChannelDX.size(), 2u);
    EXPECT_EQ(sp.ModuloSpettro.size(), 2u);
    EXPECT_EQ(sp.DatiFFT.size(), 1u);
    EXPECT_EQ(sp.VettoreTempo.size(), 1u);
}

TEST(FFT, MagnitudesTakenDuringTheSplitEqualAPassOfTheirOwn) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-32768, 32767);
    for (int m : {2, 3, 7, 12, 16}) {
        SCOPED_TRACE(m);
        SpectrumState sp;
        sp.DatiFFT.Assign(std::size_t{1} << m);
        for (float& v : sp.DatiFFT) v = dist(rng);
        ASSERT_TRUE(FFTReale(sp, "DIRETTA", kPi, Progress{}));
        const std::vector<float> fused(sp.ModuloSpettro.begin(), sp.ModuloSpettro.end());
        ASSERT_TRUE(CalcolaModulo(sp));
        ASSERT_EQ(fused.size(), sp.ModuloSpettro.size());
        EXPECT_EQ(std::memcmp(fused.data(), sp.ModuloSpettro.data(), fused.size() * sizeof(float)), 0);
        EXPECT_EQ(fused.back(), 0.0f);
        EXPECT_EQ(fused.front(), 0.0f);
    }
}

// The magnitudes written over the transform's own array are those of FFTReale bit for bit, small
// arrays and mapped ones alike; the array they leave holds only them and its other half is given back.
TEST(FFT, MagnitudesInPlaceEqualTheirOwnArrayAndHalveTheMemory) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> dist(-32768, 32767);
    for (int m : {2, 3, 10, 13, 18, 21}) {
        SCOPED_TRACE(m);
        const std::size_t n = std::size_t{1} << m;
        SpectrumState apart, inPlace;
        apart.DatiFFT.Assign(n);
        for (float& v : apart.DatiFFT) v = dist(rng);
        inPlace.DatiFFT.Assign(n);
        std::copy(apart.DatiFFT.begin(), apart.DatiFFT.end(), inPlace.DatiFFT.begin());
        ASSERT_TRUE(FFTReale(apart, "DIRETTA", kPi, Progress{}));
        const std::size_t before = HugeBytesLive();
        ASSERT_TRUE(FFTRealeModulo(inPlace, kPi, Progress{}));
        // The large array gives half its pages back; a small one may stay whole where it is.
        if (m == 21) {
            EXPECT_EQ(before - HugeBytesLive(), (n - n / 2 - 1) * sizeof(float));
        }
        EXPECT_LE(HugeBytesLive(), before + sizeof(float));  // DatiFFT keeps one value
        ASSERT_EQ(inPlace.ModuloSpettro.size(), n / 2);
        EXPECT_EQ(inPlace.NumeroBin, apart.NumeroBin);
        EXPECT_EQ(inPlace.DatiFFT.size(), 1u);
        EXPECT_EQ(
            std::memcmp(apart.ModuloSpettro.data(), inPlace.ModuloSpettro.data(), n / 2 * sizeof(float)), 0);
    }
    SpectrumState tooShort;
    tooShort.DatiFFT = {1.0f, 2.0f};
    EXPECT_FALSE(FFTRealeModulo(tooShort, kPi, Progress{}));
    EXPECT_EQ(tooShort.DatiFFT.size(), 2u);
    EXPECT_TRUE(tooShort.ModuloSpettro.empty());
}

}  // namespace
}  // namespace zeva
