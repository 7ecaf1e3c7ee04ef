#include "DeEsserEngine.h"

#include "EngineMath.h"

#include <algorithm>
#include <cmath>

using namespace deesser;

namespace
{
// Rounded to the nearest integer, halves away from zero, limited to lo..hi (not a number: lo).
int roundClamped (double v, int lo, int hi) { return (int) clampNaNSafe (std::round (v), lo, hi); }

// The FIR length N is twice this many samples per 48 kHz, rounded.
constexpr double halfFirLengthAt48k = 35.0;
constexpr double lowestOversamplingRate = 40000.0, highestOversamplingRate = 60000.0;
constexpr double frequencyTolerance = 1e-9;  // a smaller move of the frequency designs nothing
constexpr double glideSnap = 1e-5;           // the reduction glide ends this close to its target
constexpr double crossfadeSnap = 1e-4;       // the crossfades end this close to their targets
constexpr double glideSeconds = 0.01, crossfadeSeconds = 0.004;

int profileIndex (const EngineSettings& s) { return std::clamp (s.response, 0, 2); }

// One step of a crossfade toward its target, landing on it once closer than crossfadeSnap.
double crossfadeStep (double mix, double target, double coefficient)
{
    mix = target + (mix - target) * coefficient;
    return std::abs (mix - target) < crossfadeSnap ? target : mix;
}
} // namespace

DeEsserEngine::DeEsserEngine (const DeEsserConfig& tuning)
    : config (tuning), gains (config)
{
}

void DeEsserEngine::prepare (double newSampleRate, int channelCount)
{
    sampleRate = newSampleRate;
    numChannels = std::clamp (channelCount, 1, maxChannels);
    firLength = 2 * roundClamped (sampleRate * halfFirLengthAt48k / 48000.0, 4, maxFirLength / 2);
    lookaheadSamples = roundClamped (config.lookaheadMs * 0.001 * sampleRate, 2, 1 << 24);
    boxcarLength1 = lookaheadSamples / 2 + 1;
    boxcarLength2 = lookaheadSamples - lookaheadSamples / 2 + 1;
    oversamplingAvailable = sampleRate >= lowestOversamplingRate && sampleRate <= highestOversamplingRate;

    for (auto& channel : channels)
    {
        channel = EngineChannel();
        channel.detector.prepare (firLength);
        channel.lookahead.prepare (lookaheadSamples, boxcarLength1, boxcarLength2);
    }

    fillCosineTable (firCosines.data(), firLength);
    referenceFirCurrent = false;
    designFilters();
    updateTimeConstants();
    resetChannels();
}

void DeEsserEngine::resetChannels()
{
    for (auto& channel : channels)
    {
        channel.detector.reset();
        detector.installSections (channel.detector);
        channel.gainIndex = 1;
        channel.lookahead.reset();
        channel.oversampled.reset();
    }
    primed = false;
}

void DeEsserEngine::setSettings (const EngineSettings& newSettings)
{
    // A frequency that is not a number counts as moved (it designs for the lowest corner).
    const bool frequencyChanged = ! (std::abs (newSettings.frequency - settings.frequency) <= frequencyTolerance);
    const bool timingChanged = newSettings.speed != settings.speed
                            || newSettings.response != settings.response
                            || newSettings.split != settings.split;
    // While the split is off the split band is silent and its delay line is not written; it
    // starts again from the silence it would hold.
    if (newSettings.split && ! settings.split)
        for (auto& channel : channels)
            channel.lookahead.clearSplitDelay();
    settings = newSettings;

    if (frequencyChanged)
        designFilters();
    if (timingChanged)
        updateTimeConstants();
    setReductionCurve (primed ? smoothedReduction : settings.reduction);
}

void DeEsserEngine::updateTimeConstants()
{
    const auto& p = config.profiles[(size_t) profileIndex (settings)];
    const double k = config.speedMultipliers[(size_t) std::clamp (settings.speed, 0, 4)];
    const bool split = settings.split;
    auto& d = detector;

    d.bandAttackCoef = coefficientForMs (k * p.bandAttackMs * (split ? config.splitBandAttackScale : 1.0), sampleRate);
    d.bandReleaseCoef = coefficientForMs (k * p.bandReleaseMs * (split ? config.splitBandReleaseScale : 1.0), sampleRate);
    d.referenceAttackCoef = coefficientForMs (p.referenceAttackMs, sampleRate);
    d.referenceReleaseCoef = coefficientForMs (p.referenceReleaseMs, sampleRate);
    d.excessAttackCoef = coefficientForMs (p.excessAttackMs * (split ? config.splitExcessAttackScale : 1.0), sampleRate);
    d.excessReleaseCoef = coefficientForMs (p.excessReleaseMs * (split ? config.splitExcessReleaseScale : 1.0), sampleRate);

    d.referenceHighPass = makeFirstOrderHighPass (sampleRate, config.referenceHighPassHz);
    d.referencePeak1 = makePeakingSection (sampleRate, config.referencePeak1Hz, config.referencePeak1GainDb, config.referencePeak1Q);
    d.referencePeak2 = makePeakingSection (sampleRate, config.referencePeak2Hz, config.referencePeak2GainDb, config.referencePeak2Q);
    for (auto& channel : channels)
        d.installSections (channel.detector);
}

void DeEsserEngine::designFilters()
{
    const int n = firLength;
    bandAndSplitMagnitudes (config, settings.frequency, sampleRate, n, magnitudeScratch1.data(), magnitudeScratch2.data());
    designLinearPhaseFir (magnitudeScratch1.data(), n, detector.bandFir.data(), firCosines.data());
    designLinearPhaseFir (magnitudeScratch2.data(), n, detector.splitFir.data(), firCosines.data());

    // The reference filter depends on the sample rate alone.
    if (referenceFirCurrent)
        return;
    referenceFirCurrent = true;
    referenceMagnitudes (config, sampleRate, n, magnitudeScratch1.data());
    designLinearPhaseFir (magnitudeScratch1.data(), n, detector.referenceFir.data(), firCosines.data());
}

void DeEsserEngine::setReductionCurve (double reductionDb) { gains.setReductionCurve (settings.response, reductionDb); }

double DeEsserEngine::takeMinGainDb()
{
    const double lowest = minGainDb;
    minGainDb = 0.0;
    return lowest;
}

BlockConstants DeEsserEngine::blockConstants() const
{
    BlockConstants k;
    const double w = clampNaNSafe (settings.wet / 10.0, 0.0, 1.0);
    const double dryShare = 1.0 - w;
    k.depthTarget = std::pow (10.0, -(dryShare * dryShare * dryShare));  // wet 0 keeps a tenth
    k.lookaheadTarget = settings.lookahead ? 1.0 : 0.0;
    k.oversamplingTarget = settings.oversampling && oversamplingAvailable ? 1.0 : 0.0;
    k.a10 = std::exp (-1.0 / (glideSeconds * sampleRate));
    k.a4 = std::exp (-1.0 / (crossfadeSeconds * sampleRate));

    const auto& profile = config.profiles[(size_t) profileIndex (settings)];
    k.referenceFloor = std::pow (10.0, profile.referenceFloorDb / 20.0);
    k.bandFloor = std::pow (10.0, std::max (-300.0, profile.bandFloorDb) / 10.0);
    k.referenceScale = profile.referenceScale;
    k.excessFloorDb = profile.excessFloorDb;
    k.floorDb = -config.maxReductionDb;
    k.split = settings.split;
    k.listen = settings.listen;
    k.unityFactor = k.listen == 2 ? 1.0 - listenDryCancel : 1.0;
    return k;
}

void DeEsserEngine::process (const double* const* inputs, double* const* outputs, int numSamples)
{
    const BlockConstants k = blockConstants();
    if (! primed)
    {
        // The first call after a reset starts every smoother on its target.
        depth = k.depthTarget;
        smoothedReduction = settings.reduction;
        lookaheadMix = k.lookaheadTarget;
        oversamplingMix = k.oversamplingTarget;
        setReductionCurve (settings.reduction);
        primed = true;
    }

    // Channels are independent once the shared smoothers are known, so each channel runs a
    // stretch of samples on its own, two side by side.
    SampleMixes mixes;
    for (int start = 0; start < numSamples;)
    {
        const int count = std::min (maxRun, numSamples - start);
        fillMixes (mixes, count, k);
        const double* in[maxChannels];
        double* out[maxChannels];
        for (int c = 0; c < numChannels; ++c)
        {
            in[c] = inputs[c] + start;
            out[c] = outputs[c] + start;
        }
        int c = 0;
        for (; c + 2 <= numChannels; c += 2)
            runChannels<2> (c, in, out, count, mixes, k);
        if (c < numChannels)
            runChannels<1> (c, in, out, count, mixes, k);
        start += count;
        if (mixes.gliding && smoothedReduction == settings.reduction)
            setReductionCurve (smoothedReduction);  // the glide has ended
    }
}

void DeEsserEngine::fillMixes (SampleMixes& mixes, int count, const BlockConstants& k)
{
    mixes.gliding = smoothedReduction != settings.reduction;
    if (depth == k.depthTarget && ! mixes.gliding && lookaheadMix == k.lookaheadTarget
        && oversamplingMix == k.oversamplingTarget)
    {
        // Every smoother is on its target and stays there (target + 0 x coefficient).
        std::fill (mixes.depth, mixes.depth + count, depth);
        std::fill (mixes.lookahead, mixes.lookahead + count, lookaheadMix);
        std::fill (mixes.oversampling, mixes.oversampling + count, oversamplingMix);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        advanceSharedSmoothers (k);
        mixes.depth[i] = depth;
        mixes.lookahead[i] = lookaheadMix;
        mixes.oversampling[i] = oversamplingMix;
        if (mixes.gliding)
            mixes.blends[i] = gains.blend (settings.response, smoothedReduction);
    }
}

void DeEsserEngine::advanceSharedSmoothers (const BlockConstants& k)
{
    depth = k.depthTarget + (depth - k.depthTarget) * k.a10;
    if (smoothedReduction != settings.reduction)
    {
        smoothedReduction = settings.reduction + (smoothedReduction - settings.reduction) * k.a10;
        if (std::abs (smoothedReduction - settings.reduction) < glideSnap)
            smoothedReduction = settings.reduction;
    }
    lookaheadMix = crossfadeStep (lookaheadMix, k.lookaheadTarget, k.a4);
    oversamplingMix = crossfadeStep (oversamplingMix, k.oversamplingTarget, k.a4);
}

// The per-sample path of P channels (one or two) over a run of up to maxRun samples, stage by
// stage, each over all the run's samples: the recursive parts step sample by sample with the
// channels side by side so their recursions overlap; the filters, logarithms and exponentials
// work on whole arrays.
template <int P>
void DeEsserEngine::runChannels (int first, const double* const* inputs, double* const* outputs, int count,
                                 const SampleMixes& mixes, const BlockConstants& k)
{
    ChannelRun runs[P];
    DetectorChannel* detectors[P];
    LookaheadChannel* lookaheads[P];
    OversampledChannel* oversampled[P];
    for (int p = 0; p < P; ++p)
    {
        auto& channel = channels[(size_t) (first + p)];
        detectors[p] = &channel.detector;
        lookaheads[p] = &channel.lookahead;
        oversampled[p] = &channel.oversampled;
    }

    detector.run<P> (detectors, inputs + first, runs, count, firLength, k);
    for (int p = 0; p < P; ++p)
        gains.lookUp (runs[p].excess, runs[p].gains, count, channels[(size_t) (first + p)].gainIndex,
                      mixes.gliding ? mixes.blends : nullptr);
    runLookahead<P> (lookaheads, runs, count, lookaheadSamples, mixes, k, minGainDb);
    mixOutputs<P> (oversampled, runs, outputs + first, count, oversamplingAvailable, mixes, k);
}
