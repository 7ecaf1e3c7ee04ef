#include "Lookahead.h"

#include <algorithm>

namespace deesser
{
namespace
{
// The lookahead gain of one channel: the minimum of the direct gain over the last L + 1
// samples (a monotonic queue), smoothed by two moving averages held as running sums. Works on
// copies of the channel's counters, which storeTo hands back.
struct LookaheadPath
{
    void load (LookaheadChannel& ch, int lookahead, double floor)
    {
        minValues = ch.minValues.data();
        minStamps = ch.minStamps.data();
        boxcar1 = ch.boxcar1.data();
        boxcar2 = ch.boxcar2.data();
        l = lookahead;
        queueSize = lookahead + 2;
        len1 = (int) ch.boxcar1.size();
        len2 = (int) ch.boxcar2.size();
        minHead = ch.minHead;
        minCount = ch.minCount;
        boxcar1Pos = ch.boxcar1Pos;
        boxcar2Pos = ch.boxcar2Pos;
        boxcar1Sum = ch.boxcar1Sum;
        boxcar2Sum = ch.boxcar2Sum;
        sampleCounter = ch.sampleCounter;
        floorDb = floor;
    }

    void storeTo (LookaheadChannel& ch) const
    {
        ch.minHead = minHead;
        ch.minCount = minCount;
        ch.boxcar1Pos = boxcar1Pos;
        ch.boxcar2Pos = boxcar2Pos;
        ch.boxcar1Sum = boxcar1Sum;
        ch.boxcar2Sum = boxcar2Sum;
        ch.sampleCounter = sampleCounter;
    }

    // Takes the direct gain of the next sample and returns its lookahead gain.
    double step (double gDb)
    {
        while (minCount > 0)
        {
            int back = minHead + minCount - 1;
            back -= back >= queueSize ? queueSize : 0;
            if (minValues[back] < gDb)
                break;
            --minCount;
        }
        int tail = minHead + minCount;
        tail -= tail >= queueSize ? queueSize : 0;
        minValues[tail] = gDb;
        minStamps[tail] = sampleCounter;
        ++minCount;
        while (minStamps[minHead] <= sampleCounter - (l + 1))
        {
            minHead = minHead + 1 == queueSize ? 0 : minHead + 1;
            --minCount;
        }
        const double m = minValues[minHead];

        boxcar1Sum += m - boxcar1[boxcar1Pos];
        boxcar1[boxcar1Pos] = m;
        boxcar1Pos = boxcar1Pos + 1 == len1 ? 0 : boxcar1Pos + 1;
        const double m1 = boxcar1Sum / len1;
        boxcar2Sum += m1 - boxcar2[boxcar2Pos];
        boxcar2[boxcar2Pos] = m1;
        boxcar2Pos = boxcar2Pos + 1 == len2 ? 0 : boxcar2Pos + 1;
        ++sampleCounter;
        // Averages of floored gains can round a hair below the floor; keep them on it.
        const double gLookDb = std::max (floorDb, boxcar2Sum / len2);
        if (sampleCounter % boxcarRebuildInterval == 0)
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

    // The state after the gains in history (a ring indexed by sample number): empty queue and
    // averages, then the last min(sampleCounter, size) gains replayed. A history of 2L + 2 gains
    // covers everything the queue and both averages hold.
    void rebuild (const double* history, int size)
    {
        const int64_t now = sampleCounter;
        const int64_t replay = std::min<int64_t> (now, size);
        minHead = minCount = boxcar1Pos = boxcar2Pos = 0;
        boxcar1Sum = boxcar2Sum = 0.0;
        std::fill (boxcar1, boxcar1 + len1, 0.0);
        std::fill (boxcar2, boxcar2 + len2, 0.0);
        sampleCounter = now - replay;
        int pos = (int) (sampleCounter % size);
        while (sampleCounter < now)
        {
            step (history[pos]);
            pos = pos + 1 == size ? 0 : pos + 1;
        }
    }

    double* minValues = nullptr;
    int64_t* minStamps = nullptr;
    double* boxcar1 = nullptr;
    double* boxcar2 = nullptr;
    int l = 0, queueSize = 0, len1 = 0, len2 = 0;
    int minHead = 0, minCount = 0, boxcar1Pos = 0, boxcar2Pos = 0;
    double boxcar1Sum = 0.0, boxcar2Sum = 0.0;
    int64_t sampleCounter = 0;
    double floorDb = 0.0;
};
} // namespace

void LookaheadChannel::prepare (int lookahead, int boxcarLength1, int boxcarLength2)
{
    const auto l = (size_t) lookahead;
    dryDelay.assign (l + 1, 0.0);
    splitDelay.assign (l + 1, 0.0);
    bandDelay.assign (l + 1, 0.0);
    minValues.assign (l + 2, 0.0);
    minStamps.assign (l + 2, 0);
    boxcar1.assign ((size_t) boxcarLength1, 0.0);
    boxcar2.assign ((size_t) boxcarLength2, 0.0);
    gainHistory.assign (2 * l + 2, 0.0);
    reset();
}

void LookaheadChannel::reset()
{
    // minValues and minStamps need no clearing: the queue is empty.
    for (auto* buffer : { &dryDelay, &splitDelay, &bandDelay, &boxcar1, &boxcar2 })
        std::fill (buffer->begin(), buffer->end(), 0.0);
    delayPos = minHead = minCount = boxcar1Pos = boxcar2Pos = 0;
    boxcar1Sum = boxcar2Sum = 0.0;
    sampleCounter = 0;
    stale = false;
}

void LookaheadChannel::clearSplitDelay() { std::fill (splitDelay.begin(), splitDelay.end(), 0.0); }

template <int P>
void runLookahead (LookaheadChannel* const* ch, ChannelRun* runs, int count, int l, const SampleMixes& mixes,
                   const BlockConstants& k, double& lowestGainDb)
{
    // While the lookahead is fully off its minimum and averages are not needed; the gains go into
    // a history from which they are rebuilt once the lookahead fades in.
    const bool idle = mixes.lookaheadIdle (count);
    const bool split = k.split;
    LookaheadPath look[P];
    int delayPos[P], historyPos[P];
    for (int p = 0; p < P; ++p)
    {
        look[p].load (*ch[p], l, k.floorDb);
        if (! idle && ch[p]->stale)
            look[p].rebuild (ch[p]->gainHistory.data(), (int) ch[p]->gainHistory.size());
        ch[p]->stale = idle;
        historyPos[p] = (int) (look[p].sampleCounter % (int64_t) ch[p]->gainHistory.size());
        delayPos[p] = ch[p]->delayPos;
    }
    double lowest = lowestGainDb;
    for (int s = 0; s < count; ++s)
        for (int p = 0; p < P; ++p)
        {
            auto& r = runs[p];
            auto& c = *ch[p];

            // Delay lines of L samples (the split one only while the split is on).
            int& d = delayPos[p];
            c.dryDelay[(size_t) d] = r.dry[s];
            c.bandDelay[(size_t) d] = r.bands[s];
            if (split)
                c.splitDelay[(size_t) d] = r.highs[s];
            d = d == l ? 0 : d + 1;
            r.dryLs[s] = c.dryDelay[(size_t) d];
            r.bandLs[s] = c.bandDelay[(size_t) d];
            r.highLs[s] = split ? c.splitDelay[(size_t) d] : 0.0;

            const double gDb = r.gains[s];
            c.gainHistory[(size_t) historyPos[p]] = gDb;
            historyPos[p] = historyPos[p] + 1 == (int) c.gainHistory.size() ? 0 : historyPos[p] + 1;
            double gLookDb = gDb;
            if (idle)
            {
                ++look[p].sampleCounter;
                lowest = std::min (lowest, gDb);
            }
            else
            {
                gLookDb = look[p].step (gDb);
                lowest = std::min (lowest, gDb + (gLookDb - gDb) * mixes.lookahead[s]);
            }
            r.lookGains[s] = gLookDb;
        }
    for (int p = 0; p < P; ++p)
    {
        look[p].storeTo (*ch[p]);
        ch[p]->delayPos = delayPos[p];
    }
    lowestGainDb = lowest;
}

template void runLookahead<1> (LookaheadChannel* const*, ChannelRun*, int, int, const SampleMixes&, const BlockConstants&, double&);
template void runLookahead<2> (LookaheadChannel* const*, ChannelRun*, int, int, const SampleMixes&, const BlockConstants&, double&);
} // namespace deesser
