// The info panel drawn in every update state at scales 1 and 2, checked at a few telling pixels,
// and pictures of it over the face left beside the face's in previews/.

#include "FaceTestSupport.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const NamedState allStates[] { notCheckedState, checkingState, upToDateState, checkFailedState, updateAvailableState };

struct PanelPreviewTest : PanelOnFace, ::testing::WithParamInterface<NamedState>
{
    // The base class is built first, so the panel fixture exists here, and publish delivers its
    // messages before returning. The test body therefore starts with the panel already told of the
    // state.
    PanelPreviewTest() { checker.publish (GetParam().info); }
};
} // namespace

// GoogleTest finds this by the argument's type and prints the state's name in failures instead of
// its raw bytes.
void PrintTo (const NamedState& s, std::ostream* os) { *os << s.name; }

TEST_P (PanelPreviewTest, CardWashAndTagShowAtEveryScale)
{
    const auto status = GetParam().info.status;
    const auto tagArea = tag().getBounds().toFloat();
    // The card's top left corner in panel pixels; offsets added to it below are positions within
    // the card.
    const float x0 = 181.0f, y0 = 108.0f;
    // renderPanel gets no picture to draw under the panel here, so the backdrop blends over black.
    const auto wash = over (juce::Colours::black, palette.backdrop);

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        const auto image = renderPanel (panel, scale);
        // Half-pixel positions stay in the same panel pixel at both scales: 20.5 reads image pixel
        // 20 at scale 1 and 41 at scale 2, where panel pixel 20 covers 40 and 41.
        const auto at = [&] (float x, float y) { return pixelAt (image, scale, x, y); };

        EXPECT_LE (colourDistance (at (20.5f, 20.5f), wash), 2) << "the wash far from the card";
        EXPECT_LT (at (x0 + 235.5f, y0 + 325.5f).getBrightness(), wash.getBrightness() - 0.05f)
            << "the card's shadow falls below it";

        EXPECT_EQ (at (x0 + 100.5f, y0 + 150.5f), palette.card);
        EXPECT_LE (colourDistance (at (x0 + 235.5f, y0 + 0.5f), palette.cardBorder), 2) << "top border";
        EXPECT_LE (colourDistance (at (x0 + 0.5f, y0 + 160.5f), palette.cardBorder), 2) << "left border";
        EXPECT_EQ (at (x0 + 235.5f, y0 + 1.5f), palette.card) << "the border is one pixel";
        EXPECT_LT (at (x0 + 1.5f, y0 + 1.5f).getBrightness(), 0.8f) << "the corner is rounded off";
        EXPECT_EQ (at (x0 + 8.5f, y0 + 8.5f), palette.card) << "inside the rounded corner";

        EXPECT_LE (colourDistance (at (x0 + 100.5f, y0 + 270.5f), palette.cardBorder), 1) << "separator";
        EXPECT_EQ (at (x0 + 100.5f, y0 + 269.5f), palette.card);
        EXPECT_EQ (at (x0 + 100.5f, y0 + 271.5f), palette.card);

        // Sampled left of the status dot, which is read at 15, so the dot does not disturb the
        // fill.
        const auto tagFill = at (tagArea.getX() + 6.5f, tagArea.getY() + 13.0f);
        EXPECT_EQ (tagFill, status == UpdateStatus::updateAvailable ? palette.accent : palette.tagFill);

        const auto dot = at (tagArea.getX() + 15.0f, tagArea.getY() + 13.0f);
        // Alpha 0x73 is 115 of 255, about 45 percent, blended over the tag's fill because the dot
        // is drawn on it.
        const auto greyedDot = over (palette.tagFill, palette.secondaryText.withAlpha ((juce::uint8) 0x73));
        if (status == UpdateStatus::upToDate)
        {
            EXPECT_LE (colourDistance (dot, palette.positive), 1);
        }
        else if (status == UpdateStatus::checking || status == UpdateStatus::checkFailed)
        {
            EXPECT_LE (colourDistance (dot, greyedDot), 1);
        }

        EXPECT_EQ (at (x0 + 346.5f, y0 + 219.5f), palette.buttonFill) << "the Close button";
        EXPECT_EQ (at (x0 + 336.5f, y0 + 200.5f), palette.card) << "the Close button is a pill";

        // The switch is on: its track shows the accent.
        EXPECT_LE (colourDistance (at (x0 + 30.0f + 378.0f, y0 + 271.0f + 24.0f), palette.accent), 1);
    }
}

// Checks no pixels itself; a picture that cannot be written is reported by writePreview.
TEST_P (PanelPreviewTest, WritesPicturesOverTheFace)
{
    // Declared first so that it is in place before the processor is built and is destroyed after
    // both the face and the processor.
    ScopedConfigFolder config;
    OrvelProcessor processor;
    OrvelFace face (processor);
    stageScene (processor, face, Scene::typical);
    for (const auto& [scale, suffix] : { std::pair { 1.0f, "" }, std::pair { 2.0f, "@2x" }, std::pair { 0.7f, "@0.7x" } })
    {
        // Painted at the same scale as the panel, because renderPanel copies it pixel for pixel
        // before applying its own transform.
        const auto under = paintFace (face, scale);
        writePreview (renderPanel (panel, scale, under), juce::String ("panel-") + GetParam().name + suffix);
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (States, PanelPreviewTest, ::testing::ValuesIn (allStates),
                          [] (const ::testing::TestParamInfo<NamedState>& p) { return std::string (p.param.name); });
