#pragma once

#include "EngineRun.h"

#include <cstdint>
#include <vector>

// The lookahead: the dry, high-band and band signals delayed by L samples, and the lookahead gain,
// which is the minimum of the direct gain over the last L + 1 samples smoothed by two moving
// averages whose lengths add up to L + 2. Applied to the delayed signals, it starts the reduction
// before the S sound arrives and fades it after.
//
// The minimum is taken over blocks of L + 1 samples, counted from the last reset: for each
// whole block, the minima from each of its entries to its end (its suffix minima); within the
// current block, the minimum so far. The window of the last L + 1 samples is the tail of the
// last whole block and the head of the current one, so its minimum is the smaller of two values,
// with no branch on the signal.
namespace deesser
{
inline constexpr int boxcarRebuildInterval = 65536;  // samples between plain sums of the averages

// One channel's lookahead state. L is the lookahead in samples.
struct LookaheadChannel
{
    // Rings indexed by sample number (historySize entries, a power of two): the dry, high-band
    // and band signals, read again L samples later, the direct gains (dB), the suffix minima of
    // the last whole block of gains, and the lookahead gains (dB) of the runs in which the
    // lookahead was faded in.
    std::vector<double> dryHistory, highHistory, bandHistory, gainHistory, suffixMinima, lookGainHistory;
    double blockMinimum = 0.0;             // of the current block's gains so far
    std::vector<double> boxcar1, boxcar2;  // the two moving averages' rings
    int32_t boxcar1Pos = 0, boxcar2Pos = 0;
    double boxcar1Sum = 0.0, boxcar2Sum = 0.0;
    int64_t sampleCounter = 0;  // samples since the last reset
    // While the lookahead is fully off the minimum and averages rest (stale) and are rebuilt from
    // the gain history when it fades in.
    bool stale = false;

    void prepare (int lookahead, int boxcarLength1, int boxcarLength2);  // sizes and resets
    void reset();

    static int historySizeFor (int lookahead);
};

// P (one or two) channels over a run: runs[p]'s dryLs, highLs and bandLs from its dry, highs and
// bands, and its lookGains (dB) from its gains (dB). Lowers lowestGainDb to each sample's gain
// as the meter shows it, the direct gain crossfaded toward the lookahead gain.
template <int P>
void runLookahead (LookaheadChannel* const* channels, ChannelRun* runs, int count, int lookahead,
                   const SampleMixes& mixes, const BlockConstants& k, double& lowestGainDb);
} // namespace deesser
