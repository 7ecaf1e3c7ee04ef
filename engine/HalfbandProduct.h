#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Multiplies a gain term by a signal as if both ran at twice the sample rate and returns the
// product at the base rate, 65 samples late. Both inputs are interpolated to the half-sample
// points with a halfband filter, multiplied there, and the interleaved stream of whole- and
// half-sample products is halfband-filtered and decimated back, so a fast-moving gain folds
// no sidebands into the audible band.
//
// Plain data of fixed size: no allocation, audio thread only. The run functions take up to
// maxRun pairs at once and filter them as blocks; the one-pair functions are runs of one.
class HalfbandProduct
{
public:
    static constexpr int latency = 65;
    static constexpr int ringSize = 256;   // all ring positions are taken modulo 256
    static constexpr int numCoefficients = 33;
    static constexpr int windowSize = 2 * numCoefficients;  // samples one interpolation reads (66)
    static constexpr int outputSpan = 2 * latency + 1;      // gain terms one output depends on (131)
    static constexpr int maxRun = 64;

    // h0..h32: the half-sample interpolator weights of the sample pairs at distance k + 1/2,
    // and 2x the odd taps of the decimator. 2 x (h0 + ... + h32) = 1.
    static const std::array<double, numCoefficients> coefficients;

    HalfbandProduct() { reset(); }

    // All rings zero, as if outputSpan zero gain terms and zero signal had been seen.
    void reset();

    // Stores the pair and returns the product belonging to the pair stored 65 calls earlier.
    double process (double gain, double signal);

    // Stores the pair without computing anything; the next process call recomputes the
    // half-sample products it needs, so the stream resumes without a gap.
    void push (double gain, double signal) { pushRun (&gain, &signal, 1); }

    // count (1..maxRun) pairs at once: out[j] is what process would return for pair j.
    void processRun (const double* gains, const double* signals, double* out, int count);
    void pushRun (const double* gains, const double* signals, int count);

    std::array<double, ringSize> gainRing;
    std::array<double, ringSize> signalRing;
    std::array<double, ringSize> productRing;  // entry p: interpolated gain x signal at p + 1/2
    uint32_t writeCount;  // low 8 bits: ring position of the next write; wraps freely
    int32_t zeroRun;      // latest gain terms in a row that were exactly zero, 0..outputSpan
    bool primed;          // productRing matches the current ring contents

private:
    // Fills productRing at the positions first .. first + count - 1 (count up to maxRun + 1)
    // with the product of the interpolated gain and signal at each position + 1/2.
    void interpolateProducts (int first, int count);
};
