#pragma once

#include "Biquad.h"
#include "DeEsserConfig.h"
#include "EngineSettings.h"
#include "FilterDesign.h"
#include "HalfbandProduct.h"

#include <array>
#include <cstdint>
#include <vector>

// State of one audio channel. Buffers are sized by DeEsserEngine::prepare; N is the FIR
// length, L the lookahead in samples. Moved, never copied.
struct EngineChannel
{
    std::vector<double> inputRing;      // 2N: raw input, written at ringPos and ringPos + N
    std::vector<double> referenceRing;  // 2N: input after the reference-path sections, likewise
    int32_t ringPos = 0;                // 0..N-1
    double bandPower = 0.0;             // smoothed band power
    double referencePower = 0.0;        // smoothed reference power
    double smoothedExcess = -300.0;     // dB
    Biquad referenceHighPass, referencePeak1, referencePeak2;
    std::vector<double> dryDelay, splitDelay, bandDelay;  // L + 1 each: delays of L samples
    std::vector<double> minValues;      // L + 2: sliding-minimum queue (a ring)
    std::vector<double> boxcar1;        // boxcarLength1: first moving average
    std::vector<double> boxcar2;        // boxcarLength2: second moving average
    std::vector<int64_t> minStamps;     // L + 2: sample numbers of the queued minima
    int32_t delayPos = 0;               // 0..L
    int32_t minHead = 0, minCount = 0;
    int32_t boxcar1Pos = 0, boxcar2Pos = 0;
    double boxcar1Sum = 0.0, boxcar2Sum = 0.0;
    int64_t sampleCounter = 0;          // samples since the last reset
    HalfbandProduct directProduct, lookaheadProduct;
    std::array<double, 256> unityRing {};  // 65-sample delay of the unity part of the oversampled output
    uint32_t unityPos = 0;                 // write counter; low 8 bits are the position

    int32_t gainIndex = 1;  // where the last gain lookup ended, 1..400: the next one starts there
    // The last 2L + 2 direct gains (dB), by sample number; while the lookahead is fully off its
    // queue and averages rest (lookaheadStale) and are rebuilt from these when it fades in.
    std::vector<double> gainHistory;
    bool lookaheadStale = false;

    EngineChannel() = default;
    EngineChannel (EngineChannel&&) = default;
    EngineChannel& operator= (EngineChannel&&) = default;
    EngineChannel (const EngineChannel&) = delete;
    EngineChannel& operator= (const EngineChannel&) = delete;
};

// The per-instance signal path of the de-esser: side-chain filters, band-power detector, gain
// computer, lookahead, split-band or wideband reduction, listen signals and the optional
// twice-oversampled gain product. Double precision, one to eight channels.
//
// prepare allocates and runs on a non-audio thread while no block runs; setSettings and
// process run on the audio thread and never allocate, lock or call the system. The processor
// reads firLength, lookaheadSamples and oversamplingAvailable after prepare, and takes
// minGainDb after each block (writing 0 back). Latency: N/2 samples, plus L while the
// lookahead is on, plus 65 while oversampling is on and available.
class DeEsserEngine
{
public:
    static constexpr int maxChannels = 8;
    static constexpr int inverseTableSize = 401;  // gain steps of 0.05 dB from 0 to -20 dB
    using InverseTable = std::array<double, inverseTableSize>;
    static constexpr int maxRun = 64;  // samples each channel runs at a time between shared steps

    explicit DeEsserEngine (const DeEsserConfig& tuning);
    DeEsserEngine (const DeEsserEngine&) = delete;
    DeEsserEngine& operator= (const DeEsserEngine&) = delete;

    // Sizes and clears everything for a sample rate (Hz) and a channel count (clamped to 1..8).
    void prepare (double newSampleRate, int channelCount);

    // Takes a new snapshot; redesigns the band and split filters only when the frequency moved
    // by more than 1e-9, and recomputes the smoothing coefficients only when speed, response or
    // split changed.
    void setSettings (const EngineSettings& newSettings);

    // numChannels input and output pointers of numSamples doubles each, separate areas.
    // A sample that is not finite enters as silence; the side chain measures a finite one of
    // more than +80 dBFS as +80 dBFS, so no input leaves the detector out of range.
    void process (const double* const* inputs, double* const* outputs, int numSamples);

    void resetChannels();
    void updateTimeConstants();
    void designFilters();
    void buildInverseCurves();
    void setReductionCurve (double reductionDb);

    // Peaking section of the Audio EQ Cookbook at this sampleRate; identity when frequencyHz <= 0.
    Biquad makePeakingBiquad (double frequencyHz, double gainDb, double q) const;

    // Gain (dB) for an excess (dB) from activeTable, floored at -maxReductionDb.
    double gainForExcess (double excessDb) const;

    DeEsserConfig config;
    EngineSettings settings;
    double sampleRate = 48000.0;
    int32_t numChannels = 1;
    int32_t firLength = 70;          // N: even, 8..512
    int32_t lookaheadSamples = 96;   // L: at least 2
    int32_t boxcarLength1 = 49;      // L/2 + 1
    int32_t boxcarLength2 = 49;      // L - L/2 + 1
    std::array<double, maxFirLength> bandFir {}, splitFir {}, referenceFir {};  // first N used
    std::array<double, maxFirLength / 2 + 1> magnitudeScratch1 {}, magnitudeScratch2 {};
    double bandAttackCoef = 0.0, bandReleaseCoef = 0.0;
    double referenceAttackCoef = 0.0, referenceReleaseCoef = 0.0;
    double excessAttackCoef = 0.0, excessReleaseCoef = 0.0;
    Biquad referenceHighPass, referencePeak1, referencePeak2;  // coefficient templates
    std::array<std::vector<InverseTable>, 3> inverseTables;    // per profile, one per gain curve
    // The blended table in force. While the reduction glides, each sample's lookup reads the
    // blend for its own reduction entry by entry instead, and this table follows when it ends.
    InverseTable activeTable {};
    double minGainDb = 0.0;          // lowest gain applied since the processor last took it
    bool primed = false;             // the smoothers below hold valid values
    double depth = 1.0;              // smoothed depth factor from wet
    double smoothedReduction = 0.0;  // dB, gliding toward settings.reduction
    double lookaheadMix = 0.0;       // 0 direct path .. 1 lookahead path
    double oversamplingMix = 0.0;    // 0 plain output .. 1 oversampled output
    bool oversamplingAvailable = false;
    std::array<EngineChannel, maxChannels> channels;

    // cos(2 pi m / N), m = 0..N-1, filled by prepare for the FIR design.
    std::array<double, maxFirLength> firCosines {};
    bool referenceFirCurrent = false;  // referenceFir holds the design for this sample rate
    double activeTableReduction = 0.0;  // the reduction (dB) activeTable was blended for

private:
    struct BlockConstants;
    struct SampleMixes;

    void advanceSharedSmoothers (const BlockConstants&);
    template <int P>
    void runChannels (int first, const double* const* inputs, double* const* outputs, int count,
                      const SampleMixes&, const BlockConstants&);
};
