// Build-time tool: paints the control surface's background (bg.png, 2496 x 1608 RGB) and sprite
// atlas (atlas.png, 3072 x 1020 RGBA) from the sprite tables the editor draws with.
//
//     orvel_artgen <output folder> <Poppins-Medium.ttf> <Poppins-Regular.ttf>

#include "PanelPainter.h"
#include "SpriteTables.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
// Painting code works in face units and the images hold three pixels per unit, so the 2496 x 1608
// background spans 832 x 536 units.
const juce::AffineTransform faceToThreefold = juce::AffineTransform::scale (3.0f);

// Returns null for a missing, unreadable or empty file; main checks for that before it paints.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// Light dithering against banding in the dark gradients: at most one level either way.
void dither (juce::Image& image)
{
    // The fixed seed repeats the same noise on every run, so the same painting gives the same
    // pixels.
    juce::Random random (7);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            // nextInt (3) gives 0 to 2, so n is -1, 0 or 1. The three channels share one n, which
            // changes the brightness without adding coloured specks.
            const int n = random.nextInt (3) - 1;
            if (n == 0)
                continue;
            auto c = data.getPixelColour (x, y);
            // Clamped before the cast: 0 - 1 would otherwise wrap to 255 and leave a white speck
            // in black.
            auto shift = [n] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) v + n); };
            // This Colour constructor makes an opaque colour, so dither suits the RGB background
            // but would lose the alpha of the atlas.
            data.setPixelColour (x, y, juce::Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue())));
        }
}

juce::Image paintBackground (const PanelPainter& painter)
{
    juce::Image image (juce::Image::RGB, backgroundWidth, backgroundHeight, true);
    juce::Graphics g (image);
    Canvas canvas (g, faceToThreefold);
    painter.paintBackground (canvas);
    // Has to come after the painting, since it shifts finished pixels.
    dither (image);
    return image;
}

// Collects separately painted sprites in one image. The atlas starts transparent and stays so
// wherever no sprite is stored.
class AtlasBuilder
{
public:
    AtlasBuilder() : atlas (juce::Image::ARGB, atlasWidth, atlasHeight, true) {}

    // Paints one sprite's lit look where it lands on the face and stores it at its source.
    template <typename Paint>
    void add (const Sprite& sprite, Paint&& paint)
    {
        // An entry without a width has no pixels to store. In a table it still uses up its index,
        // so the entries after it keep their meaning.
        if (sprite.srcW <= 0)
            return;

        juce::Image piece (juce::Image::ARGB, sprite.srcW, sprite.srcH, true);
        {
            // The inner scope ends the drawing context before the pixels are read.
            juce::Graphics g (piece);
            // The shift follows the scaling, so dstX and dstY are in threefold pixels. With dstX =
            // 300, a point at face x = 100 lands at 3 * 100 - 300 = 0, the left edge of the piece.
            // The painter can thus use the sprite's real place on the face, and what spills over
            // the piece is cut off instead of reaching a neighbour in the atlas.
            Canvas canvas (g, faceToThreefold.translated ((float) -sprite.dstX, (float) -sprite.dstY));
            paint (canvas);
        }
        const juce::Image::BitmapData from (piece, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (atlas, juce::Image::BitmapData::writeOnly);
        // Replaces atlas pixels, alpha included, without blending. The write is not clipped, so
        // the source rectangle must lie inside the atlas.
        for (int y = 0; y < sprite.srcH; ++y)
            for (int x = 0; x < sprite.srcW; ++x)
                to.setPixelColour (sprite.srcX + x, sprite.srcY + y, from.getPixelColour (x, y));
    }

    template <std::size_t N, typename Paint>
    void addTable (const std::array<Sprite, N>& table, Paint&& paint)
    {
        // The index is all that tells paint which item to draw, so the order of the table must
        // match the painter's numbering.
        for (std::size_t i = 0; i < N; ++i)
            add (table[i], [&] (Canvas& c) { paint (c, (int) i); });
    }

    juce::Image atlas;
};

juce::Image paintAtlas (const PanelPainter& p)
{
    using Readout = PanelPainter::Readout;
    using Row = PanelPainter::Row;
    AtlasBuilder b;

    b.addTable (freqArcSprites, [&] (Canvas& c, int i) { p.paintFrequencyDot (c, PanelPainter::spriteCentre (freqArcSprites[(size_t) i])); });
    b.add (freqGlowSprite, [&] (Canvas& c) { p.paintFrequencyGlow (c); });
    b.addTable (wetArcSprites, [&] (Canvas& c, int i) { p.paintDryWetDot (c, PanelPainter::spriteCentre (wetArcSprites[(size_t) i])); });
    b.add (wetGlowSprite, [&] (Canvas& c) { p.paintDryWetGlow (c); });

    auto digits = [&] (Readout readout) {
        // Captures readout by value because the returned lambda outlives this call. The table is
        // read as consecutive groups: with groups of 10, for example, i = 23 would be entry 3 of
        // group 2.
        return [&p, readout] (Canvas& c, int i) { p.paintDigit (c, readout, i / digitGroupSize, i % digitGroupSize); };
    };
    b.addTable (reductionDigitSprites, digits (Readout::reduction));
    b.add (decimalPointSprite, [&] (Canvas& c) { p.paintDecimalPoint (c); });
    b.addTable (freqDigitSprites, digits (Readout::frequency));
    b.addTable (meterDigitSprites, digits (Readout::meter));
    b.addTable (wetDigitSprites, digits (Readout::dryWet));
    b.addTable (meterLedSprites, [&] (Canvas& c, int i) { p.paintMeterLed (c, i); });

    // Makes one painter per key row; as above, row is copied into the lambda that is returned.
    auto keys = [&] (Row row) { return [&p, row] (Canvas& c, int i) { p.paintLitKey (c, row, i); }; };
    b.addTable (listenModeSprites, keys (Row::listenMode));
    b.addTable (listenTypeSprites, keys (Row::listenType));
    b.addTable (responseSprites, keys (Row::response));
    b.addTable (speedSprites, keys (Row::speed));

    b.add (splitLampSprite, [&] (Canvas& c) { p.paintLitLamp (c, PanelPainter::splitLampCentre()); });
    b.add (hqLampSprite, [&] (Canvas& c) { p.paintLitLamp (c, PanelPainter::lookaheadLampCentre()); });
    b.add (faderShadowSprite, [&] (Canvas& c) { p.paintFaderShadow (c); });
    b.add (faderCapSprite, [&] (Canvas& c) { p.paintFaderCap (c); });
    b.add (bypassOffSprite, [&] (Canvas& c) { p.paintBypassKnob (c, false); });
    b.add (bypassOnSprite, [&] (Canvas& c) { p.paintBypassKnob (c, true); });
    return b.atlas;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream starts at the end of an existing file, so without the delete a new PNG
    // would be appended to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

// Returns 2 for wrong usage, 1 for a font or output failure and 0 on success.
int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: orvel_artgen <output folder> <Poppins-Medium.ttf> <Poppins-Regular.ttf>\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // getChildFile also takes an absolute path, so each argument may be relative to the working
    // directory or absolute.
    const auto outputs = cwd.getChildFile (argv[1]);
    auto medium = loadTypeface (cwd.getChildFile (argv[2]));
    auto regular = loadTypeface (cwd.getChildFile (argv[3]));
    if (medium == nullptr || regular == nullptr)
    {
        std::cerr << "orvel_artgen: cannot load the Poppins fonts " << argv[2] << " and " << argv[3] << "\n";
        return 1;
    }

    const PanelPainter painter (medium, regular);
    // Stops at the first failure, so when the atlas cannot be written the new bg.png is already in
    // place.
    if (! outputs.createDirectory() || ! writePng (paintBackground (painter), outputs.getChildFile ("bg.png"))
        || ! writePng (paintAtlas (painter), outputs.getChildFile ("atlas.png")))
    {
        std::cerr << "orvel_artgen: cannot write the images to " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
