#pragma once

#include "DeEsserEngine.h"

// The blend of the two inverse tables that bracket a reduction (dB), for the engine's profile
// in force, made non-decreasing by a running maximum over all 401 entries.
DeEsserEngine::InverseTable plainBlendedTable (const DeEsserEngine& engine, double reductionDb);

// A plain model of DeEsserEngine::process, the oracle of the reference test: one sample and one
// channel at a time, straight from the algorithm, with no vector code and nothing skipped. The
// gain table is blended anew for every sample of a glide and searched by bisection, the
// lookahead's minimum and averages run on every sample, and the half-sample products are
// computed pair by pair.
//
// Its state lives in an engine object of its own, prepared and handed settings through the
// engine's prepare and setSettings, so the designed taps, coefficients, inverse tables and
// channel buffers are the engine's; that engine's process is never called.
class ReferenceModel
{
public:
    ReferenceModel() : engine (getDeEsserConfig()) {}

    void prepare (double sampleRate, int channels) { engine.prepare (sampleRate, channels); }
    void setSettings (const EngineSettings& s) { engine.setSettings (s); }
    void process (const double* const* inputs, double* const* outputs, int numSamples);

    DeEsserEngine engine;  // the model's state; its minGainDb is the model's meter

private:
    double gainForExcess (double excessDb) const;

    DeEsserEngine::InverseTable table {};  // the model's own blended table in force
};
