#pragma once

// The control surface: a fixed 832 x 536 panel drawn entirely from the embedded background and
// sprite atlas. This part of the class holds the artwork (the decoded images, the sprite cache
// and the images derived from them) and draws sprites; everything runs on the message thread.

#include "DerivedImages.h"
#include "SpriteTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

class OrvelFace : public juce::Component
{
public:
    OrvelFace();

    // The cached copy of a sprite's atlas area, cut out on first use and kept for the face's
    // life. Only while atlasImage is valid. The key is the source corner, so sprites sharing a
    // source (the Lookahead and oversampling lamps) share one entry.
    const juce::Image& getSprite (const Sprite& sprite);

    // Draws a sprite from the atlas at its destination, moved down by yOffset face pixels, at the
    // given opacity; nothing for an empty sprite, a missing atlas or an opacity not above 0.
    void drawSprite (juce::Graphics& g, const Sprite& sprite, float yOffset, float opacity);

    // Draws an image at one third of its size at a sprite's destination (dstX and dstY only).
    static void drawSprite (juce::Graphics& g, const juce::Image& image, const Sprite& sprite,
                            float yOffset, float opacity);

    // Lights the first part of a knob's LED arc for a value of 0..1 over its glow ring, which
    // grows with the value and never vanishes.
    void drawLedArc (juce::Graphics& g, const Sprite* sprites, int count, const Sprite& glow, float value);

private:
    friend struct OrvelFaceTestAccess;

    // Decodes the embedded images and derives the bypassed cap, the unlit lamp and the five
    // display-off patches from them; what cannot be decoded stays null.
    void loadArtwork();

    juce::Image backgroundImage; // 2496 x 1608 RGB; null when decoding failed
    juce::Image atlasImage;      // 3072 x 1020 ARGB; null when decoding failed
    juce::Image bypassedCapImage;
    juce::Image unlitLampImage;
    std::vector<DisplayOffPatch> displayOffPatches; // in displayOffAreas order
    std::unordered_map<int, juce::Image> spriteCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelFace)
};
