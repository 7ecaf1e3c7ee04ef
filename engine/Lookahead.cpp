#include "Lookahead.h"

#include "HalfbandProduct.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace deesser
{
namespace
{
constexpr double noGain = std::numeric_limits<double>::infinity();  // the minimum of no gains

// The minimum of one channel's direct gain over the last L + 1 samples and its two moving
// averages, with the channel's counters in locals while a run steps through; store hands them
// back.
class MinimumAndAverages
{
public:
    MinimumAndAverages (LookaheadChannel& ch, int lookahead, double floor)
        : gains (ch.gainHistory.data()), suffix (ch.suffixMinima.data()),
          boxcar1 (ch.boxcar1.data()), boxcar2 (ch.boxcar2.data()),
          mask ((int64_t) ch.gainHistory.size() - 1), window (lookahead + 1),
          len1 ((int) ch.boxcar1.size()), len2 ((int) ch.boxcar2.size()),
          inverse1 (1.0 / len1), inverse2 (1.0 / len2), floorDb (floor),
          blockMinimum (ch.blockMinimum), boxcar1Pos (ch.boxcar1Pos), boxcar2Pos (ch.boxcar2Pos),
          boxcar1Sum (ch.boxcar1Sum), boxcar2Sum (ch.boxcar2Sum), counter (ch.sampleCounter),
          phase ((int) (counter % window))
    {
    }

    void store (LookaheadChannel& ch) const
    {
        ch.blockMinimum = blockMinimum;
        ch.boxcar1Pos = boxcar1Pos;
        ch.boxcar2Pos = boxcar2Pos;
        ch.boxcar1Sum = boxcar1Sum;
        ch.boxcar2Sum = boxcar2Sum;
        ch.sampleCounter = counter;
    }

    // Takes the direct gain of the next sample, already in the gain history, and returns its
    // lookahead gain.
    double step (double gDb)
    {
        blockMinimum = phase == 0 ? gDb : std::min (blockMinimum, gDb);
        double m;
        if (phase == window - 1)
        {
            // The block is whole, and so is the window: its suffix minima for the next block.
            double s = noGain;
            for (int64_t t = counter; t > counter - window; --t)
            {
                s = std::min (s, gains[t & mask]);
                suffix[t & mask] = s;
            }
            m = blockMinimum;
            phase = 0;
        }
        else
        {
            m = std::min (suffix[(counter - window + 1) & mask], blockMinimum);
            ++phase;
        }

        boxcar1Sum += m - boxcar1[boxcar1Pos];
        boxcar1[boxcar1Pos] = m;
        boxcar1Pos = boxcar1Pos + 1 == len1 ? 0 : boxcar1Pos + 1;
        const double m1 = boxcar1Sum * inverse1;
        boxcar2Sum += m1 - boxcar2[boxcar2Pos];
        boxcar2[boxcar2Pos] = m1;
        boxcar2Pos = boxcar2Pos + 1 == len2 ? 0 : boxcar2Pos + 1;
        ++counter;
        // Averages of floored gains can round a hair below the floor; keep them on it.
        const double gLookDb = std::max (floorDb, boxcar2Sum * inverse2);
        if (counter % boxcarRebuildInterval == 0)
        {
            // Plain sums now and then, so rounding errors of the running sums cannot pile up.
            boxcar1Sum = 0.0;
            for (int i = 0; i < len1; ++i)
                boxcar1Sum += boxcar1[i];
            boxcar2Sum = 0.0;
            for (int i = 0; i < len2; ++i)
                boxcar2Sum += boxcar2[i];
        }
        return gLookDb;
    }

    // The state after the gain history: no minima and empty averages, then the last
    // min(sampleCounter, 2L + 2) gains replayed, which covers everything the minimum and both
    // averages hold.
    void rebuild()
    {
        const int64_t now = counter;
        const int64_t replay = std::min<int64_t> (now, 2 * (int64_t) window);
        std::fill (suffix, suffix + mask + 1, noGain);
        std::fill (boxcar1, boxcar1 + len1, 0.0);
        std::fill (boxcar2, boxcar2 + len2, 0.0);
        boxcar1Pos = boxcar2Pos = 0;
        boxcar1Sum = boxcar2Sum = 0.0;
        blockMinimum = noGain;
        counter = now - replay;
        phase = (int) (counter % window);
        while (counter < now)
            step (gains[counter & mask]);
    }

    void skip (int count)
    {
        counter += count;
        phase = (int) (counter % window);
    }

private:
    const double* gains;
    double* suffix;
    double* boxcar1;
    double* boxcar2;
    const int64_t mask;
    const int window, len1, len2;
    const double inverse1, inverse2, floorDb;
    double blockMinimum;
    int boxcar1Pos, boxcar2Pos;
    double boxcar1Sum, boxcar2Sum;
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
    double lowest = lowestGainDb;
    if (mixes.lookaheadIdle (count))
    {
        for (int p = 0; p < P; ++p)
        {
            MinimumAndAverages look (*ch[p], l, k.floorDb);
            look.skip (count);
            look.store (*ch[p]);
            ch[p]->stale = true;
            std::copy (runs[p].gains, runs[p].gains + count, runs[p].lookGains);
            for (int s = 0; s < count; ++s)
                lowest = std::min (lowest, runs[p].gains[s]);
        }
        lowestGainDb = lowest;
        return;
    }

    std::optional<MinimumAndAverages> look[P];
    for (int p = 0; p < P; ++p)
    {
        look[p].emplace (*ch[p], l, k.floorDb);
        if (ch[p]->stale)
            look[p]->rebuild();
        ch[p]->stale = false;
    }
    for (int s = 0; s < count; ++s)
        for (int p = 0; p < P; ++p)
        {
            auto& r = runs[p];
            const double gDb = r.gains[s];
            const double gLookDb = look[p]->step (gDb);
            lowest = std::min (lowest, gDb + (gLookDb - gDb) * mixes.lookahead[s]);
            r.lookGains[s] = gLookDb;
        }
    for (int p = 0; p < P; ++p)
    {
        const int64_t mask = (int64_t) ch[p]->gainHistory.size() - 1, t0 = ch[p]->sampleCounter;
        for (int s = 0; s < count; ++s)
            ch[p]->lookGainHistory[(size_t) ((t0 + s) & mask)] = runs[p].lookGains[s];
        look[p]->store (*ch[p]);
    }
    lowestGainDb = lowest;
}

template void runLookahead<1> (LookaheadChannel* const*, ChannelRun*, int, int, const SampleMixes&, const BlockConstants&, double&);
template void runLookahead<2> (LookaheadChannel* const*, ChannelRun*, int, int, const SampleMixes&, const BlockConstants&, double&);
} // namespace deesser
