// The sprite tables: sizes, face bounds, the rows the face relies on, and that every sprite has
// its own room in the atlas and lands on the background.

#include "SpriteGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Pins the sprite tables to literal numbers, so that a changed, moved or reordered row fails by
// name. allTables gathers the tables and single sprites into one list of NamedTable views, which
// the count test and the atlas test walk; the other tests address the tables directly. Source
// positions are atlas pixels and destinations are background pixels, three to a face pixel, while
// the expected bounds are in face pixels. The views own nothing and point into the tables
// themselves.
struct NamedTable
{
    const char* name;
    const Sprite* sprites;
    int count;
};

// The # operator turns the argument into the name shown in failures, so pass the table's own
// identifier. The view keeps a bare pointer, so the table must outlive it; a temporary would leave
// it dangling.
#define ORVEL_TABLE(t) NamedTable { #t, t.data(), (int) t.size() }
#define ORVEL_SINGLE(s) NamedTable { #s, &s, 1 }

// A table left out of this list escapes both the record count and the atlas overlap check, so a
// new table belongs here, with the totals below raised to match.
std::vector<NamedTable> allTables()
{
    return { ORVEL_TABLE (freqArcSprites), ORVEL_SINGLE (freqGlowSprite), ORVEL_TABLE (wetArcSprites),
             ORVEL_SINGLE (wetGlowSprite), ORVEL_TABLE (reductionDigitSprites), ORVEL_SINGLE (decimalPointSprite),
             ORVEL_TABLE (freqDigitSprites), ORVEL_TABLE (meterDigitSprites), ORVEL_TABLE (wetDigitSprites),
             ORVEL_TABLE (meterLedSprites), ORVEL_TABLE (listenModeSprites), ORVEL_TABLE (listenTypeSprites),
             ORVEL_TABLE (responseSprites), ORVEL_TABLE (speedSprites), ORVEL_SINGLE (splitLampSprite),
             ORVEL_SINGLE (hqLampSprite), ORVEL_SINGLE (osLampSprite), ORVEL_SINGLE (faderShadowSprite),
             ORVEL_SINGLE (faderCapSprite), ORVEL_SINGLE (bypassOffSprite), ORVEL_SINGLE (bypassOnSprite) };
}

// Compares all six fields, since neither the source nor the destination alone identifies a sprite:
// hqLampSprite and osLampSprite have the same source and differ only in where they land.
bool same (const Sprite& a, const Sprite& b)
{
    return a.srcX == b.srcX && a.srcY == b.srcY && a.srcW == b.srcW && a.srcH == b.srcH && a.dstX == b.dstX && a.dstY == b.dstY;
}
} // namespace

TEST (SpriteTables, SizesAndCountOfDrawableSprites)
{
    int records = 0, drawable = 0;
    for (const auto& t : allTables())
        for (int i = 0; i < t.count; ++i)
        {
            ++records;
            drawable += t.sprites[i].srcW > 0 ? 1 : 0;
            // A width of zero marks an entry as not drawn. The other fields must then be zero too,
            // so a half-cleared row cannot pass as empty.
            if (t.sprites[i].srcW <= 0)
            {
                EXPECT_TRUE (same (t.sprites[i], {})) << t.name << " " << i << ": an empty sprite is all zero";
            }
        }
    // The 41 records that are not drawn all lie in the digit tables: 13 for reduction, 13 for
    // frequency, 3 for meter and 12 for dry/wet. Each sprite outside those tables is therefore
    // drawable.
    EXPECT_EQ (records, 238);
    EXPECT_EQ (drawable, 197);
    // Each digit group takes 11 entries, the digits 0 to 9 and a blank, so 33 entries make three
    // groups and 44 make four.
    EXPECT_EQ (reductionDigitSprites.size(), 33u);
    EXPECT_EQ (freqDigitSprites.size(), 44u);
    EXPECT_EQ (meterDigitSprites.size(), 33u);
    EXPECT_EQ (wetDigitSprites.size(), 33u);
}

TEST (SpriteTables, FaceBoundsOfEveryGroup)
{
    // Bounds are rounded outwards to whole face pixels. freqGlow spans 964 to 1583 background
    // pixels, or 321.33 to 527.67 face pixels, which gives x 321 and width 207. Digit groups are
    // picked by offsets in steps of 11; reduction group 0 has no row because it holds no drawn
    // sprite.
    const struct { const char* name; juce::Rectangle<int> bounds, expected; } cases[] {
        { "freqArc", spriteBounds (freqArcSprites), { 326, 148, 197, 174 } },
        { "freqGlow", spriteBounds (&freqGlowSprite, 1), { 321, 144, 207, 207 } },
        { "wetArc", spriteBounds (wetArcSprites), { 635, 132, 125, 114 } },
        { "wetGlow", spriteBounds (&wetGlowSprite, 1), { 630, 127, 136, 137 } },
        { "reduction 1", spriteBounds (reductionDigitSprites.data() + 11, 11), { 119, 368, 34, 39 } },
        { "reduction 2", spriteBounds (reductionDigitSprites.data() + 22, 11), { 139, 370, 33, 36 } },
        { "decimalPoint", spriteBounds (&decimalPointSprite, 1), { 137, 389, 17, 16 } },
        { "freq 0", spriteBounds (freqDigitSprites.data(), 11), { 369, 370, 24, 35 } },
        { "freq 1", spriteBounds (freqDigitSprites.data() + 11, 11), { 380, 369, 32, 37 } },
        { "freq 2", spriteBounds (freqDigitSprites.data() + 22, 11), { 399, 369, 32, 37 } },
        { "freq 3", spriteBounds (freqDigitSprites.data() + 33, 11), { 418, 369, 33, 37 } },
        { "meter 0", spriteBounds (meterDigitSprites.data(), 11), { 32, 375, 21, 28 } },
        { "meter 1", spriteBounds (meterDigitSprites.data() + 11, 11), { 44, 375, 22, 28 } },
        { "meter 2", spriteBounds (meterDigitSprites.data() + 22, 11), { 57, 375, 19, 28 } },
        { "wet 0", spriteBounds (wetDigitSprites.data(), 11), { 679, 269, 19, 28 } },
        { "wet 1", spriteBounds (wetDigitSprites.data() + 11, 11), { 686, 267, 27, 31 } },
        { "wet 2", spriteBounds (wetDigitSprites.data() + 22, 11), { 701, 267, 26, 32 } },
        { "meterLed", spriteBounds (meterLedSprites), { 44, 153, 17, 193 } },
        { "listenMode", spriteBounds (listenModeSprites), { 614, 328, 168, 37 } },
        { "listenType", spriteBounds (listenTypeSprites), { 614, 370, 168, 37 } },
        { "response", spriteBounds (responseSprites), { 50, 454, 124, 38 } },
        { "speed", spriteBounds (speedSprites), { 248, 453, 197, 39 } },
        { "splitLamp", spriteBounds (&splitLampSprite, 1), { 533, 464, 11, 12 } },
        { "hqLamp", spriteBounds (&hqLampSprite, 1), { 726, 464, 12, 12 } },
        { "osLamp", spriteBounds (&osLampSprite, 1), { 99, 518, 12, 12 } },
        { "faderShadow", spriteBounds (&faderShadowSprite, 1), { 92, 299, 85, 68 } },
        { "faderCap", spriteBounds (&faderCapSprite, 1), { 102, 323, 57, 39 } },
        { "bypassOff", spriteBounds (&bypassOffSprite, 1), { 742, 52, 25, 22 } },
        { "bypassOn", spriteBounds (&bypassOnSprite, 1), { 726, 52, 25, 22 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.bounds, c.expected) << c.name;
}

TEST (SpriteTables, RowsTheFaceReliesOnKeepTheirPlace)
{
    // A union of areas stays the same when rows swap places, so the bounds test cannot notice a
    // reordered table; these rows can. The first, middle and last entries fix the direction of
    // each arc: freqArc starts at the lower left, passes the top at entry 15 and ends at the lower
    // right. The meter LEDs run from top to bottom.
    const struct { const char* name; Sprite actual, expected; } cases[] {
        { "freqArc 0", freqArcSprites[0], { 2694, 842, 51, 51, 1061, 913 } },
        { "freqArc 15", freqArcSprites[15], { 417, 934, 51, 51, 1250, 445 } },
        { "freqArc 30", freqArcSprites[30], { 833, 934, 51, 51, 1436, 911 } },
        { "wetArc 0", wetArcSprites[0], { 2228, 934, 50, 50, 1960, 687 } },
        { "wetArc 10", wetArcSprites[10], { 1145, 934, 51, 51, 2067, 396 } },
        { "wetArc 20", wetArcSprites[20], { 2176, 934, 51, 50, 2177, 687 } },
        { "meterLed 0", meterLedSprites[0], { 2999, 934, 45, 33, 135, 460 } },
        { "meterLed 19", meterLedSprites[19], { 2951, 934, 47, 33, 134, 1005 } },
        { "freqGlow", freqGlowSprite, { 1, 1, 619, 618, 964, 433 } },
        { "wetGlow", wetGlowSprite, { 621, 1, 408, 408, 1890, 383 } },
        { "freqDigit 1", freqDigitSprites[1], { 2218, 733, 69, 102, 1109, 1112 } },
        { "decimalPoint", decimalPointSprite, { 2330, 934, 48, 48, 412, 1167 } },
        { "faderCap", faderCapSprite, { 1285, 1, 169, 114, 306, 971 } },
        { "faderShadow", faderShadowSprite, { 1030, 1, 254, 203, 277, 897 } },
        { "hqLamp", hqLampSprite, { 2917, 934, 33, 34, 2179, 1392 } },
        { "osLamp", osLampSprite, { 2917, 934, 33, 34, 298, 1555 } },
        { "splitLamp", splitLampSprite, { 2883, 934, 33, 34, 1599, 1393 } },
        { "bypassOff", bypassOffSprite, { 2548, 842, 72, 64, 2227, 158 } },
        { "bypassOn", bypassOnSprite, { 2621, 842, 72, 64, 2179, 158 } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same (c.actual, c.expected)) << c.name;
}

TEST (SpriteTables, DigitGroupsHoldTheirDigitsAndABlank)
{
    // onlyOne lists the groups that can show nothing but the digit 1, and empty lists those that
    // draw nothing at all. Groups in neither list have all ten digits.
    const struct { const char* name; const Sprite* table; int groups; std::vector<int> onlyOne, empty; } cases[] {
        { "reduction", reductionDigitSprites.data(), 3, {}, { 0 } },
        { "frequency", freqDigitSprites.data(), 4, { 0 }, {} },
        { "meter", meterDigitSprites.data(), 3, {}, {} },
        { "dryWet", wetDigitSprites.data(), 3, { 0 }, {} },
    };
    for (const auto& c : cases)
        for (int g = 0; g < c.groups; ++g)
        {
            const bool onlyOne = std::find (c.onlyOne.begin(), c.onlyOne.end(), g) != c.onlyOne.end();
            const bool empty = std::find (c.empty.begin(), c.empty.end(), g) != c.empty.end();
            for (int d = 0; d < digitGroupSize; ++d)
            {
                // Entry 10 is the blank in every group. In frequency group 0 only entry 1 is
                // drawn, while in group 1 entries 0 to 9 are, which are table indices 11 to 20.
                const bool drawn = ! empty && d != 10 && (! onlyOne || d == 1);
                EXPECT_EQ (c.table[g * digitGroupSize + d].srcW > 0, drawn) << c.name << " group " << g << " entry " << d;
            }
        }
}

TEST (SpriteTables, EverySourceHasItsOwnRoomInTheAtlasAndEveryDestinationIsOnTheBackground)
{
    // Keeps a copy of the sprite with its table name and index, so that a failing pair can be
    // traced to its rows.
    struct Placed { juce::String name; Sprite s; };
    std::vector<Placed> drawable;
    for (const auto& t : allTables())
        for (int i = 0; i < t.count; ++i)
            if (t.sprites[i].srcW > 0)
                drawable.push_back ({ juce::String (t.name) + " " + juce::String (i), t.sprites[i] });

    const juce::Rectangle<int> atlas (0, 0, atlasWidth, atlasHeight), background (0, 0, backgroundWidth, backgroundHeight);
    for (size_t i = 0; i < drawable.size(); ++i)
    {
        const auto& a = drawable[i].s;
        // The destination has no size of its own: it takes the source's width and height, as atlas
        // and background share one scale.
        const juce::Rectangle<int> source (a.srcX, a.srcY, a.srcW, a.srcH), destination (a.dstX, a.dstY, a.srcW, a.srcH);
        EXPECT_TRUE (atlas.contains (source)) << drawable[i].name;
        EXPECT_TRUE (background.contains (destination)) << drawable[i].name;

        // Starting after i compares each pair once and never a sprite with itself. Only sources
        // are compared, because areas on the face may overlap: freq 1 spans 380 to 412 and freq 2
        // starts at 399.
        for (size_t j = i + 1; j < drawable.size(); ++j)
        {
            const auto& b = drawable[j].s;
            // Sprites that reuse the HQ lamp's picture are the one exception. Zeroing the
            // destinations makes same compare sources only, so b must match the whole source
            // rectangle; a partial overlap with the lamp still fails.
            const bool sharedLamp = a.srcX == hqLampSprite.srcX && a.srcY == hqLampSprite.srcY && same ({ a.srcX, a.srcY, a.srcW, a.srcH, 0, 0 }, { b.srcX, b.srcY, b.srcW, b.srcH, 0, 0 });
            if (! sharedLamp)
            {
                EXPECT_FALSE (source.intersects (juce::Rectangle<int> (b.srcX, b.srcY, b.srcW, b.srcH)))
                    << drawable[i].name << " and " << drawable[j].name << " share atlas pixels";
            }
        }
    }
}

TEST (SpriteTables, DisplayOffAreas)
{
    // These are two corners in background pixels, not a position and a size. The last area, 2089
    // to 2155 across, is about 696 to 718 on the face, within the dry/wet digits.
    const struct { int x1, y1, x2, y2; } expected[] { { 326, 1144, 374, 1187 }, { 1191, 1171, 1231, 1208 },
                                                      { 1324, 1163, 1401, 1210 }, { 171, 1169, 205, 1199 },
                                                      { 2089, 845, 2155, 887 } };
    // Has to stop the test on a mismatch, since the loop runs to the table's size and would read
    // past the end of expected if the table were longer.
    ASSERT_EQ (displayOffAreas.size(), 5u);
    for (size_t i = 0; i < displayOffAreas.size(); ++i)
    {
        EXPECT_EQ (displayOffAreas[i].x1, expected[i].x1) << i;
        EXPECT_EQ (displayOffAreas[i].y1, expected[i].y1) << i;
        EXPECT_EQ (displayOffAreas[i].x2, expected[i].x2) << i;
        EXPECT_EQ (displayOffAreas[i].y2, expected[i].y2) << i;
    }
}
