/*
 * Turns the embedded background and sprite atlas into the images the face draws, and draws them.
 * Loading decodes both and derives the bypassed cap, unlit lamp and display-off patches. After
 * that, an atlas sprite is cut out once into spriteCache, and its key also names it to
 * scaledArtwork, which gets the first try at drawing; the one-third transform is the fallback.
 */
#include "OrvelFace.h"

#include "BinaryData.h"
#include "SpriteGeometry.h"

void OrvelFace::loadArtwork()
{
    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::bg_png, BinaryData::bg_pngSize);
    atlasImage = juce::ImageCache::getFromMemory (BinaryData::atlas_png, BinaryData::atlas_pngSize);

    // The atlas must be decoded by now, because getSprite cuts from it without checking.
    if (atlasImage.isValid())
        bypassedCapImage = makeBypassedCap (getSprite (faderCapSprite));

    if (backgroundImage.isValid())
    {
        unlitLampImage = makeUnlitLamp (backgroundImage);
        for (const auto& area : displayOffAreas)
        {
            const juce::Rectangle<int> rect (area.x1, area.y1, area.x2 - area.x1, area.y2 - area.y1);
            // Patches are appended, so a second call would leave duplicates.
            displayOffPatches.push_back ({ area.x1, area.y1, makeDisplayOffPatch (backgroundImage, rect) });
        }
    }
}

int OrvelFace::spriteKey (const Sprite& sprite)
{
    // Unique while srcX stays below 4096, which the 3072-pixel atlas width ensures: source (100,
    // 2) gives 8292.
    return sprite.srcX + 4096 * sprite.srcY;
}

const juce::Image& OrvelFace::getSprite (const Sprite& sprite)
{
    const int key = spriteKey (sprite);
    if (const auto found = spriteCache.find (key); found != spriteCache.end())
        return found->second;

    auto copy = atlasImage.getClippedImage ({ sprite.srcX, sprite.srcY, sprite.srcW, sprite.srcH }).createCopy();
    // The returned reference survives later insertions, since unordered_map does not move its
    // elements when it rehashes.
    return spriteCache.emplace (key, std::move (copy)).first->second;
}

void OrvelFace::drawSprite (juce::Graphics& g, const Sprite& sprite, float yOffset, float opacity)
{
    if (sprite.srcW <= 0 || ! atlasImage.isValid() || ! (opacity > 0.0f))
        return;
    drawArtwork (g, getSprite (sprite), spriteKey (sprite), sprite, yOffset, opacity);
}

void OrvelFace::drawSprite (juce::Graphics& g, const juce::Image& image, const Sprite& sprite, float yOffset,
                            float opacity)
{
    if (! image.isValid() || ! (opacity > 0.0f))
        return;

    const auto k = threefoldToFace;
    g.setOpacity (opacity);
    // yOffset is tripled to match dstY's threefold pixels: dstY 300 with yOffset 2 lands at 306 /
    // 3 = 102.
    g.drawImageTransformed (image, juce::AffineTransform (k, 0.0f, (float) sprite.dstX * k, 0.0f, k,
                                                          ((float) sprite.dstY + 3.0f * yOffset) * k));
    g.setOpacity (1.0f);
}

void OrvelFace::drawArtwork (juce::Graphics& g, const juce::Image& image, int key, const Sprite& placement,
                             float yOffset, float opacity)
{
    if (scaledArtwork.draw (g, image, key, spriteDestination (placement, yOffset).getPosition(), opacity))
        return;

    // A resize under way: through the transform. From 1.5 device pixels per face pixel on, a
    // device pixel spans at most two threefold pixels each way, and the nearest one looks about as
    // good as four interpolated at half the cost; paint goes on with high quality.
    const bool nearestIsEnough = g.getInternalContext().getPhysicalPixelScaleFactor() >= 1.5f;
    if (nearestIsEnough)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    drawSprite (g, image, placement, yOffset, opacity);
    if (nearestIsEnough)
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
}

void OrvelFace::drawLedArc (juce::Graphics& g, const Sprite* sprites, int count, const Sprite& glow, float value)
{
    if (count <= 0)
        return;

    const int lit = litDotCount (value, count);
    // The glow goes under the dots, at the lit share as opacity: 6 of 24 gives 0.25. Without the
    // casts, integer division would give 0 below a full arc.
    drawSprite (g, glow, 0.0f, (float) lit / (float) count);
    for (int i = 0; i < lit; ++i)
        drawSprite (g, sprites[i], 0.0f, 1.0f);
}
