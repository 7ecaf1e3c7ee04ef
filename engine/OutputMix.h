#pragma once

#include "EngineRun.h"
#include "HalfbandProduct.h"
#include "Lookahead.h"

#include <array>
#include <cstdint>

// The output mix: the direct and lookahead gains applied to the whole signal, or only to the high
// band while the split is on, the listen signals, and the twice-oversampled form of the same
// product, crossfaded with the plain one while the oversampling switches.
//
// The oversampled path runs only while it is faded in. While it is off it rests, and when it
// fades in again its products are first fed what they would have been fed over their span, made
// again from the lookahead's histories and the mix history, so it resumes without a gap.
namespace deesser
{
// The shared mixes and the modes of the last ringSize samples, by sample number.
struct MixHistory
{
    static constexpr int size = HalfbandProduct::ringSize;  // at least the products' span
    std::array<double, size> lookahead {}, depth {};
    std::array<uint8_t, size> split {}, listen {};

    void record (int64_t firstSample, int count, const SampleMixes& mixes, const BlockConstants& k);
    void reset();
};

// One channel's oversampled output state.
struct OversampledChannel
{
    HalfbandProduct directProduct, lookaheadProduct;
    std::array<double, HalfbandProduct::ringSize> unityRing {};  // delays the part without a gain by the products' latency
    uint32_t unityPos = 0;  // write counter; the low bits are the position
    bool resting = false;   // the products missed samples and must be fed again before they run

    void reset();
};

// P (one or two) channels over a run that starts at sample number firstSample: the gains of
// runs[p] (dB) become factors, and outputs[p] receives the output. oversamplingAvailable: the
// rate allows oversampling; histories and mixHistory are what a resting oversampled path resumes
// from.
template <int P>
void mixOutputs (OversampledChannel* const* channels, const LookaheadChannel* const* histories, ChannelRun* runs,
                 double* const* outputs, int count, int lookahead, bool oversamplingAvailable,
                 const SampleMixes& mixes, const MixHistory& mixHistory, int64_t firstSample,
                 const BlockConstants& k);
} // namespace deesser
