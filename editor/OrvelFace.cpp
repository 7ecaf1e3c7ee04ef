#include "OrvelFace.h"

#include "FaceLayout.h"
#include "OrvelProcessor.h"
#include "ParameterIds.h"
#include "SettingsFile.h"
#include "SpriteGeometry.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int tickIntervalMs = 33;
constexpr float meterReturnPerTick = 0.22f; // share of the gap the meter closes toward less reduction
constexpr int peakHoldTicks = 18;
constexpr float peakFallDbPerTick = 0.5f;
constexpr int ticksPerReadout = 3;
constexpr int meterLedCount = (int) meterLedSprites.size();
constexpr float helperFadeInStep = 0.22f;
constexpr float helperFadeOutStep = 0.17f;
constexpr float floatChangeTolerance = 0.000001f;
constexpr int repaintMargin = 2;

// lo for a value below lo (and for NaN), hi for one above hi.
float clamped (float value, float lo, float hi)
{
    return value > lo ? std::min (value, hi) : lo;
}

// The nearest integer, halves away from zero, within lo..hi.
int roundedChoice (float value, int lo, int hi)
{
    return (int) std::lround (clamped (value, (float) lo, (float) hi));
}

bool floatChanged (float a, float b)
{
    return std::abs (a - b) > floatChangeTolerance;
}

// LEDs lit for a reduction in dB: LED i lights from i + 0.5 dB on.
int litLedCount (float reductionDb)
{
    int lit = 0;
    while (lit < meterLedCount && (float) lit + 0.5f <= reductionDb)
        ++lit;
    return lit;
}

// What a change of each snapshot field repaints (before the 2-pixel margin).
struct FieldAreas
{
    juce::Rectangle<int> fader, reductionReadout, frequencyArc, frequencyReadout, dryWetArc, dryWetReadout,
        listenMode, listenType, response, speed, split, lookahead, meterLeds, meterReadout;
};

FieldAreas makeFieldAreas()
{
    FieldAreas a;
    // The cap and its shadow at both ends of their travel.
    for (const auto* sprite : { &faderShadowSprite, &faderCapSprite })
        for (const float offset : { 0.0f, -faderTravel })
            a.fader = uniteAreas (a.fader, spriteArea (*sprite, offset));
    a.reductionReadout = reductionReadoutBounds();
    a.frequencyArc = uniteAreas (spriteBounds (freqArcSprites), spriteArea (freqGlowSprite));
    a.frequencyReadout = digitGroupBounds (freqDigitSprites.data(), 4);
    a.dryWetArc = uniteAreas (spriteBounds (wetArcSprites), spriteArea (wetGlowSprite));
    a.dryWetReadout = digitGroupBounds (wetDigitSprites.data(), 3);
    a.listenMode = spriteBounds (listenModeSprites);
    a.listenType = spriteBounds (listenTypeSprites);
    a.response = spriteBounds (responseSprites);
    a.speed = spriteBounds (speedSprites);
    a.split = spriteArea (splitLampSprite);
    a.lookahead = spriteArea (hqLampSprite);
    a.meterLeds = spriteBounds (meterLedSprites);
    a.meterReadout = digitGroupBounds (meterDigitSprites.data(), 3);
    return a;
}

const FieldAreas& fieldAreas()
{
    static const FieldAreas areas = makeFieldAreas();
    return areas;
}
} // namespace

OrvelFace::OrvelFace (OrvelProcessor& p)
    : processor (p),
      updateChecker (p.updateChecker.get())
{
    loadArtwork();

    // The info panel lies above everything the face paints, hidden until the logo shows it.
    aboutPanel = std::make_unique<AboutPanel> (updateChecker);
    aboutPanel->onClose = [this]
    {
        aboutPanel->setVisible (false);
        repaint();
    };
    addChildComponent (*aboutPanel);
    aboutPanel->setHelperModeSwitch (isHelperModeEnabled());
    aboutPanel->onHelperModeChanged = storeHelperMode;

    if (updateChecker != nullptr)
    {
        updateChecker->requestCheck (false);
        updateChecker->addChangeListener (this);
    }

    snapshot = readSnapshot();
    setOpaque (true);
    setSize ((int) faceWidth, (int) faceHeight);
    startTimer (tickIntervalMs);
}

OrvelFace::~OrvelFace()
{
    if (updateChecker != nullptr)
        updateChecker->removeChangeListener (this);

    // Closing the editor during a drag must not leave the gesture open in the host or the
    // settings history.
    if (draggedParameter != nullptr)
        draggedParameter->endChangeGesture();

    processor.frequencyKnobHeld.store (false);
}

FaceSnapshot OrvelFace::readSnapshot() const
{
    namespace id = ParameterIds;
    auto value = [this] (const char* paramId)
    {
        return processor.valueTreeState.getRawParameterValue (paramId)->load();
    };

    FaceSnapshot s;
    s.reduction = clamped (value (id::reduction), 0.0f, 20.0f);
    s.frequency = clamped (value (id::freq), 0.0f, 1.0f);
    s.dryWet = clamped (value (id::wet), 0.0f, 10.0f);
    s.listenMode = roundedChoice (value (id::listenMode), 0, 2);
    s.listenType = roundedChoice (value (id::listenType), 0, 1);
    s.response = roundedChoice (value (id::response), 0, 2);
    s.speed = roundedChoice (value (id::speed), 0, 4);
    s.split = value (id::split) > 0.5f;
    s.lookahead = value (id::hq) > 0.5f;
    s.bypass = value (id::bypass) > 0.5f;
    s.litLeds = snapshot.litLeds;
    s.readout = snapshot.readout;
    return s;
}

OrvelFace::StripState OrvelFace::readStripState() const
{
    auto& history = *processor.settingsHistory;
    StripState state;
    state.canUndo = history.canUndo();
    state.canRedo = history.canRedo();
    state.oversamplingOn = processor.valueTreeState.getRawParameterValue (ParameterIds::os)->load() > 0.5f;
    state.oversamplingAvailable = processor.oversamplingAvailable.load();
    state.slot = history.getCurrentSlot();
    return state;
}

void OrvelFace::timerCallback()
{
    // The audio path only ever lowers the meter between two exchanges, so no peak is lost.
    const float lowestGainDb = processor.meterMinGainDb.exchange (0.0f);
    if (lowestGainDb < smoothedGainDb)
        smoothedGainDb = lowestGainDb;
    else
        smoothedGainDb += (lowestGainDb - smoothedGainDb) * meterReturnPerTick;

    auto next = readSnapshot();
    updateMeterFields (next);
    const auto previous = std::exchange (snapshot, next);
    repaintChangedFields (previous, snapshot);
    repaintStripIfStale();
    fadeHelperText();
    settleArtwork();
}

void OrvelFace::updateMeterFields (FaceSnapshot& next)
{
    const float reductionDb = -smoothedGainDb;
    next.litLeds = litLedCount (reductionDb);

    if (reductionDb >= heldReductionDb)
    {
        heldReductionDb = reductionDb;
        holdTicks = peakHoldTicks;
    }
    else if (holdTicks > 0)
    {
        --holdTicks;
    }
    else
    {
        heldReductionDb = std::max (heldReductionDb - peakFallDbPerTick, reductionDb);
    }

    // The digits change at most every third tick so they stay legible.
    if (++readoutTicks >= ticksPerReadout)
    {
        readoutTicks = 0;
        next.readout = (int) std::lround (clamped (heldReductionDb * 10.0f, 0.0f, 999.0f));
    }
}

void OrvelFace::repaintGrown (juce::Rectangle<int> area)
{
    if (! area.isEmpty())
        repaint (area.expanded (repaintMargin));
}

void OrvelFace::repaintChangedFields (const FaceSnapshot& before, const FaceSnapshot& after)
{
    const auto& areas = fieldAreas();
    if (floatChanged (before.reduction, after.reduction))
    {
        repaintGrown (areas.fader);
        repaintGrown (areas.reductionReadout);
    }
    if (floatChanged (before.frequency, after.frequency))
    {
        repaintGrown (areas.frequencyArc);
        repaintGrown (areas.frequencyReadout);
    }
    if (floatChanged (before.dryWet, after.dryWet))
    {
        repaintGrown (areas.dryWetArc);
        repaintGrown (areas.dryWetReadout);
    }
    if (before.listenMode != after.listenMode)
        repaintGrown (areas.listenMode);
    if (before.listenType != after.listenType)
        repaintGrown (areas.listenType);
    if (before.response != after.response)
        repaintGrown (areas.response);
    if (before.speed != after.speed)
        repaintGrown (areas.speed);
    if (before.split != after.split)
        repaintGrown (areas.split);
    if (before.lookahead != after.lookahead)
        repaintGrown (areas.lookahead);
    if (before.bypass != after.bypass)
        repaint();
    if (before.litLeds != after.litLeds)
        repaintGrown (areas.meterLeds);
    if (before.readout != after.readout)
        repaintGrown (areas.meterReadout);
}

void OrvelFace::repaintStripIfStale()
{
    // Paint records what it drew, so the strip is asked for on every tick until it is drawn.
    const auto present = readStripState();
    if (present.canUndo != shownCanUndo || present.canRedo != shownCanRedo
        || present.oversamplingOn != shownOversamplingOn
        || present.oversamplingAvailable != shownOversamplingAvailable || present.slot != shownSlot)
        repaintGrown (bottomStripBounds());
}

void OrvelFace::fadeHelperText()
{
    const float target = helperText.isNotEmpty() ? 1.0f : 0.0f;
    if (! floatChanged (helperAlpha, target))
        return;

    if (target > helperAlpha)
        helperAlpha = std::min (helperAlpha + helperFadeInStep, 1.0f);
    else
        helperAlpha = std::max (helperAlpha - helperFadeOutStep, 0.0f);

    if (helperAlpha <= 0.0f)
        shownHelperText.clear();

    repaintGrown (helperTextArea().getSmallestIntegerContainer());
}

void OrvelFace::settleArtwork()
{
    // A resize has come to rest: one full repaint resamples the artwork for the new size.
    if (scaledArtwork.settle())
        repaint();
}

void OrvelFace::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void OrvelFace::resized()
{
    if (aboutPanel != nullptr)
        aboutPanel->setBounds (getLocalBounds());
}
