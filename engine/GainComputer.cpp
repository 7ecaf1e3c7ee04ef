#include "GainComputer.h"

#include "EngineMath.h"

#include <algorithm>
#include <limits>

namespace deesser
{
namespace
{
constexpr int lastStep = inverseTableSize - 1;

void makeNonDecreasing (InverseTable& t)
{
    for (size_t j = 1; j < t.size(); ++j)
        t[j] = std::max (t[j - 1], t[j]);
}

// The excess at which each gain step of a curve is reached, neverReached where it is not.
InverseTable invertCurve (const GainCurve& curve)
{
    const auto& x = curve.excessDb;
    const auto& y = curve.gainDb;
    const size_t n = x.size();
    InverseTable table;
    for (int j = 0; j <= lastStep; ++j)
    {
        const double b = -gainStepDb * j;
        double entry;
        if (b >= y[0])
            entry = x[0];
        else
        {
            size_t k = 1;
            while (k < n && ! (b >= y[k]))
                ++k;
            if (k < n)
                entry = x[k - 1] + (x[k] - x[k - 1]) * (y[k - 1] - b) / (y[k - 1] - y[k]);
            else
            {
                // Beyond the last point the curve continues along its last segment; one that does
                // not fall never reaches lower gains.
                const double s = (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
                entry = s >= -1e-9 ? neverReached : x[n - 1] + (b - y[n - 1]) / s;
            }
        }
        table[(size_t) j] = std::min (neverReached, entry);
    }
    makeNonDecreasing (table);
    return table;
}

// Gain (dB) for an excess (dB) from an inverse table (the active table, or a blend read entry by
// entry), floored at -maxReductionDb. startIndex is where the search starts and receives where
// it ended.
template <typename Table>
inline double lookUpGain (const Table& t, double excessDb, int32_t& startIndex, double maxReductionDb)
{
    double gainDb;
    if (! (excessDb > t[0]))  // also an excess that is not a number
        gainDb = 0.0;
    else if (excessDb >= t[lastStep])
        gainDb = -gainStepDb * lastStep;
    else
    {
        // k = the first index with t[k] > excess, 1..400 because t[0] < excess < t[400]. The
        // excess moves little from one sample to the next, so the walk from the last k is short.
        int k = std::clamp (startIndex, 1, lastStep);
        while (t[k] <= excessDb)
            ++k;
        while (t[k - 1] > excessDb)
            --k;
        startIndex = k;
        const double f = (excessDb - t[k - 1]) / (t[k] - t[k - 1]);
        gainDb = -gainStepDb * ((double) (k - 1) + f);
    }
    return std::max (-maxReductionDb, gainDb);
}
} // namespace

GainComputer::GainComputer (const DeEsserConfig& tuning)
    : anchorsDb (tuning.reductionAnchorsDb),
      excessPerReductionDb (tuning.excessPerReductionDb),
      maxReductionDb (tuning.maxReductionDb)
{
    for (size_t r = 0; r < tables.size(); ++r)
        for (const auto& curve : tuning.gainCurves[r])
            tables[r].push_back (invertCurve (curve));
}

TableBlend GainComputer::blend (int profile, double reductionDb) const
{
    const auto r = (size_t) std::clamp (profile, 0, 2);
    const auto& a = anchorsDb[r];
    const auto& t = tables[r];
    const size_t n = a.size();

    const double g = clampNaNSafe (reductionDb, a.front(), a.back());
    const auto k = (size_t) std::clamp<std::ptrdiff_t> (std::upper_bound (a.begin(), a.end(), g) - a.begin(),
                                                        1, (std::ptrdiff_t) n - 1);
    const double w = (g - a[k - 1]) / (a[k] - a[k - 1]);
    TableBlend b;
    b.low = t[k - 1].data();
    b.high = t[k].data();
    b.lowWeight = 1.0 - w;
    b.highWeight = w;
    b.spacing = (a[k] - a[k - 1]) * excessPerReductionDb;

    // Whether both reach an entry never turns from false to true: bisection.
    int lo = 0, hi = inverseTableSize;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (b.low[mid] < neverReached && b.high[mid] < neverReached)
            lo = mid + 1;
        else
            hi = mid;
    }
    b.firstOneSided = lo;
    b.carry = lo > 0 ? b.blended (lo - 1) : -std::numeric_limits<double>::infinity();
    return b;
}

void GainComputer::setReductionCurve (int profile, double reductionDb)
{
    const TableBlend b = blend (profile, reductionDb);
    for (int j = 0; j < inverseTableSize; ++j)
        active[(size_t) j] = b[j];
}

double GainComputer::gainForExcess (double excessDb) const
{
    int32_t start = inverseTableSize / 2;
    return lookUpGain (active.data(), excessDb, start, maxReductionDb);
}

void GainComputer::lookUp (const double* excessDb, double* gainDb, int count, int32_t& gainIndex,
                           const TableBlend* blends) const
{
    int32_t index = gainIndex;
    if (blends != nullptr)
        for (int s = 0; s < count; ++s)
            gainDb[s] = lookUpGain (blends[s], excessDb[s], index, maxReductionDb);
    else
        for (int s = 0; s < count; ++s)
            gainDb[s] = lookUpGain (active.data(), excessDb[s], index, maxReductionDb);
    gainIndex = index;
}
} // namespace deesser
