#pragma once

#include "DeEsserConfig.h"
#include "EngineSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A plain model of the de-esser, the oracle of the reference test: one sample and one channel at
// a time, straight from the formulas, with no vector code and nothing skipped. It shares nothing
// with the engine but the tuning table and the halfband coefficients: its sample-rate set-up,
// filter design (direct cosine sums), reference-path sections, inverse gain tables, biquads and
// halfband products are its own. Each gain curve is inverted by bisection on the curve itself,
// the gain table is blended anew for every sample of a glide and searched by bisection, the
// lookahead's minimum and averages run on every sample, and the half-sample products are
// computed pair by pair.
class ReferenceModel
{
public:
    static constexpr int tableSize = 401;  // gain steps of 0.05 dB from 0 to -20 dB
    using Table = std::array<double, tableSize>;
    // The side chain measures at most +80 dBFS: the reference path takes the input limited to
    // +-sideChainLimit and the powers move toward at most its square.
    static constexpr double sideChainLimit = 1e4;

    // Direct form I: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, coefficients over a0.
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        double process (double x);
    };

    explicit ReferenceModel (const DeEsserConfig& tuning = getDeEsserConfig());

    void prepare (double sampleRate, int channels);
    void setSettings (const EngineSettings& s);
    void process (const double* const* inputs, double* const* outputs, int numSamples);

    // The blend of the two inverse tables that bracket a reduction (dB) in the profile of the
    // settings in force, made non-decreasing by a running maximum over all 401 entries.
    Table blendedTable (double reductionDb) const;

    // The same blend of any inverse tables, one per anchor (Reduction values, dB, ascending).
    static Table blend (const std::vector<Table>& tables, const std::vector<double>& anchorsDb,
                        double excessPerReductionDb, double reductionDb);

    // The model's own inverse tables of a profile (0..2), one per gain curve: for each 0.05 dB
    // gain step the lowest excess (dB) at which the curve reaches it, found on the curve itself.
    const std::vector<Table>& inverseTablesOf (int profile) const { return inverseTables[(std::size_t) profile]; }

    // Frequency sampling term by term, one cosine per term: n taps from n/2 + 1 magnitudes,
    //   h[i] = (M[0] + 2 sum_{j=1}^{n/2-1} M[j] cos(2 pi j d / n) + M[n/2] cos(pi d)) / n, d = i - n/2.
    static std::vector<double> designFir (const std::vector<double>& magnitudes, int n);

    // The peaking equaliser: the analog prototype (s^2 + s A / Q + 1) / (s^2 + s / (A Q) + 1),
    // A = 10^(gainDb / 40), mapped by the bilinear transform prewarped to put its centre at
    // frequencyHz; coefficients over a0. The identity when frequencyHz <= 0.
    static Section peakingSection (double sampleRate, double frequencyHz, double gainDb, double q);

    // Sum over j of fir[j] x the input j samples ago, for the taps the model designs.
    const std::vector<double>& bandTaps() const { return bandFir; }
    const std::vector<double>& splitTaps() const { return splitFir; }
    const std::vector<double>& referenceTaps() const { return referenceFir; }
    const Section& highPassSection() const { return highPass; }
    const Section& peak1Section() const { return peak1; }
    const Section& peak2Section() const { return peak2; }

    int firLength = 70, lookaheadSamples = 96;
    bool oversamplingAvailable = false;
    double minGainDb = 0.0;  // the model's meter: lowest gain since it was last set to 0

private:
    struct Product
    {
        std::array<double, 256> gains {}, signals {}, products {};
        uint32_t count = 0;
        int zeroRun = 131;
        bool primed = true;
    };

    struct Channel
    {
        std::vector<double> inputs, references;  // the last N samples, newest at position pos
        int pos = 0;
        Section highPass, peak1, peak2;
        double bandPower = 0.0, referencePower = 0.0, smoothedExcess = -300.0;
        std::vector<double> dryDelay, splitDelay, bandDelay;  // L + 1
        int delayPos = 0;
        std::vector<double> queueValues;      // L + 2
        std::vector<int64_t> queueStamps;     // L + 2
        int queueHead = 0, queueCount = 0;
        std::vector<double> average1, average2;
        int average1Pos = 0, average2Pos = 0;
        double average1Sum = 0.0, average2Sum = 0.0;
        int64_t counter = 0;
        Product direct, ahead;
        std::array<double, 256> unity {};
        uint32_t unityPos = 0;
    };

    void design();
    void retime();
    double gainForExcess (const Table& table, double excessDb) const;
    static void pushProduct (Product& p, double gain, double signal);
    static double processProduct (Product& p, double gain, double signal);

    DeEsserConfig config;
    EngineSettings settings;
    double sampleRate = 48000.0;
    int numChannels = 1;
    std::array<std::vector<Table>, 3> inverseTables;
    std::vector<double> bandFir, splitFir, referenceFir;
    Section highPass, peak1, peak2;
    double bandAttack = 0.0, bandRelease = 0.0, referenceAttack = 0.0, referenceRelease = 0.0;
    double excessAttack = 0.0, excessRelease = 0.0;
    bool primed = false;
    double depth = 1.0, smoothedReduction = 0.0, lookaheadMix = 0.0, oversamplingMix = 0.0;
    std::vector<Channel> channels;
};
