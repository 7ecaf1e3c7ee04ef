#pragma once

#include "EngineRun.h"

#include <cstdint>
#include <vector>

// The lookahead: the dry, high-band and band signals delayed by L samples, and the lookahead gain,
// which is the minimum of the direct gain over the last L + 1 samples smoothed by two moving
// averages whose lengths add up to L + 2. Applied to the delayed signals, it starts the reduction
// before the S sound arrives and fades it after.
namespace deesser
{
inline constexpr int boxcarRebuildInterval = 65536;  // samples between plain sums of the averages

// One channel's lookahead state. L is the lookahead in samples.
struct LookaheadChannel
{
    std::vector<double> dryDelay, splitDelay, bandDelay;  // L + 1 each: delays of L samples
    int32_t delayPos = 0;                                 // 0..L
    std::vector<double> minValues;   // L + 2: the sliding-minimum queue (a ring)
    std::vector<int64_t> minStamps;  // L + 2: sample numbers of the queued minima
    int32_t minHead = 0, minCount = 0;
    std::vector<double> boxcar1, boxcar2;  // the two moving averages' rings
    int32_t boxcar1Pos = 0, boxcar2Pos = 0;
    double boxcar1Sum = 0.0, boxcar2Sum = 0.0;
    int64_t sampleCounter = 0;  // samples since the last reset
    // The last 2L + 2 direct gains (dB), by sample number; while the lookahead is fully off the
    // queue and averages rest (stale) and are rebuilt from these when it fades in.
    std::vector<double> gainHistory;
    bool stale = false;

    void prepare (int lookahead, int boxcarLength1, int boxcarLength2);  // sizes and resets
    void reset();
    void clearSplitDelay();  // the split band starts again from the silence it would hold
};

// P (one or two) channels over a run: runs[p]'s dryLs, highLs and bandLs from its dry, highs and
// bands, and its lookGains (dB) from its gains (dB). Lowers lowestGainDb to each sample's gain
// as the meter shows it, the direct gain crossfaded toward the lookahead gain.
template <int P>
void runLookahead (LookaheadChannel* const* channels, ChannelRun* runs, int count, int lookahead,
                   const SampleMixes& mixes, const BlockConstants& k, double& lowestGainDb);
} // namespace deesser
