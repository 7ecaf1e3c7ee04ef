#pragma once

#include "DeEsserConfig.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// The gain computer: the detector's excess (dB) to a gain (dB) for the Reduction value and
// Response profile in force. Every gain curve of the tuning table is inverted once into a table
// of 401 excess values, one per 0.05 dB gain step from 0 to -20 dB; the two tables whose anchors
// bracket the reduction are blended into the active table, and each excess is looked up in it.
namespace deesser
{
inline constexpr int inverseTableSize = 401;
inline constexpr double gainStepDb = 0.05;
inline constexpr double neverReached = 1000.0;  // the entry of a gain step a curve never reaches
using InverseTable = std::array<double, inverseTableSize>;

// The blend of two inverse tables for one reduction, read entry by entry without being written,
// so a gliding reduction can look its gains up without blending all 401 entries for every sample.
//
// Both inverse tables are non-decreasing, and so is their blend over each stretch of entries
// that the same tables reach (rounding keeps the order): entries that both reach, then entries
// that only one of them reaches (the other taken to reach them u dB of excess away), then
// entries that neither reaches (1000, the top). The running maximum that makes the blend
// non-decreasing can therefore differ from the blend only from the first entry that not both
// reach, where it is the larger of the blend and the entry before that one.
struct TableBlend
{
    const double* low;
    const double* high;
    double lowWeight, highWeight;  // 1 - w and w
    double spacing;                // u, dB of excess
    int firstOneSided;             // the first entry that not both tables reach, 0..401
    double carry;                  // the entry before it; minus infinity when there is none

    double blended (int j) const
    {
        double l = low[j], h = high[j];
        if (l >= neverReached && h < neverReached)
            l = h + spacing;
        else if (h >= neverReached && l < neverReached)
            h = l - spacing;
        return l >= neverReached ? neverReached : lowWeight * l + highWeight * h;
    }

    double operator[] (int j) const
    {
        const double b = blended (j);
        return j < firstOneSided ? b : std::max (carry, b);
    }
};

class GainComputer
{
public:
    // Inverts every gain curve of the table.
    explicit GainComputer (const DeEsserConfig& tuning);

    // The blend for a reduction (dB) in a profile (clamped to 0..2).
    TableBlend blend (int profile, double reductionDb) const;

    // Fills the active table with that blend.
    void setReductionCurve (int profile, double reductionDb);

    // Gain (dB) for an excess (dB) from the active table, floored at -maxReductionDb.
    double gainForExcess (double excessDb) const;

    // The gains of a run of excess values: from each sample's blend while the reduction glides
    // (blends not null), else from the active table. gainIndex is where the channel's last lookup
    // ended; the next one starts there.
    void lookUp (const double* excessDb, double* gainDb, int count, int32_t& gainIndex, const TableBlend* blends) const;

    const std::vector<InverseTable>& inverseTables (int profile) const { return tables[(size_t) profile]; }
    const InverseTable& activeTable() const { return active; }

private:
    std::array<std::vector<double>, 3> anchorsDb;     // per profile, the Reduction of each curve
    std::array<std::vector<InverseTable>, 3> tables;  // per profile, one per gain curve
    double excessPerReductionDb, maxReductionDb;
    InverseTable active {};
};
} // namespace deesser
