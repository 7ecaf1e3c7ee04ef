#include "OutputMix.h"

#include "SimdKernels.h"

#include <algorithm>

namespace deesser
{
namespace
{
constexpr uint32_t ringMask = HalfbandProduct::ringSize - 1;

// Gains as factors, 10^(dB / 20), for the paths the run uses.
void gainsToFactors (ChannelRun& r, int count, const SampleMixes& mixes)
{
    const bool direct = mixes.anyDirect (count), ahead = mixes.anyAhead (count);
    for (int s = 0; s < count; ++s)
    {
        r.gains[s] *= gainPerDb;
        r.lookGains[s] *= gainPerDb;
    }
    if (direct)
        expRun (r.gains, r.gains, count);
    if (ahead)
        expRun (r.lookGains, r.lookGains, count);
}

// One path's output at the base rate: the gain applied to the whole signal, or only to the high
// band while the split is on; listen 1 plays the band, listen 2 takes most of the dry signal out.
inline double pathOutput (double gain, double depth, double dry, double high, double band, const BlockConstants& k)
{
    double y = k.split ? (gain - 1.0) * depth * high + dry : (1.0 - (1.0 - gain) * depth) * dry;
    if (k.listen == 1)
        y = band;
    else if (k.listen == 2)
        y -= listenDryCancel * dry;
    return y;
}
} // namespace

void OversampledChannel::reset()
{
    directProduct.reset();
    lookaheadProduct.reset();
    unityRing.fill (0.0);
    unityPos = 0;
}

template <int P>
void mixOutputs (OversampledChannel* const* ch, ChannelRun* runs, double* const* outputs, int count,
                 bool oversamplingAvailable, const SampleMixes& mixes, const BlockConstants& k)
{
    for (int p = 0; p < P; ++p)
        gainsToFactors (runs[p], count, mixes);

    // Plain output (the gain applied at the base rate) and the inputs of the oversampled one.
    double plain[P][maxRun], delayedUnity[P][maxRun];
    double directGain[P][maxRun], directSignal[P][maxRun], aheadGain[P][maxRun], aheadSignal[P][maxRun];
    for (int s = 0; s < count; ++s)
        for (int p = 0; p < P; ++p)
        {
            const auto& r = runs[p];
            const double K = mixes.lookahead[s], X = mixes.oversampling[s], D = mixes.depth[s];
            const double dry = r.dry[s], high = r.highs[s], band = r.bands[s];
            const double dryL = r.dryLs[s], highL = r.highLs[s], bandL = r.bandLs[s];
            const bool direct = K < almostOne, ahead = K > almostZero;

            double o = 0.0;
            if (X < almostOne)
            {
                if (direct)
                    o += pathOutput (r.gains[s], D, dry, high, band, k) * (1.0 - K);
                if (ahead)
                    o += pathOutput (r.lookGains[s], D, dryL, highL, bandL, k) * K;
            }
            plain[p][s] = o;

            // The oversampled output is fed whenever the rate allows it, so it can fade in
            // without a gap: the unity part delayed by the products' latency plus the two gain
            // products.
            if (oversamplingAvailable)
            {
                double unity, h = 0.0, g = 0.0;
                if (k.listen == 1)
                    unity = bandL * K + (1.0 - K) * band;
                else
                {
                    unity = ((1.0 - K) * dry + K * dryL) * k.unityFactor;
                    if (direct)
                        h = (r.gains[s] - 1.0) * (1.0 - K) * D;
                    if (ahead)
                        g = (r.lookGains[s] - 1.0) * K * D;
                }
                auto& c = *ch[p];
                c.unityRing[c.unityPos & ringMask] = unity;
                delayedUnity[p][s] = c.unityRing[(c.unityPos - (uint32_t) HalfbandProduct::latency) & ringMask];
                ++c.unityPos;
                directGain[p][s] = h;
                directSignal[p][s] = k.split ? high : dry;
                aheadGain[p][s] = g;
                aheadSignal[p][s] = k.split ? highL : dryL;
            }
        }

    if (! oversamplingAvailable)
    {
        for (int p = 0; p < P; ++p)
            std::copy (plain[p], plain[p] + count, outputs[p]);
        return;
    }

    // The products run where the oversampled output is faded in at all: a leading part of the run
    // (the mix moves monotonically, and once it reaches 0 it stays there for the call).
    int faded = 0;
    while (faded < count && mixes.oversampling[faded] > almostZero)
        ++faded;
    for (int p = 0; p < P; ++p)
    {
        auto& c = *ch[p];
        double direct[maxRun], ahead[maxRun];
        if (faded > 0)
        {
            c.directProduct.processRun (directGain[p], directSignal[p], direct, faded);
            c.lookaheadProduct.processRun (aheadGain[p], aheadSignal[p], ahead, faded);
        }
        if (faded < count)
        {
            c.directProduct.pushRun (directGain[p] + faded, directSignal[p] + faded, count - faded);
            c.lookaheadProduct.pushRun (aheadGain[p] + faded, aheadSignal[p] + faded, count - faded);
        }
        double* out = outputs[p];
        for (int s = 0; s < count; ++s)
        {
            const double X = mixes.oversampling[s];
            if (s < faded)
            {
                const double y = delayedUnity[p][s] + direct[s] + ahead[s];
                out[s] = X >= almostOne ? y : y * X + plain[p][s] * (1.0 - X);
            }
            else
                out[s] = plain[p][s];
        }
    }
}

template void mixOutputs<1> (OversampledChannel* const*, ChannelRun*, double* const*, int, bool, const SampleMixes&, const BlockConstants&);
template void mixOutputs<2> (OversampledChannel* const*, ChannelRun*, double* const*, int, bool, const SampleMixes&, const BlockConstants&);
} // namespace deesser
