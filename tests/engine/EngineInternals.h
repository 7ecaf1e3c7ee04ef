#pragma once

#include "DeEsserEngine.h"

// The tests' and the benchmark's view of an engine's private state, through the one friend the
// engine declares. Tests read the designed filters, the coefficients, the smoothers and the
// channels' state here, and mark values to see whether a redesign overwrote them.
struct EngineInternals
{
    explicit EngineInternals (DeEsserEngine& e) : engine (e) {}

    const EngineSettings& settings() const { return engine.settings; }
    double sampleRate() const { return engine.sampleRate; }
    int numChannels() const { return engine.numChannels; }
    int boxcarLength1() const { return engine.boxcarLength1; }
    int boxcarLength2() const { return engine.boxcarLength2; }

    deesser::Detector& detector() { return engine.detector; }
    deesser::GainComputer& gains() { return engine.gains; }
    deesser::EngineChannel& channel (int c) { return engine.channels[(size_t) c]; }
    const std::array<double, maxFirLength / 2 + 1>& bandMagnitudes() const { return engine.magnitudeScratch1; }
    const std::array<double, maxFirLength / 2 + 1>& splitMagnitudes() const { return engine.magnitudeScratch2; }

    double minGainDb() const { return engine.minGainDb; }
    void setMinGainDb (double db) { engine.minGainDb = db; }
    bool primed() const { return engine.primed; }
    double depth() const { return engine.depth; }
    double smoothedReduction() const { return engine.smoothedReduction; }
    double lookaheadMix() const { return engine.lookaheadMix; }
    double oversamplingMix() const { return engine.oversamplingMix; }

    // The band and split filters for a frequency value, without the rest of a settings hand-over.
    void designFor (double frequency)
    {
        engine.settings.frequency = frequency;
        engine.designFilters();
    }

    DeEsserEngine& engine;
};
