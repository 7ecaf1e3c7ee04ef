#include "OrvelFace.h"

#include "BinaryData.h"
#include "SpriteGeometry.h"

void OrvelFace::loadArtwork()
{
    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::bg_png, BinaryData::bg_pngSize);
    atlasImage = juce::ImageCache::getFromMemory (BinaryData::atlas_png, BinaryData::atlas_pngSize);

    if (atlasImage.isValid())
        bypassedCapImage = makeBypassedCap (getSprite (faderCapSprite));

    if (backgroundImage.isValid())
    {
        unlitLampImage = makeUnlitLamp (backgroundImage);
        for (const auto& area : displayOffAreas)
        {
            const juce::Rectangle<int> rect (area.x1, area.y1, area.x2 - area.x1, area.y2 - area.y1);
            displayOffPatches.push_back ({ area.x1, area.y1, makeDisplayOffPatch (backgroundImage, rect) });
        }
    }
}

const juce::Image& OrvelFace::getSprite (const Sprite& sprite)
{
    const int key = sprite.srcX + 4096 * sprite.srcY;
    if (const auto found = spriteCache.find (key); found != spriteCache.end())
        return found->second;

    auto copy = atlasImage.getClippedImage ({ sprite.srcX, sprite.srcY, sprite.srcW, sprite.srcH }).createCopy();
    return spriteCache.emplace (key, std::move (copy)).first->second;
}

void OrvelFace::drawSprite (juce::Graphics& g, const Sprite& sprite, float yOffset, float opacity)
{
    if (sprite.srcW <= 0 || ! atlasImage.isValid() || ! (opacity > 0.0f))
        return;
    drawSprite (g, getSprite (sprite), sprite, yOffset, opacity);
}

void OrvelFace::drawSprite (juce::Graphics& g, const juce::Image& image, const Sprite& sprite,
                            float yOffset, float opacity)
{
    if (! image.isValid() || ! (opacity > 0.0f))
        return;

    const auto k = threefoldToFace;
    g.setOpacity (opacity);
    g.drawImageTransformed (image, juce::AffineTransform::scale (k).translated (
                                       (float) sprite.dstX * k, ((float) sprite.dstY + 3.0f * yOffset) * k));
    g.setOpacity (1.0f);
}

void OrvelFace::drawLedArc (juce::Graphics& g, const Sprite* sprites, int count, const Sprite& glow, float value)
{
    if (count <= 0)
        return;

    const int lit = litDotCount (value, count);
    drawSprite (g, glow, 0.0f, (float) lit / (float) count);
    for (int i = 0; i < lit; ++i)
        drawSprite (g, sprites[i], 0.0f, 1.0f);
}
