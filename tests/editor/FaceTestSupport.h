#pragma once

// Shared by the editor tests: access to the face's artwork members, and a renderer that draws
// the face from the embedded artwork in a few fixed states (for the pictures the build leaves in
// tests/editor/previews and the one the README shows).

#include "OrvelFace.h"
#include "SpriteGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct OrvelFaceTestAccess
{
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

// Draws the face at scale times its size (RGB).
juce::Image renderFace (OrvelFace& face, const PreviewState& state, float scale);

// Mean absolute difference per channel (0..255) of two images of one size; -1 if sizes differ.
double meanDifference (const juce::Image& a, const juce::Image& b);
