#pragma once

#include "EngineRun.h"
#include "HalfbandProduct.h"

#include <array>
#include <cstdint>

// The output mix: the direct and lookahead gains applied to the whole signal, or only to the high
// band while the split is on, the listen signals, and the twice-oversampled form of the same
// product, crossfaded with the plain one while the oversampling switches.
namespace deesser
{
// One channel's oversampled output state.
struct OversampledChannel
{
    HalfbandProduct directProduct, lookaheadProduct;
    std::array<double, HalfbandProduct::ringSize> unityRing {};  // delays the part without a gain by the products' latency
    uint32_t unityPos = 0;  // write counter; the low bits are the position

    void reset();
};

// P (one or two) channels over a run: the gains of runs[p] (dB) become factors, and outputs[p]
// receives the output. oversamplingAvailable: the rate allows oversampling, so its path is fed.
template <int P>
void mixOutputs (OversampledChannel* const* channels, ChannelRun* runs, double* const* outputs, int count,
                 bool oversamplingAvailable, const SampleMixes& mixes, const BlockConstants& k);
} // namespace deesser
