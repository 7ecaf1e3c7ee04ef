#pragma once

// Shared by the editor tests: access to the face's artwork members, and a renderer that draws
// the face from the embedded artwork in a few fixed states (for the pictures the build leaves in
// tests/editor/previews and the one the README shows).

#include "OrvelEditor.h"
#include "OrvelFace.h"
#include "OrvelProcessor.h"
#include "SpriteGeometry.h"
#include "UpdateCheckerTestAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// A config folder of the test's own for as long as it lives: the settings file starts empty and
// the user's own is never touched.
struct ScopedConfigFolder
{
    ScopedConfigFolder();
    ~ScopedConfigFolder();
    juce::File settingsFile() const { return folder.getChildFile ("orvel").getChildFile ("Settings.xml"); }

    juce::File folder;
};

// A processor over its own config folder and a face over the processor, as the editor builds it.
struct FaceFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ScopedConfigFolder config;
    OrvelProcessor processor;
    OrvelFace face { processor };

    // Sets a parameter the way a host does: a plain value (dB, choice index, 0 or 1).
    void setPlain (const char* paramId, float plainValue);
};

// Failures show rectangles as "x y w h".
namespace juce
{
template <typename T>
void PrintTo (const Rectangle<T>& r, std::ostream* os)
{
    *os << r.toString();
}
} // namespace juce

struct OrvelFaceTestAccess
{
    // As if the embedded background or atlas could not be decoded: what is made from it is gone.
    static void dropArtwork (OrvelFace& f, bool background, bool atlas)
    {
        if (background)
        {
            f.backgroundImage = {};
            f.unlitLampImage = {};
            f.displayOffPatches.clear();
        }
        if (atlas)
        {
            f.atlasImage = {};
            f.bypassedCapImage = {};
        }
    }

    static FaceSnapshot& snapshot (OrvelFace& f) { return f.snapshot; }
    static float& smoothedGainDb (OrvelFace& f) { return f.smoothedGainDb; }
    static float& heldReductionDb (OrvelFace& f) { return f.heldReductionDb; }
    static int& holdTicks (OrvelFace& f) { return f.holdTicks; }
    static juce::String& helperText (OrvelFace& f) { return f.helperText; }
    static juce::String& shownHelperText (OrvelFace& f) { return f.shownHelperText; }
    static float& helperAlpha (OrvelFace& f) { return f.helperAlpha; }
    static int& hoveredStripItem (OrvelFace& f) { return f.hoveredStripItem; }
    static bool& updatePillHovered (OrvelFace& f) { return f.updatePillHovered; }
    // Draws a threefold image the way paint draws artwork, resampled for the context's scale.
    // Keys from -1000 down are the tests' own.
    static void drawArtwork (OrvelFace& f, juce::Graphics& g, const juce::Image& image, int key,
                             juce::Point<float> topLeft, float opacity = 1.0f)
    {
        f.scaledArtwork.draw (g, image, key, topLeft, opacity);
    }
    // The same at a sprite's destination, moved down by yOffset face pixels, as paint draws the
    // derived images.
    static void drawArtworkAt (OrvelFace& f, juce::Graphics& g, const juce::Image& image, int key,
                               const Sprite& placement, float yOffset, float opacity)
    {
        f.drawArtwork (g, image, key, placement, yOffset, opacity);
    }
    static std::size_t scaledArtworkSize (const OrvelFace& f) { return f.scaledArtwork.size(); }
    // As the ticks after a resize do: true when the face took a new scale for its artwork, which
    // its next paint resamples for.
    static bool settleArtwork (OrvelFace& f)
    {
        bool settled = false;
        for (int i = 0; i < ScaledArtwork::settleTicks; ++i)
            settled = f.scaledArtwork.settle() || settled;
        return settled;
    }
    static void tick (OrvelFace& f, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            f.timerCallback();
    }
    static juce::RangedAudioParameter*& draggedParameter (OrvelFace& f) { return f.draggedParameter; }
    static AboutPanel& aboutPanel (OrvelFace& f) { return *f.aboutPanel; }
    static void drawHistoryArrow (OrvelFace& f, juce::Graphics& g, float x, bool mirrored, float alpha)
    {
        f.drawHistoryArrow (g, x, mirrored, alpha);
    }

    static const juce::Image& background (const OrvelFace& f) { return f.backgroundImage; }
    static const juce::Image& atlas (const OrvelFace& f) { return f.atlasImage; }
    static const juce::Image& bypassedCap (const OrvelFace& f) { return f.bypassedCapImage; }
    static const juce::Image& unlitLamp (const OrvelFace& f) { return f.unlitLampImage; }
    static const std::vector<DisplayOffPatch>& patches (const OrvelFace& f) { return f.displayOffPatches; }
    static std::size_t cacheSize (const OrvelFace& f) { return f.spriteCache.size(); }
};

// What a preview shows; digit values are per group (-1 blank), -1 in a row index lights nothing.
struct PreviewState
{
    float frequency = 0.0f, dryWet = 0.0f; // arcs, 0..1; negative draws no arc
    float reductionDb = 0.0f;              // fader position
    std::array<int, 3> reductionDigits { -1, -1, -1 };
    bool reductionPoint = false;
    std::array<int, 4> frequencyDigits { -1, -1, -1, -1 };
    std::array<int, 3> meterDigits { -1, -1, -1 };
    std::array<int, 3> dryWetDigits { -1, -1, -1 };
    int litLeds = 0;
    int listenMode = -1, listenType = -1, response = -1, speed = -1;
    bool split = false, lookahead = false, oversampling = false, bypass = false;
    bool everyPosition = false; // lights every position of every row
};

PreviewState restingPreview();   // nothing lit: the background with the cap and the switch knob
PreviewState everythingLit();    // every sprite lit
PreviewState typicalPreview();   // a session in use, for the README
PreviewState bypassedPreview();  // the same while bypassed: dark displays and the grey cap

// Draws the face at scale times its size (RGB), with its artwork settled at that scale.
juce::Image renderFace (OrvelFace& face, const PreviewState& state, float scale);

// A mouse event at a point of the face, in face pixels, with the keys held and the clicks counted
// so far, as the framework hands it to the face's handlers.
juce::MouseEvent faceMouseEvent (juce::Component& face, juce::Point<float> at, juce::ModifierKeys mods = {},
                                 int clicks = 1);

struct OrvelEditorTestAccess
{
    static OrvelFace& face (OrvelEditor& e) { return e.face; }
    static bool constructed (const OrvelEditor& e) { return e.constructed; }
};

// The normalised "freq" value the face shows as the given frequency.
float normalisedFrequencyFor (double hz);

// States of a session for the pictures and the paint tests. rest: a fresh instance, nothing
// played; lit: every light on, the meter at full and the helper text showing; typical: a voice
// being de-essed; bypassed: the same bypassed; updateAvailable: the same with a verified update.
enum class Scene
{
    rest,
    lit,
    typical,
    bypassed,
    updateAvailable
};

// Sets the parameters, the undo history, the meter and the update state of a scene, then ticks
// the face until its readout shows the meter.
void stageScene (OrvelProcessor& processor, OrvelFace& face, Scene scene);

// Paints the face's own paint at scale times its size (RGB), as the editor shows it once a
// resize to that scale has settled.
juce::Image paintFace (OrvelFace& face, float scale = 1.0f);

// One paint of the face at scale times its size (RGB), as it is now: a new scale is drawn
// through the transform, and a clip given in face pixels limits what is drawn.
juce::Image paintFaceNow (OrvelFace& face, float scale = 1.0f, juce::Rectangle<int> clip = {});

// The editor as it shows itself at its present size once the resize has settled.
juce::Image settledSnapshot (OrvelEditor& editor);

// Mean absolute difference per channel (0..255) of two images of one size; -1 if sizes differ.
double meanDifference (const juce::Image& a, const juce::Image& b);
