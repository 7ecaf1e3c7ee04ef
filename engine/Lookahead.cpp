#include "Lookahead.h"

#include "ChannelLanes.h"
#include "HalfbandProduct.h"

#include <algorithm>
#include <limits>

namespace deesser
{
namespace
{
constexpr double noGain = std::numeric_limits<double>::infinity();  // the minimum of no gains

// The minimum of the direct gain over the last L + 1 samples and the two moving averages of P
// channels side by side (ChannelLanes.h), with their counters in locals while a run steps
// through; store hands them back. The channels share their block phase, ring positions and
// sample counter, which move together.
template <int P>
class MinimumAndAverages
{
public:
    MinimumAndAverages (LookaheadChannel* const* ch, int lookahead, double floor)
        : mask ((int64_t) ch[0]->gainHistory.size() - 1), window (lookahead + 1),
          len1 ((int) ch[0]->boxcar1.size()), len2 ((int) ch[0]->boxcar2.size()),
          inverse1 (_mm_set1_pd (1.0 / len1)), inverse2 (_mm_set1_pd (1.0 / len2)), floorDb (_mm_set1_pd (floor)),
          blockMinimum (lanes<P> (ch[0]->blockMinimum, ch[P - 1]->blockMinimum)),
          boxcar1Sum (lanes<P> (ch[0]->boxcar1Sum, ch[P - 1]->boxcar1Sum)),
          boxcar2Sum (lanes<P> (ch[0]->boxcar2Sum, ch[P - 1]->boxcar2Sum)),
          boxcar1Pos (ch[0]->boxcar1Pos), boxcar2Pos (ch[0]->boxcar2Pos), counter (ch[0]->sampleCounter),
          phase ((int) (counter % window))
    {
        for (int p = 0; p < 2; ++p)
        {
            auto& c = *ch[p < P ? p : 0];
            gains[p] = c.gainHistory.data();
            suffix[p] = c.suffixMinima.data();
            boxcar1[p] = c.boxcar1.data();
            boxcar2[p] = c.boxcar2.data();
        }
    }

    void store (LookaheadChannel* const* ch) const
    {
        for (int p = 0; p < P; ++p)
        {
            auto& c = *ch[p];
            c.blockMinimum = lane (blockMinimum, p);
            c.boxcar1Sum = lane (boxcar1Sum, p);
            c.boxcar2Sum = lane (boxcar2Sum, p);
            c.boxcar1Pos = boxcar1Pos;
            c.boxcar2Pos = boxcar2Pos;
            c.sampleCounter = counter;
        }
    }

    // Takes the direct gains of the next sample, already in the gain histories, and returns
    // their lookahead gains.
    __m128d step (__m128d gDb)
    {
        blockMinimum = phase == 0 ? gDb : _mm_min_pd (blockMinimum, gDb);
        __m128d m;
        if (phase == window - 1)
        {
            // The block is whole, and so is the window: its suffix minima for the next block.
            __m128d s = _mm_set1_pd (noGain);
            for (int64_t t = counter; t > counter - window; --t)
            {
                s = _mm_min_pd (s, load<P> (gains[0], gains[1], t & mask));
                deesser::store<P> (suffix[0], suffix[1], t & mask, s);
            }
            m = blockMinimum;
            phase = 0;
        }
        else
        {
            m = _mm_min_pd (load<P> (suffix[0], suffix[1], (counter - window + 1) & mask), blockMinimum);
            ++phase;
        }

        boxcar1Sum = _mm_add_pd (boxcar1Sum, _mm_sub_pd (m, load<P> (boxcar1[0], boxcar1[1], boxcar1Pos)));
        deesser::store<P> (boxcar1[0], boxcar1[1], boxcar1Pos, m);
        boxcar1Pos = boxcar1Pos + 1 == len1 ? 0 : boxcar1Pos + 1;
        const __m128d m1 = _mm_mul_pd (boxcar1Sum, inverse1);
        boxcar2Sum = _mm_add_pd (boxcar2Sum, _mm_sub_pd (m1, load<P> (boxcar2[0], boxcar2[1], boxcar2Pos)));
        deesser::store<P> (boxcar2[0], boxcar2[1], boxcar2Pos, m1);
        boxcar2Pos = boxcar2Pos + 1 == len2 ? 0 : boxcar2Pos + 1;
        ++counter;
        // Averages of floored gains can round a hair below the floor; keep them on it.
        const __m128d gLookDb = _mm_max_pd (_mm_mul_pd (boxcar2Sum, inverse2), floorDb);
        if (counter % boxcarRebuildInterval == 0)
        {
            // Plain sums now and then, so rounding errors of the running sums cannot pile up.
            double sum1[2] {}, sum2[2] {};
            for (int p = 0; p < P; ++p)
            {
                for (int i = 0; i < len1; ++i)
                    sum1[p] += boxcar1[p][i];
                for (int i = 0; i < len2; ++i)
                    sum2[p] += boxcar2[p][i];
            }
            boxcar1Sum = lanes<P> (sum1[0], sum1[1]);
            boxcar2Sum = lanes<P> (sum2[0], sum2[1]);
        }
        return gLookDb;
    }

    // The state after the gain histories: no minima and empty averages, then the last
    // min(sampleCounter, 2L + 2) gains replayed, which covers everything the minimum and both
    // averages hold.
    void rebuild()
    {
        const int64_t now = counter;
        const int64_t replay = std::min<int64_t> (now, 2 * (int64_t) window);
        for (int p = 0; p < P; ++p)
        {
            std::fill (suffix[p], suffix[p] + mask + 1, noGain);
            std::fill (boxcar1[p], boxcar1[p] + len1, 0.0);
            std::fill (boxcar2[p], boxcar2[p] + len2, 0.0);
        }
        boxcar1Pos = boxcar2Pos = 0;
        boxcar1Sum = boxcar2Sum = _mm_setzero_pd();
        blockMinimum = _mm_set1_pd (noGain);
        counter = now - replay;
        phase = (int) (counter % window);
        while (counter < now)
            step (load<P> (gains[0], gains[1], counter & mask));
    }

    void skip (int count)
    {
        counter += count;
        phase = (int) (counter % window);
    }

private:
    const double* gains[2];
    double* suffix[2];
    double* boxcar1[2];
    double* boxcar2[2];
    const int64_t mask;
    const int window, len1, len2;
    const __m128d inverse1, inverse2, floorDb;
    __m128d blockMinimum, boxcar1Sum, boxcar2Sum;
    int boxcar1Pos, boxcar2Pos;
    int64_t counter;
    int phase;
};

// The signals and gains of a run into the channel's histories, and the signals L samples older
// out of them.
void delayRun (LookaheadChannel& c, ChannelRun& r, int count, int l, bool split)
{
    const int64_t mask = (int64_t) c.gainHistory.size() - 1, t0 = c.sampleCounter;
    for (int s = 0; s < count; ++s)
    {
        const auto now = (size_t) ((t0 + s) & mask), then = (size_t) ((t0 + s - l) & mask);
        c.dryHistory[now] = r.dry[s];
        c.highHistory[now] = r.highs[s];  // silence while the split is off
        c.bandHistory[now] = r.bands[s];
        c.gainHistory[now] = r.gains[s];
        r.dryLs[s] = c.dryHistory[then];
        r.highLs[s] = split ? c.highHistory[then] : 0.0;
        r.bandLs[s] = c.bandHistory[then];
    }
}
} // namespace

int LookaheadChannel::historySizeFor (int lookahead)
{
    // The gain history feeds the rebuild (2L + 2); the signal histories reach the oversampled
    // output's span behind the delayed signals.
    const int needed = std::max (2 * lookahead + 2, lookahead + HalfbandProduct::outputSpan + 1);
    int size = 1;
    while (size < needed)
        size *= 2;
    return size;
}

void LookaheadChannel::prepare (int lookahead, int boxcarLength1, int boxcarLength2)
{
    const auto size = (size_t) historySizeFor (lookahead);
    for (auto* history : { &dryHistory, &highHistory, &bandHistory, &gainHistory, &suffixMinima, &lookGainHistory })
        history->assign (size, 0.0);
    boxcar1.assign ((size_t) boxcarLength1, 0.0);
    boxcar2.assign ((size_t) boxcarLength2, 0.0);
    reset();
}

void LookaheadChannel::reset()
{
    for (auto* buffer : { &dryHistory, &highHistory, &bandHistory, &gainHistory, &lookGainHistory, &boxcar1, &boxcar2 })
        std::fill (buffer->begin(), buffer->end(), 0.0);
    std::fill (suffixMinima.begin(), suffixMinima.end(), noGain);
    blockMinimum = noGain;
    boxcar1Pos = boxcar2Pos = 0;
    boxcar1Sum = boxcar2Sum = 0.0;
    sampleCounter = 0;
    stale = false;
}

template <int P>
void runLookahead (LookaheadChannel* const* ch, ChannelRun* runs, int count, int l, const SampleMixes& mixes,
                   const BlockConstants& k, double& lowestGainDb)
{
    for (int p = 0; p < P; ++p)
        delayRun (*ch[p], runs[p], count, l, k.split);

    // While the lookahead is fully off its minimum and averages are not needed; the gains stay
    // in the history, from which they are rebuilt once the lookahead fades in.
    MinimumAndAverages<P> look (ch, l, k.floorDb);
    double lowest = lowestGainDb;
    if (mixes.lookaheadIdle (count))
    {
        look.skip (count);
        look.store (ch);
        for (int p = 0; p < P; ++p)
        {
            ch[p]->stale = true;
            std::copy (runs[p].gains, runs[p].gains + count, runs[p].lookGains);
            for (int s = 0; s < count; ++s)
                lowest = std::min (lowest, runs[p].gains[s]);
        }
        lowestGainDb = lowest;
        return;
    }

    if (ch[0]->stale)
        look.rebuild();
    auto& r0 = runs[0];
    auto& r1 = runs[P - 1];
    __m128d lowestLanes = _mm_set1_pd (lowest);
    for (int s = 0; s < count; ++s)
    {
        const __m128d gDb = load<P> (r0.gains, r1.gains, s);
        const __m128d gLookDb = look.step (gDb);
        const __m128d shown = _mm_add_pd (gDb, _mm_mul_pd (_mm_sub_pd (gLookDb, gDb), _mm_set1_pd (mixes.lookahead[s])));
        lowestLanes = _mm_min_pd (lowestLanes, shown);
        deesser::store<P> (r0.lookGains, r1.lookGains, s, gLookDb);
    }
    for (int p = 0; p < P; ++p)
    {
        ch[p]->stale = false;
        const int64_t mask = (int64_t) ch[p]->gainHistory.size() - 1, t0 = ch[p]->sampleCounter;
        for (int s = 0; s < count; ++s)
            ch[p]->lookGainHistory[(size_t) ((t0 + s) & mask)] = runs[p].lookGains[s];
        lowest = std::min (lowest, lane (lowestLanes, p));
    }
    look.store (ch);
    lowestGainDb = lowest;
}

template void runLookahead<1> (LookaheadChannel* const*, ChannelRun*, int, int, const SampleMixes&, const BlockConstants&, double&);
template void runLookahead<2> (LookaheadChannel* const*, ChannelRun*, int, int, const SampleMixes&, const BlockConstants&, double&);
} // namespace deesser
