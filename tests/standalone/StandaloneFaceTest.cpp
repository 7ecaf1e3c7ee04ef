// The standalone application shows the control surface itself, at the scale the settings file
// holds (limited by the screen), drawing the parameters it restored. Screenshots of each case
// are left in the screenshots folder to look at.

#include "SpriteTables.h"
#include "StandaloneSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using standalone::Rgb;
using standalone::Screenshot;
using standalone::StandaloneSession;

struct FaceCase
{
    const char* name;
    float scale;   // in the settings file
    bool bypassed; // in the restored state
};

// The size the editor opens at on the private display (1920 x 1200, no task bar): the scale
// limited to 0.85 of the height and 0.92 of the width, never below 0.7.
std::pair<int, int> firstSize (float scale)
{
    const float limit = std::max (0.7f, std::min (0.85f * 1200.0f / 536.0f, 0.92f * 1920.0f / 832.0f));
    const float s = std::min (scale, limit);
    return { (int) std::lround (832.0f * s), (int) std::lround (536.0f * s) };
}

// A face point (face pixels) in a capture of the editor at its size.
Rgb at (const Screenshot& editor, float x, float y)
{
    return editor.at ((int) (x * (float) editor.width() / 832.0f), (int) (y * (float) editor.height() / 536.0f));
}

Rgb centreOf (const Screenshot& editor, const Sprite& s)
{
    const float x = ((float) s.dstX + (float) s.srcW * 0.5f) / 3.0f, y = ((float) s.dstY + (float) s.srcH * 0.5f) / 3.0f;
    return at (editor, x, y);
}

int brightest (Rgb c) { return std::max ({ c.r, c.g, c.b }); }
bool lit (Rgb c) { return brightest (c) > 150 && c.b > c.r + 20; }

std::string screenshotPath (const std::string& name)
{
    std::filesystem::create_directories (ORVEL_SCREENSHOT_DIR);
    return std::string (ORVEL_SCREENSHOT_DIR) + "/" + name + ".png";
}

class StandaloneFace : public testing::TestWithParam<FaceCase> {};
} // namespace

TEST_P (StandaloneFace, ShowsTheFaceAtTheSavedScale)
{
    const auto& c = GetParam();
    const auto settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<orvelSettings uiScale=\""
                          + std::to_string (c.scale) + "\" helperMode=\"1\"/>\n";
    std::optional<std::string> state;
    if (c.bypassed)
        state = "<orvelState><PARAM id=\"bypass\" value=\"1\"/></orvelState>";
    StandaloneSession app (ORVEL_STANDALONE, { settings, state });
    ASSERT_TRUE (app.start()) << app.failure();

    app.settledScreenshot();
    const auto editor = app.contentScreenshot();
    EXPECT_TRUE (app.screenshot().writePng (screenshotPath (std::string ("standalone-face-") + c.name)));
    const auto [width, height] = firstSize (c.scale);
    EXPECT_NEAR (editor.width(), width, 1);
    EXPECT_NEAR (editor.height(), height, 1);

    // The Frequency knob lights the dots of its default value (the first 15 of 31) and the Dry/Wet
    // knob all of its dots at 10; bypassed, none is lit.
    EXPECT_EQ (lit (centreOf (editor, freqArcSprites[5])), ! c.bypassed);
    EXPECT_EQ (lit (centreOf (editor, freqArcSprites[14])), ! c.bypassed);
    EXPECT_FALSE (lit (centreOf (editor, freqArcSprites[25])));
    EXPECT_EQ (lit (centreOf (editor, wetArcSprites[20])), ! c.bypassed);

    // The bypass switch's knob sits at its off (right) or on (left) position.
    const auto knob = [&] (const Sprite& s) { return brightest (centreOf (editor, s)); };
    if (c.bypassed)
        EXPECT_GT (knob (bypassOnSprite), knob (bypassOffSprite) + 60);
    else
        EXPECT_GT (knob (bypassOffSprite), knob (bypassOnSprite) + 60);

    // The bottom strip's "OS" label is drawn by the face itself, over the dark band.
    int label = 0;
    for (float x = 112.0f; x < 130.0f; x += 0.5f)
        for (float y = 519.0f; y < 530.0f; y += 0.5f)
            label = std::max (label, brightest (at (editor, x, y)));
    EXPECT_GT (label, 60);
    EXPECT_LT (brightest (at (editor, 300.0f, 530.0f)), 40) << "the band itself is dark";

    EXPECT_EQ (app.close(), 0);
}

INSTANTIATE_TEST_SUITE_P (Scales, StandaloneFace,
                          testing::Values (FaceCase { "0.7", 0.7f, false }, FaceCase { "1", 1.0f, false },
                                           FaceCase { "1.3", 1.3f, false }, FaceCase { "2", 2.0f, false },
                                           FaceCase { "bypassed", 1.0f, true }),
                          [] (const testing::TestParamInfo<FaceCase>& p)
                          {
                              std::string name;
                              for (const char ch : std::string (p.param.name))
                                  name += std::isalnum ((unsigned char) ch) ? ch : '_';
                              return name;
                          });
