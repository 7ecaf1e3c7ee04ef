// The info panel's look: the Close button's pill and its pressed, hovered and disabled colours,
// the button font, and the helper-mode switch with its track, knob, label and description.

#include "PanelTestSupport.h"
#include "UiFont.h"

#include <gtest/gtest.h>

namespace
{
struct PanelLookTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    AboutPanel::Look look;
    const PanelPalette palette = getPanelPalette();
};

// Draws the button's background alone with the look, on white, at twice the size.
juce::Image drawBackground (AboutPanel::Look& look, juce::Button& button, juce::Colour colour, bool highlighted, bool down)
{
    juce::Image image (juce::Image::RGB, button.getWidth() * 2, button.getHeight() * 2, false);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    look.drawButtonBackground (g, button, colour, highlighted, down);
    return image;
}

} // namespace

struct ButtonLookCase
{
    const char* name;
    bool enabled, parentEnabled, highlighted, down;
    juce::uint32 expected; // the pill's colour over white
};

void PrintTo (const ButtonLookCase& c, std::ostream* os) { *os << c.name; }

class CloseButtonLook : public PanelLookTest, public ::testing::WithParamInterface<ButtonLookCase> {};

TEST_P (CloseButtonLook, FillsAPillInTheStateColour)
{
    const auto& c = GetParam();
    juce::Component parent;
    juce::TextButton button ("Close");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 104, 38);
    button.setEnabled (c.enabled);
    parent.setEnabled (c.parentEnabled);

    const auto image = drawBackground (look, button, palette.buttonFill, c.highlighted, c.down);

    EXPECT_LE (colourDistance (pixelAt (image, 2.0f, 52.0f, 19.0f), juce::Colour (c.expected)), 1)
        << pixelAt (image, 2.0f, 52.0f, 19.0f).toDisplayString (false);
    // A full pill: the top edge sits half a pixel inside, the ends are half circles.
    EXPECT_LE (colourDistance (pixelAt (image, 2.0f, 52.0f, 0.75f), juce::Colour (c.expected)), 1);
    EXPECT_EQ (pixelAt (image, 2.0f, 52.0f, 0.25f), juce::Colours::white);
    EXPECT_EQ (pixelAt (image, 2.0f, 2.0f, 2.0f), juce::Colours::white);
    EXPECT_LE (colourDistance (pixelAt (image, 2.0f, 1.0f, 19.0f), juce::Colour (c.expected)), 1);
}

// buttonFill is (232, 235, 239); darker by 1/1.12 and brighter by 1/1.06 truncate each channel,
// and the disabled alpha is 0.45 x 255 rounded, 115.
INSTANTIATE_TEST_SUITE_P (States, CloseButtonLook, ::testing::Values (
    ButtonLookCase { "Idle", true, true, false, false, 0xffe8ebef },
    ButtonLookCase { "Hovered", true, true, true, false, 0xffe9ecef },
    ButtonLookCase { "Pressed", true, true, false, true, 0xffcfd1d5 },
    ButtonLookCase { "PressedWhileHovered", true, true, true, true, 0xffcfd1d5 },
    ButtonLookCase { "Disabled", false, true, true, true, 0xfff5f6f8 },
    ButtonLookCase { "InADisabledParent", true, false, true, false, 0xfff5f6f8 }),
    [] (const ::testing::TestParamInfo<ButtonLookCase>& p) { return std::string (p.param.name); });

TEST_F (PanelLookTest, ButtonTextIsTheMediumFontOfHeight13AtAnyButtonHeight)
{
    juce::TextButton button ("Close");
    for (const int height : { 10, 38, 80 })
    {
        const auto font = look.getTextButtonFont (button, height);
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
        EXPECT_EQ (font.getTypefacePtr(), getUiFont (13.0f, true).getTypefacePtr());
    }
}

struct SwitchFixture : PanelLookTest
{
    SwitchFixture()
    {
        toggle.setLookAndFeel (&look);
        toggle.setBounds (0, 0, 410, 48);
    }
    ~SwitchFixture() override { toggle.setLookAndFeel (nullptr); }

    juce::Image draw (bool on, bool highlighted)
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::RGB, toggle.getWidth() * 2, toggle.getHeight() * 2, false);
        juce::Graphics g (image);
        g.fillAll (palette.card);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        look.drawToggleButton (g, toggle, highlighted, false);
        return image;
    }

    juce::ToggleButton toggle { "Helper mode" };
};

TEST_F (SwitchFixture, TrackAndKnobFollowTheState)
{
    // On the 410 x 48 switch the track spans x 372 to 410 and y 13 to 35; the knob sits at x 390
    // when on and 374 when off, y 15 to 33, with its shadow a pixel lower.
    const auto offTrack = juce::Colour (0xffdfe1e5); // buttonFill darker by 1/1.04
    const struct
    {
        bool on, highlighted;
        juce::Colour track;
        float knobCentre, trackSample;
    } cases[] {
        { true, false, palette.accent, 399.0f, 378.0f },
        { true, true, juce::Colour (0xff26abda), 399.0f, 378.0f }, // accent brighter by 1/1.06
        { false, false, offTrack, 383.0f, 403.0f },
        { false, true, juce::Colour (0xffe0e2e6), 383.0f, 403.0f }, // the off track brighter by 1/1.06
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.on ? "on" : "off") + (c.highlighted ? " hovered" : ""));
        const auto image = draw (c.on, c.highlighted);
        EXPECT_LE (colourDistance (pixelAt (image, 2.0f, c.trackSample, 24.0f), c.track), 1)
            << pixelAt (image, 2.0f, c.trackSample, 24.0f).toDisplayString (false);
        EXPECT_EQ (pixelAt (image, 2.0f, c.knobCentre, 24.0f), juce::Colours::white);
        EXPECT_LT (pixelAt (image, 2.0f, c.knobCentre, 33.5f).getBrightness(), c.track.getBrightness())
            << "the knob's shadow shows below it";
        EXPECT_EQ (pixelAt (image, 2.0f, 371.5f, 24.0f), palette.card) << "nothing left of the track";
        // The off track is outlined, the on track is not.
        EXPECT_LE (colourDistance (pixelAt (image, 2.0f, 391.0f, 13.25f), c.on ? c.track : palette.outline), 1);
    }
}

TEST_F (SwitchFixture, LabelAboveTheMiddleAndDescriptionBelowIt)
{
    const auto image = draw (true, false);
    EXPECT_TRUE (hasInk (image, 2.0f, { 0, 8, 120, 17 }, palette.card)) << "label in the top half";
    EXPECT_TRUE (hasInk (image, 2.0f, { 0, 26, 300, 22 }, palette.card)) << "description from y 26";
    EXPECT_FALSE (hasInk (image, 2.0f, { 0, 0, 358, 7 }, palette.card));
    EXPECT_FALSE (hasInk (image, 2.0f, { 120, 0, 238, 25 }, palette.card)) << "the short label ends early";
    EXPECT_FALSE (hasInk (image, 2.0f, { 340, 0, 31, 48 }, palette.card)) << "the text column ends at w - 52";
    // The label is the primary text colour, darker than the description's secondary colour.
    juce::Colour darkest = juce::Colours::white;
    for (int y = 16; y < 50; ++y)
        for (int x = 0; x < 240; ++x)
            if (image.getPixelAt (x, y).getBrightness() < darkest.getBrightness())
                darkest = image.getPixelAt (x, y);
    EXPECT_LE (colourDistance (darkest, palette.primaryText), 8) << darkest.toDisplayString (false);
}

TEST_F (SwitchFixture, LongTextsEndInAnEllipsisOnOneLine)
{
    toggle.setButtonText ("Helper mode with a label far longer than the column it has to fit in");
    toggle.setSize (200, 48); // a text column of 148 pixels
    const auto image = draw (false, false);

    // Both lines run up to the end of the column and stop there, each on its own line.
    EXPECT_TRUE (hasInk (image, 2.0f, { 128, 8, 20, 17 }, palette.card));
    EXPECT_TRUE (hasInk (image, 2.0f, { 128, 26, 20, 20 }, palette.card));
    EXPECT_FALSE (hasInk (image, 2.0f, { 148, 0, 14, 48 }, palette.card));
    EXPECT_FALSE (hasInk (image, 2.0f, { 0, 0, 148, 5 }, palette.card)) << "a wrapped label would climb above its line";
    EXPECT_FALSE (hasInk (image, 2.0f, { 0, 44, 148, 4 }, palette.card)) << "a wrapped description would reach the bottom";
}

TEST_F (SwitchFixture, NarrowSwitchDrawsNoText)
{
    toggle.setSize (50, 48);
    const auto image = draw (true, false);
    EXPECT_FALSE (hasInk (image, 2.0f, { 0, 0, 12, 48 }, palette.card)) << "text width max(0, 50 - 52) is 0";
    EXPECT_EQ (pixelAt (image, 2.0f, 39.0f, 24.0f), juce::Colours::white) << "the knob is still drawn";
}
