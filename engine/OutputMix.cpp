#include "OutputMix.h"

#include "SimdKernels.h"

#include <algorithm>

namespace deesser
{
namespace
{
constexpr uint32_t ringMask = HalfbandProduct::ringSize - 1;
constexpr int span = HalfbandProduct::outputSpan;
static_assert (maxRun <= HalfbandProduct::maxRun, "a run's products are processed in one call");
static_assert (span <= MixHistory::size, "a resume reads the mix history over the products' span");

// Gains as factors, 10^(dB / 20), for the paths the run uses.
void gainsToFactors (ChannelRun& r, int count, const SampleMixes& mixes)
{
    for (int s = 0; s < count; ++s)
    {
        r.gains[s] *= gainPerDb;
        r.lookGains[s] *= gainPerDb;
    }
    if (mixes.anyDirect (count))
        expRun (r.gains, r.gains, count);
    if (mixes.anyAhead (count))
        expRun (r.lookGains, r.lookGains, count);
}

// One path's output at the base rate: the gain applied to the whole signal, or only to the high
// band while the split is on; listen 1 plays the band, listen 2 takes most of the dry signal out.
inline double pathOutput (double gain, double depth, double dry, double high, double band, bool split, int listen)
{
    double y = split ? (gain - 1.0) * depth * high + dry : (1.0 - (1.0 - gain) * depth) * dry;
    if (listen == 1)
        y = band;
    else if (listen == 2)
        y -= listenDryCancel * dry;
    return y;
}

// The plain output: the direct path faded toward the lookahead path; 0 where the output is fully
// oversampled.
void plainOutputs (const ChannelRun& r, int count, const SampleMixes& mixes, const BlockConstants& k, double* plain)
{
    for (int s = 0; s < count; ++s)
    {
        const double K = mixes.lookahead[s], D = mixes.depth[s];
        double o = 0.0;
        if (mixes.oversampling[s] < almostOne)
        {
            if (K < almostOne)
                o += pathOutput (r.gains[s], D, r.dry[s], r.highs[s], r.bands[s], k.split, k.listen) * (1.0 - K);
            if (K > almostZero)
                o += pathOutput (r.lookGains[s], D, r.dryLs[s], r.highLs[s], r.bandLs[s], k.split, k.listen) * K;
        }
        plain[s] = o;
    }
}

// What the oversampled output is fed at one sample: the two gain terms with the signals they
// multiply (the direct and the lookahead path), and the part that no gain multiplies, which is
// delayed by the products' latency. unity + directGain x directSignal is the direct path's output
// (its split form while split is on), and the same for the lookahead path.
struct ProductFeed
{
    double directGain, directSignal, aheadGain, aheadSignal, unity;
};

struct FeedSignals
{
    double dry, dryL, high, highL, band, bandL;
};

inline ProductFeed feedAt (double gain, double lookGain, double K, double D, const FeedSignals& x, bool split, int listen)
{
    ProductFeed f { 0.0, split ? x.high : x.dry, 0.0, split ? x.highL : x.dryL, 0.0 };
    if (listen == 1)
        f.unity = x.bandL * K + (1.0 - K) * x.band;
    else
    {
        f.unity = ((1.0 - K) * x.dry + K * x.dryL) * (listen == 2 ? 1.0 - listenDryCancel : 1.0);
        if (K < almostOne)
            f.directGain = (gain - 1.0) * (1.0 - K) * D;
        if (K > almostZero)
            f.aheadGain = (lookGain - 1.0) * K * D;
    }
    return f;
}

// Feeds a resting oversampled path what it would have been fed over the products' span before
// firstSample, from the lookahead's histories and the mix history.
void resume (OversampledChannel& c, const LookaheadChannel& h, const MixHistory& mix, int64_t firstSample, int l)
{
    const int64_t mask = (int64_t) h.gainHistory.size() - 1;
    const auto at = [mask] (int64_t t) { return (size_t) (t & mask); };
    alignas (cacheLine) double gains[span], lookGains[span];
    for (int i = 0; i < span; ++i)
    {
        const int64_t t = firstSample - span + i;
        gains[i] = h.gainHistory[at (t)] * gainPerDb;
        lookGains[i] = h.lookGainHistory[at (t)] * gainPerDb;
    }
    expRun (gains, gains, span);
    expRun (lookGains, lookGains, span);

    double directGains[span], directSignals[span], aheadGains[span], aheadSignals[span];
    for (int i = 0; i < span; ++i)
    {
        const int64_t t = firstSample - span + i;
        const auto m = (size_t) (t & (MixHistory::size - 1));
        const FeedSignals x { h.dryHistory[at (t)], h.dryHistory[at (t - l)], h.highHistory[at (t)],
                              h.highHistory[at (t - l)], h.bandHistory[at (t)], h.bandHistory[at (t - l)] };
        const auto f = feedAt (gains[i], lookGains[i], mix.lookahead[m], mix.depth[m], x, mix.split[m] != 0, mix.listen[m]);
        directGains[i] = f.directGain;
        directSignals[i] = f.directSignal;
        aheadGains[i] = f.aheadGain;
        aheadSignals[i] = f.aheadSignal;
        if (i >= span - HalfbandProduct::latency)
            c.unityRing[c.unityPos++ & ringMask] = f.unity;
    }
    c.directProduct.pushRun (directGains, directSignals, span);
    c.lookaheadProduct.pushRun (aheadGains, aheadSignals, span);
}
} // namespace

void MixHistory::record (int64_t firstSample, int count, const SampleMixes& mixes, const BlockConstants& k)
{
    for (int s = 0; s < count; ++s)
    {
        const auto m = (size_t) ((firstSample + s) & (size - 1));
        lookahead[m] = mixes.lookahead[s];
        depth[m] = mixes.depth[s];
        split[m] = k.split ? 1 : 0;
        listen[m] = (uint8_t) k.listen;
    }
}

void MixHistory::reset()
{
    lookahead.fill (0.0);
    depth.fill (0.0);
    split.fill (0);
    listen.fill (0);
}

void OversampledChannel::reset()
{
    directProduct.reset();
    lookaheadProduct.reset();
    unityRing.fill (0.0);
    unityPos = 0;
    resting = false;
}

template <int P>
void mixOutputs (OversampledChannel* const* ch, const LookaheadChannel* const* histories, ChannelRun* runs,
                 double* const* outputs, int count, int l, bool oversamplingAvailable, const SampleMixes& mixes,
                 const MixHistory& mixHistory, int64_t firstSample, const BlockConstants& k)
{
    // The products run where the oversampled output is faded in at all: a leading part of the run
    // (the mix moves monotonically, and once it reaches 0 it stays there for the call).
    int faded = 0;
    if (oversamplingAvailable)
        while (faded < count && mixes.oversampling[faded] > almostZero)
            ++faded;

    for (int p = 0; p < P; ++p)
    {
        auto& r = runs[p];
        auto& c = *ch[p];
        double* out = outputs[p];
        gainsToFactors (r, count, mixes);
        double plain[maxRun];
        plainOutputs (r, count, mixes, k, plain);
        if (faded == 0)
        {
            std::copy (plain, plain + count, out);
            if (oversamplingAvailable)
                c.resting = true;
            continue;
        }

        if (c.resting)
            resume (c, *histories[p], mixHistory, firstSample, l);
        c.resting = faded < count;

        double directGains[maxRun], directSignals[maxRun], aheadGains[maxRun], aheadSignals[maxRun];
        double delayedUnity[maxRun];
        for (int s = 0; s < faded; ++s)
        {
            const FeedSignals x { r.dry[s], r.dryLs[s], r.highs[s], r.highLs[s], r.bands[s], r.bandLs[s] };
            const auto f = feedAt (r.gains[s], r.lookGains[s], mixes.lookahead[s], mixes.depth[s], x, k.split, k.listen);
            directGains[s] = f.directGain;
            directSignals[s] = f.directSignal;
            aheadGains[s] = f.aheadGain;
            aheadSignals[s] = f.aheadSignal;
            c.unityRing[c.unityPos & ringMask] = f.unity;
            delayedUnity[s] = c.unityRing[(c.unityPos - (uint32_t) HalfbandProduct::latency) & ringMask];
            ++c.unityPos;
        }
        alignas (cacheLine) double direct[maxRun], ahead[maxRun];
        c.directProduct.processRun (directGains, directSignals, direct, faded);
        c.lookaheadProduct.processRun (aheadGains, aheadSignals, ahead, faded);
        for (int s = 0; s < count; ++s)
        {
            const double X = mixes.oversampling[s];
            if (s < faded)
            {
                const double y = delayedUnity[s] + direct[s] + ahead[s];
                out[s] = X >= almostOne ? y : y * X + plain[s] * (1.0 - X);
            }
            else
                out[s] = plain[s];
        }
    }
}

template void mixOutputs<1> (OversampledChannel* const*, const LookaheadChannel* const*, ChannelRun*, double* const*, int, int,
                             bool, const SampleMixes&, const MixHistory&, int64_t, const BlockConstants&);
template void mixOutputs<2> (OversampledChannel* const*, const LookaheadChannel* const*, ChannelRun*, double* const*, int, int,
                             bool, const SampleMixes&, const MixHistory&, int64_t, const BlockConstants&);
} // namespace deesser
