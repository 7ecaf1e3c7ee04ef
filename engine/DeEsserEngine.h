#pragma once

#include "DeEsserConfig.h"
#include "Detector.h"
#include "EngineSettings.h"
#include "GainComputer.h"
#include "Lookahead.h"
#include "OutputMix.h"

#include <array>
#include <cstdint>

namespace deesser
{
// The state of one audio channel, stage by stage. Buffers are sized by DeEsserEngine::prepare.
struct EngineChannel
{
    DetectorChannel detector;
    int32_t gainIndex = 1;  // where the last gain lookup ended, 1..400: the next one starts there
    LookaheadChannel lookahead;
    OversampledChannel oversampled;
};
} // namespace deesser

// The per-instance signal path of the de-esser: side-chain filters, band-power detector, gain
// computer, lookahead, split-band or wideband reduction, listen signals and the optional
// twice-oversampled gain product. Double precision, one to eight channels.
//
// prepare allocates and runs on a non-audio thread while no block runs; setSettings and
// process run on the audio thread and never allocate, lock or call the system. The processor
// reads the FIR length, the lookahead and whether oversampling is available after prepare, and
// takes the lowest applied gain after each block. Latency: N/2 samples (N the FIR length), plus
// the lookahead L while it is on, plus 65 while oversampling is on and available.
class DeEsserEngine
{
public:
    static constexpr int maxChannels = 8;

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

    int getFirLength() const { return firLength; }              // N: even, 8..512
    int getLookaheadSamples() const { return lookaheadSamples; }  // L: at least 2
    bool isOversamplingAvailable() const { return oversamplingAvailable; }

    // The lowest gain (dB) applied since the last call, 0 when none; starts again from 0.
    double takeMinGainDb();

private:
    friend struct EngineInternals;  // the tests' and the benchmark's view of the state

    void resetChannels();
    void updateTimeConstants();
    void designFilters();
    void setReductionCurve (double reductionDb);
    deesser::BlockConstants blockConstants() const;
    void advanceSharedSmoothers (const deesser::BlockConstants&);
    void fillMixes (deesser::SampleMixes&, int count, const deesser::BlockConstants&);
    template <int P>
    void runChannels (int first, const double* const* inputs, double* const* outputs, int count,
                      const deesser::SampleMixes&, const deesser::BlockConstants&);

    DeEsserConfig config;
    EngineSettings settings;
    double sampleRate = 48000.0;
    int32_t numChannels = 1;
    int32_t firLength = 70;
    int32_t lookaheadSamples = 96;
    int32_t boxcarLength1 = 49;  // L/2 + 1
    int32_t boxcarLength2 = 49;  // L - L/2 + 1
    bool oversamplingAvailable = false;

    deesser::Detector detector;
    std::array<double, maxFirLength / 2 + 1> magnitudeScratch1 {}, magnitudeScratch2 {};
    std::array<double, maxFirLength> firCosines {};  // cos(2 pi m / N), m = 0..N-1
    bool referenceFirCurrent = false;                // the reference filter is designed for this rate
    deesser::GainComputer gains;

    double minGainDb = 0.0;          // lowest gain applied since the processor last took it
    bool primed = false;             // the smoothers below hold valid values
    double depth = 1.0;              // smoothed depth factor from wet
    double smoothedReduction = 0.0;  // dB, gliding toward settings.reduction
    double lookaheadMix = 0.0;       // 0 direct path .. 1 lookahead path
    double oversamplingMix = 0.0;    // 0 plain output .. 1 oversampled output
    std::array<deesser::EngineChannel, maxChannels> channels;
};
