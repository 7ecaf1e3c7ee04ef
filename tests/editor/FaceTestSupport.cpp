/*
 * Puts the face into known states for the editor tests and turns it into images by two routes.
 * stageScene drives a real processor and face through parameters, history and meter ticks, after
 * which paintFace or settledSnapshot lets the component paint itself. renderFace instead takes a
 * PreviewState and lays the sprites down itself, layer by layer, without reading the parameters.
 * Both routes draw once, ask the face to settle its artwork, and draw again if it reports that it
 * did. The remaining helpers isolate the config folder, build mouse events, invert the frequency
 * scale and compare images.
 */
#include "FaceTestSupport.h"

#include "FaceLayout.h"
#include "FilterDesign.h"
#include "ParameterIds.h"

#include <cmath>
#include <unistd.h>

// The process id keeps test programs running side by side apart, and getNonexistentChildFile picks
// another name if a folder from this process is still there. It only chooses the name, so the
// folder has to be created afterwards.
ScopedConfigFolder::ScopedConfigFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("orvel-editor-" + juce::String (getpid()), ""))
{
    folder.createDirectory();
    // The last argument replaces a value already in the environment. Code that reads the variable
    // must run after this constructor to see the temporary folder.
    setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
}

ScopedConfigFolder::~ScopedConfigFolder()
{
    folder.deleteRecursively();
}

void FaceFixture::setPlain (const char* paramId, float plainValue)
{
    // The id must be one the value tree knows, since getParameter returns null for others. The
    // host call takes 0 to 1, hence the conversion from plain units.
    auto& p = *processor.valueTreeState.getParameter (paramId);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

// Describes a click in place: the press position and time equal the current ones and the drag flag
// is false. The face is both target and originator, so the point is in face coordinates.
juce::MouseEvent faceMouseEvent (juce::Component& face, juce::Point<float> at, juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &face, &face, now, at, now,
             clicks, false };
}

// Inverts frequencyForDisplay by bisection, which relies on it rising from 0 to 1. If the value at
// 0.5 is below hz, the search goes on in 0.5 to 1, otherwise in 0 to 0.5. Sixty halvings go past
// float precision. A target above the top of the scale gives 1, one below the bottom gives
// practically 0.
float normalisedFrequencyFor (double hz)
{
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (frequencyForDisplay (mid) < hz ? lo : hi) = mid;
    }
    return (float) hi;
}

namespace
{
void setPlainValue (OrvelProcessor& processor, const char* paramId, float plainValue)
{
    auto& p = *processor.valueTreeState.getParameter (paramId);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

// One edit as the face makes it, recorded by the history as one step.
void gesture (OrvelProcessor& processor, const char* paramId, float plainValue)
{
    auto& p = *processor.valueTreeState.getParameter (paramId);
    p.beginChangeGesture();
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    p.endChangeGesture();
    // Called by hand so that the step is taken now, without waiting for a running timer. Two edits
    // in a row thus become two steps.
    processor.settingsHistory->timerCallback();
}

void showHelperText (OrvelFace& face, const juce::String& text)
{
    // Wanted and shown text are set alike and the alpha is full, so the picture doesn't depend on
    // how far a change of text has got.
    OrvelFaceTestAccess::helperText (face) = text;
    OrvelFaceTestAccess::shownHelperText (face) = text;
    OrvelFaceTestAccess::helperAlpha (face) = 1.0f;
}
} // namespace

// Expects a fresh processor and face, because rest changes no parameter and resets nothing.
// Typical, bypassed and updateAvailable share one branch, so the last two are the typical scene
// plus one change.
void stageScene (OrvelProcessor& processor, OrvelFace& face, Scene scene)
{
    namespace id = ParameterIds;
    float meterDb = 0.0f;

    if (scene == Scene::lit)
    {
        gesture (processor, id::reduction, 20.0f);
        gesture (processor, id::freq, 1.0f);
        gesture (processor, id::split, 1.0f);
        // Takes back the split edit while the two before it stay, which gives the history
        // something in both directions.
        processor.settingsHistory->undo();
        // The undo has just reverted split, so it is set again, this time outside a gesture.
        setPlainValue (processor, id::split, 1.0f);
        setPlainValue (processor, id::wet, 10.0f);
        setPlainValue (processor, id::listenMode, 1.0f);
        setPlainValue (processor, id::listenType, 1.0f);
        setPlainValue (processor, id::response, 2.0f);
        setPlainValue (processor, id::speed, 0.0f);
        setPlainValue (processor, id::hq, 1.0f);
        setPlainValue (processor, id::os, 1.0f);
        meterDb = -20.0f;
        OrvelFaceTestAccess::hoveredStripItem (face) = 4;
        showHelperText (face, "Frequency\nWhere Orvel listens for S sounds. Double-click to reset.");
    }
    else if (scene != Scene::rest)
    {
        // The parameter's plain value is a position from 0 to 1, not hertz, so 6500 Hz has to be
        // converted first.
        gesture (processor, id::freq, normalisedFrequencyFor (6500.0));
        gesture (processor, id::reduction, 6.5f);
        setPlainValue (processor, id::hq, 1.0f);
        setPlainValue (processor, id::os, 1.0f);
        setPlainValue (processor, id::bypass, scene == Scene::bypassed ? 1.0f : 0.0f);
        meterDb = -4.2f;
        showHelperText (face, "Reduction\nHow hard Orvel works on S sounds. Double-click to reset.");
    }

    if (scene == Scene::updateAvailable)
        UpdateCheckerTestAccess::publish (*processor.updateChecker, { UpdateStatus::updateAvailable, "1.3.0",
                                                                      "https://example.invalid/orvel/releases/1.3.0" });

    // Three ticks of steady gain reduction bring the readout up.
    for (int i = 0; i < 3; ++i)
    {
        // Stored anew before each tick, so all three meet the same gain whatever happened to the
        // value in between.
        processor.meterMinGainDb.store (meterDb);
        OrvelFaceTestAccess::tick (face, 1);
    }
}

// Calls paint directly, so child components are not drawn. The clip is applied after the scale and
// is therefore in face units; an empty one means no clipping. The image starts out cleared, so
// whatever lies outside the clip stays black.
juce::Image paintFaceNow (OrvelFace& face, float scale, juce::Rectangle<int> clip)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt (faceWidth * scale), juce::roundToInt (faceHeight * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
    face.paint (g);
    return image;
}

juce::Image paintFace (OrvelFace& face, float scale)
{
    // A new scale is drawn through the transform until the face settles at it.
    const auto image = paintFaceNow (face, scale);
    return OrvelFaceTestAccess::settleArtwork (face) ? paintFaceNow (face, scale) : image;
}

juce::Image settledSnapshot (OrvelEditor& editor)
{
    // The first snapshot is what makes the face meet the editor's current size, so it has to come
    // before settling, even when it is then thrown away.
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds());
    return OrvelFaceTestAccess::settleArtwork (OrvelEditorTestAccess::face (editor))
               ? editor.createComponentSnapshot (editor.getLocalBounds())
               : shot;
}

namespace
{
template <std::size_t N, std::size_t G>
void drawDigits (OrvelFace& face, juce::Graphics& g, const std::array<Sprite, N>& table, const std::array<int, G>& digits)
{
    // The table is flat, with digitGroupSize sprites for each place. For { -1, 6, 5 } the first
    // place stays blank, the second draws entry digitGroupSize + 6 and the third entry 2 *
    // digitGroupSize + 5.
    for (std::size_t group = 0; group < G; ++group)
        if (digits[group] >= 0 && digits[group] <= 10)
            face.drawSprite (g, table[group * digitGroupSize + (std::size_t) digits[group]], 0.0f, 1.0f);
}

template <std::size_t N>
void drawRow (OrvelFace& face, juce::Graphics& g, const std::array<Sprite, N>& table, int index, bool every)
{
    // An index outside the row, such as -1, draws nothing unless every is set.
    for (std::size_t i = 0; i < N; ++i)
        if (every || (int) i == index)
            face.drawSprite (g, table[i], 0.0f, 1.0f);
}
} // namespace

PreviewState restingPreview()
{
    PreviewState s;
    // Negative means no arc at all; 0 would still reach drawLedArc.
    s.frequency = s.dryWet = -1.0f;
    return s;
}

PreviewState everythingLit()
{
    PreviewState s;
    s.frequency = s.dryWet = 1.0f;
    s.reductionDigits = { -1, 8, 8 };
    s.reductionPoint = true;
    s.frequencyDigits = { 1, 8, 8, 8 };
    s.meterDigits = { 8, 8, 8 };
    s.dryWetDigits = { 1, 8, 8 };
    s.litLeds = 20;
    s.everyPosition = true;
    s.split = s.lookahead = s.oversampling = true;
    return s;
}

PreviewState bypassedPreview()
{
    // The typical values still matter here: bypass drops the lit controls, but reductionDb goes on
    // placing the fader and oversampling goes on lighting its lamp.
    auto s = typicalPreview();
    s.bypass = true;
    return s;
}

PreviewState typicalPreview()
{
    // Nothing derives one field from another, so reductionDb 6.5 and the digits 6 and 5 have to be
    // changed together.
    PreviewState s;
    s.frequency = 0.4672f;
    s.dryWet = 1.0f;
    s.reductionDb = 6.5f;
    s.reductionDigits = { -1, 6, 5 };
    s.reductionPoint = true;
    s.frequencyDigits = { -1, 6, 5, 0 };
    s.meterDigits = { -1, 4, 2 };
    s.dryWetDigits = { 1, 0, 0 };
    s.litLeds = 4;
    s.listenMode = 2;
    s.listenType = 0;
    s.response = 1;
    s.speed = 2;
    s.lookahead = true;
    s.oversampling = true;
    return s;
}

namespace
{
// The lit layers of the face, as paint draws them when the processor is not bypassed.
void drawLitControls (OrvelFace& face, juce::Graphics& g, const PreviewState& s)
{
    if (s.frequency >= 0.0f)
        face.drawLedArc (g, freqArcSprites.data(), (int) freqArcSprites.size(), freqGlowSprite, s.frequency);
    if (s.dryWet >= 0.0f)
        face.drawLedArc (g, wetArcSprites.data(), (int) wetArcSprites.size(), wetGlowSprite, s.dryWet);
    if (s.reductionPoint)
        face.drawSprite (g, decimalPointSprite, 0.0f, 1.0f);
    drawDigits (face, g, reductionDigitSprites, s.reductionDigits);
    drawDigits (face, g, freqDigitSprites, s.frequencyDigits);
    drawDigits (face, g, meterDigitSprites, s.meterDigits);
    drawDigits (face, g, wetDigitSprites, s.dryWetDigits);
    drawRow (face, g, listenModeSprites, s.listenMode, s.everyPosition);
    drawRow (face, g, listenTypeSprites, s.listenType, s.everyPosition);
    drawRow (face, g, responseSprites, s.response, s.everyPosition);
    drawRow (face, g, speedSprites, s.speed, s.everyPosition);
    if (s.split)
        face.drawSprite (g, splitLampSprite, 0.0f, 1.0f);
    if (s.lookahead)
        face.drawSprite (g, hqLampSprite, 0.0f, 1.0f);
    // Indexes the table unchecked, so litLeds must not exceed the number of LED sprites.
    for (int i = 0; i < s.litLeds; ++i)
        face.drawSprite (g, meterLedSprites[(size_t) i], 0.0f, 1.0f);
}
} // namespace

namespace
{
juce::Image renderFaceOnce (OrvelFace& face, const PreviewState& s, float scale)
{
    const auto k = threefoldToFace;
    juce::Image image (juce::Image::RGB, juce::roundToInt (faceWidth * scale), juce::roundToInt (faceHeight * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (OrvelFaceTestAccess::background (face), juce::AffineTransform::scale (k));

    // Patch positions are in artwork pixels, so they are multiplied by k just as the patch image
    // is scaled by it.
    if (s.bypass)
        for (const auto& patch : OrvelFaceTestAccess::patches (face))
            g.drawImageTransformed (patch.image, juce::AffineTransform::scale (k).translated ((float) patch.x * k, (float) patch.y * k));
    else
        drawLitControls (face, g, s);

    // 0 dB leaves the cap where the artwork has it, 6.5 dB shifts it by 0.325 of the travel and 20
    // dB by all of it. Shadow and cap take the same shift, so they stay together.
    const float d = -faderTravel * s.reductionDb / 20.0f;
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRectangle (0.0f, 0.0f, faceWidth, faceHeight);
        clip.addRoundedRectangle (faderSlot.x, faderSlot.y, faderSlot.w, faderSlot.h, faderSlotCornerRadius);
        // With the even-odd rule the slot, covered by both shapes, becomes a hole, so the shadow
        // falls on the face around the slot but not into it. The saved state ends with this block,
        // leaving the cap unclipped.
        clip.setUsingNonZeroWinding (false);
        g.reduceClipRegion (clip);
        face.drawSprite (g, faderShadowSprite, d, 1.0f);
    }
    if (s.bypass)
        OrvelFace::drawSprite (g, OrvelFaceTestAccess::bypassedCap (face), faderCapSprite, d, 1.0f);
    else
        face.drawSprite (g, faderCapSprite, d, 1.0f);
    face.drawSprite (g, s.bypass ? bypassOnSprite : bypassOffSprite, 0.0f, 1.0f);

    // The unlit lamp is drawn in both cases, at half strength when off and as a full base under
    // the lit sprite when on.
    OrvelFace::drawSprite (g, OrvelFaceTestAccess::unlitLamp (face), osLampSprite, 0.0f, s.oversampling ? 1.0f : 0.5f);
    if (s.oversampling)
        face.drawSprite (g, osLampSprite, 0.0f, 1.0f);
    return image;
}
} // namespace

juce::Image renderFace (OrvelFace& face, const PreviewState& s, float scale)
{
    const auto image = renderFaceOnce (face, s, scale);
    return OrvelFaceTestAccess::settleArtwork (face) ? renderFaceOnce (face, s, scale) : image;
}

double meanDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return -1.0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            // Alpha is left out. The sum is later divided by three channels per pixel, so a pixel
            // that is off by 6 in red alone counts as 2.
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * da.width * da.height);
}
