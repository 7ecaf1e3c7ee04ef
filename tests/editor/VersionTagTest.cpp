// The version tag: its text and width in every update state, where its dot, text and arrow sit,
// its hover look, and which clicks open the release page or retry a failed check.

#include "PanelTestSupport.h"
#include "ReleaseLink.h"
#include "UiFont.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Links that would open in the browser are collected instead.
struct TagFixture : PanelOnFace
{
    explicit TagFixture (const juce::String& serverBase = {}) : PanelOnFace (serverBase)
    {
        // The lambda captures this and fills opened, so the launcher must not outlive the fixture.
        // toString (false) leaves out any GET parameters.
        setBrowserLauncher ([this] (const juce::URL& url) { opened.add (url.toString (false)); });
    }

    // Clears the launcher while opened still exists; a launcher left in place would write into a
    // destroyed fixture the next time something opens a link.
    ~TagFixture() override { setBrowserLauncher ({}); }

    juce::StringArray opened;
};

// Reads the bytes as UTF-8, which the plain const char* constructor of juce::String doesn't do: it
// takes ASCII, so the ellipsis and the middle dot in the expected texts would come out wrong.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

struct TextCase
{
    NamedState state;
    const char* text; // UTF-8
    // 26 is 13 on both sides. 38 adds 12 on one side: on the left for the dot, where the text
    // starts at 25, or on the right for the arrow of an available update, whose text still starts
    // at 13.
    int insets;       // left plus right
};

void PrintTo (const TextCase& c, std::ostream* os) { *os << c.state.name; }

class TagText : public TagFixture, public ::testing::WithParamInterface<TextCase> {};

TEST_P (TagText, ShowsTheStateInOneLineAndKeepsItsRightEdge)
{
    const auto& c = GetParam();
    checker.publish (c.state.info);

    EXPECT_EQ (tag().getStatusText(), utf8 (c.text));
    EXPECT_EQ (tag().getTitle(), utf8 (c.text)) << "the accessible title is the status text";

    // As wide as the text in the medium font of height 11.5 plus the insets, rounded up; the
    // right edge stays 30 pixels inside the card's (181 + 440), whatever the width.
    const float textWidth = getUiFont (11.5f, true).getStringWidthFloat (utf8 (c.text));
    const auto bounds = tag().getBounds();
    // Together the two bounds pin the rounding: a text 100.3 wide with insets of 38 needs 138.3,
    // so the tag must be 139, which lies from 138.3 up to but not including 139.3.
    EXPECT_GE ((float) bounds.getWidth(), textWidth + (float) c.insets);
    EXPECT_LT ((float) bounds.getWidth(), textWidth + (float) c.insets + 1.0f);
    EXPECT_EQ (bounds.getRight(), 621);
    EXPECT_EQ (bounds.getY(), 136);
    EXPECT_EQ (bounds.getHeight(), 26);
}

// The state's name becomes the suffix of the test's name, so it may hold only letters, digits and
// underscores and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P (States, TagText, ::testing::Values (
    TextCase { notCheckedState, "v1.2", 26 },
    TextCase { checkingState, "Checking for updates…", 38 },
    TextCase { upToDateState, "Up to date · v1.2", 38 },
    TextCase { checkFailedState, "Couldn't check for updates · v1.2", 38 },
    TextCase { updateAvailableState, "Update available · v1.3", 38 },
    TextCase { { "updateAvailablePatch", { UpdateStatus::updateAvailable, "1.3.2", releaseLink } },
               "Update available · v1.3.2", 38 }),
    [] (const ::testing::TestParamInfo<TextCase>& p) { return std::string (p.param.state.name); });

TEST_F (TagFixture, TypographicCharactersAreSingleCodePoints)
{
    checker.publish (checkingState.info);
    EXPECT_EQ (tag().getStatusText().getLastCharacter(), (juce::juce_wchar) 0x2026);

    checker.publish (upToDateState.info);
    EXPECT_TRUE (tag().getStatusText().contains (juce::String::charToString (0x00b7)));
    // "Up to date" is 10, the dot with its two spaces 3 and "v1.2" 4, which makes 17. A middle dot
    // read as its two UTF-8 bytes would make 18.
    EXPECT_EQ (tag().getStatusText().length(), 17);
}

TEST_F (TagFixture, ClickableStatesShowAPointingHand)
{
    for (const auto& s : { notCheckedState, checkingState, upToDateState, checkFailedState, updateAvailableState })
    {
        checker.publish (s.info);
        const bool clickable = s.info.status == UpdateStatus::checkFailed || s.info.status == UpdateStatus::updateAvailable;
        EXPECT_EQ (tag().getMouseCursor() == juce::MouseCursor::PointingHandCursor, clickable) << s.name;
    }
}

// ---------------------------------------------------------------------------------------------
struct MarkCase
{
    NamedState state;
    bool dot, arrow;
    juce::uint32 fill;
};

void PrintTo (const MarkCase& c, std::ostream* os) { *os << c.state.name; }

class TagMarks : public TagFixture, public ::testing::WithParamInterface<MarkCase> {};

TEST_P (TagMarks, DotTextAndArrowSitWhereTheStateWantsThem)
{
    const auto& c = GetParam();
    checker.publish (c.state.info);
    // Drawn at twice the size on the card's colour, so the pixels the pill leaves free show the
    // card. The sampled points are in the tag's own coordinates, with the scale passed along.
    const auto image = renderComponent (tag(), 2.0f, palette.card);
    const auto w = (float) tag().getWidth();
    const juce::Colour fill (c.fill);

    // Half the height of 26, and left of both the dot at 12 and the text at 13, so nothing but the
    // fill can lie here.
    EXPECT_EQ (pixelAt (image, 2.0f, 6.5f, 13.0f), fill) << "the pill's fill";
    EXPECT_EQ (pixelAt (image, 2.0f, 1.0f, 1.0f), palette.card) << "the pill's rounded corner";

    // The dot spans x 12 to 18 and y 10 to 16; with it the text starts at 25, else at 13.
    const auto dotColour = c.state.info.status == UpdateStatus::upToDate
                               ? palette.positive
                               : over (palette.tagFill, palette.secondaryText.withAlpha ((juce::uint8) 0x73));
    if (c.dot)
    {
        EXPECT_LE (colourDistance (pixelAt (image, 2.0f, 15.0f, 13.0f), dotColour), 1);
        EXPECT_LE (colourDistance (pixelAt (image, 2.0f, 12.6f, 13.0f), dotColour), 1);
        EXPECT_EQ (pixelAt (image, 2.0f, 15.0f, 9.6f), fill) << "nothing above the dot";
    }
    else
    {
        // The strip runs from x 5 to 12.5: it takes in the first half pixel of a dot but stops
        // short of the text at 13.
        EXPECT_FALSE (hasInk (image, 2.0f, { 5.0f, 7.0f, 7.5f, 12.0f }, fill, 40)) << "no dot";
    }
    // x 18.5 to 24.5 lies between the dot's right edge and the text at 25. Without a dot the text
    // runs through it, so ink is expected exactly when dot is false.
    EXPECT_EQ (hasInk (image, 2.0f, { 18.5f, 7.0f, 6.0f, 12.0f }, fill, 40), ! c.dot)
        << "text from x 13 without a dot, a gap between the dot and the text with one";
    EXPECT_TRUE (hasInk (image, 2.0f, { 25.0f, 7.0f, 8.0f, 12.0f }, fill, 40));

    if (c.arrow)
    {
        // One stroke from (w - 19.5, 16.25) to the tip (w - 13, 9.75), a second along the top
        // and down the right side; accent around it.
        const auto white = palette.accentText;
        // Strokes are antialiased, so a distance below 40 from the arrow's colour will do, while
        // the points beside the arrow must equal the fill exactly.
        EXPECT_LT (colourDistance (pixelAt (image, 2.0f, w - 16.4f, 12.6f), white), 40) << "the diagonal";
        EXPECT_LT (colourDistance (pixelAt (image, 2.0f, w - 15.0f, 9.6f), white), 40) << "the top stroke";
        EXPECT_LT (colourDistance (pixelAt (image, 2.0f, w - 13.0f, 12.0f), white), 40) << "the right stroke";
        EXPECT_EQ (pixelAt (image, 2.0f, w - 16.9f, 11.6f), fill) << "inside the corner of the arrow";
        EXPECT_EQ (pixelAt (image, 2.0f, w - 11.0f, 13.0f), fill) << "the tip is 13 pixels from the right edge";
        EXPECT_FALSE (hasInk (image, 2.0f, { w - 24.0f, 7.0f, 3.5f, 12.0f }, fill, 40)) << "a gap between the text and the arrow";
    }
}

INSTANTIATE_TEST_SUITE_P (States, TagMarks, ::testing::Values (
    MarkCase { notCheckedState, false, false, 0xffffffff },
    MarkCase { checkingState, true, false, 0xffffffff },
    MarkCase { upToDateState, true, false, 0xffffffff },
    MarkCase { checkFailedState, true, false, 0xffffffff },
    MarkCase { updateAvailableState, false, true, 0xff1aa7d8 }),
    [] (const ::testing::TestParamInfo<MarkCase>& p) { return std::string (p.param.state.name); });

TEST_F (TagFixture, HoverOutlinesOrBrightensOnlyClickableStates)
{
    const struct
    {
        NamedState state;
        // In the last case brightening divides each channel's distance from 255 by 1.08. Red 0x1a
        // is 229 short, which becomes 212.04 and leaves 42.96, cut to 0x2a.
        juce::uint32 edge, middle; // hovered colours of the top edge and of the fill
    } cases[] {
        { checkFailedState, 0xff1aa7d8, 0xffffffff },      // outline turns accent
        { upToDateState, 0xffc8ced6, 0xffffffff },         // never looks hovered
        { notCheckedState, 0xffc8ced6, 0xffffffff },
        { updateAvailableState, 0xff2aadda, 0xff2aadda },  // accent brighter by 1/1.08
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state.name);
        checker.publish (c.state.info);
        const auto w = (float) tag().getWidth();
        // Created without clearing, so fillAll has to come before the tag is drawn.
        juce::Image image (juce::Image::RGB, tag().getWidth() * 2, tag().getHeight() * 2, false);
        {
            juce::Graphics g (image);
            g.fillAll (palette.card);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            // The hover flag is passed in directly, so no mouse has to move over the tag.
            AboutPanelTestAccess::drawTag (tag(), g, true);
        }
        EXPECT_LE (colourDistance (pixelAt (image, 2.0f, w / 2.0f, 0.6f), juce::Colour (c.edge)), 1)
            << pixelAt (image, 2.0f, w / 2.0f, 0.6f).toDisplayString (false);
        EXPECT_LE (colourDistance (pixelAt (image, 2.0f, 6.5f, 13.0f), juce::Colour (c.middle)), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Clicks on a tag whose checker asks a server that never answers, so a started check stays
// visible as checking until the checker goes.
struct ClickFixture : SilentServer, TagFixture // the server first: it outlives the checker
{
    // Bases are built in the order they are declared, so the server exists when its address is
    // read here.
    ClickFixture() : TagFixture (server.baseUrl()) {}
};

enum class Gesture { click, dragThenRelease, releaseRightOfTag, releaseAboveTag };

struct ClickCase
{
    const char* name;
    UpdateInfo state;
    int millisecondsLater; // between the published result and the click
    Gesture gesture;
    bool opensLink;
    UpdateStatus statusAfter;
};

void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.name; }

class TagClick : public ClickFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P (TagClick, OpensAnHttpsLinkOrRetriesAFailureAndNothingElse)
{
    const auto& c = GetParam();
    checker.publish (c.state);
    // Moves the checker's clock instead of waiting. For a failed check 500 ms is too soon for a
    // retry and 1500 ms is late enough.
    checker.now += c.millisecondsLater;

    auto& t = tag();
    const juce::Point<float> inside (20.0f, 13.0f);
    switch (c.gesture)
    {
        case Gesture::click:             pressAt (t, inside); releaseAt (t, inside); break;
        case Gesture::dragThenRelease:   pressAt (t, inside); releaseAt (t, inside, true); break;
        // An x equal to the width is the first position outside, since bounds exclude their right
        // edge.
        case Gesture::releaseRightOfTag: pressAt (t, inside); releaseAt (t, { (float) t.getWidth(), 13.0f }); break;
        case Gesture::releaseAboveTag:   pressAt (t, inside); releaseAt (t, { 20.0f, -1.0f }); break;
    }

    // Compares the whole list, so a link opened twice fails as well as one that is missing or
    // spelled differently.
    EXPECT_EQ (opened, c.opensLink ? juce::StringArray (c.state.url) : juce::StringArray());
    EXPECT_EQ (checker.checker->getUpdateInfo().status, c.statusAfter);

    // Just the failed check clicked after 1500 ms gets here. A tag that was already checking ends
    // in the same status without a new request, so it belongs to the other branch.
    if (c.statusAfter == UpdateStatus::checking && c.state.status != UpdateStatus::checking)
    {
        EXPECT_TRUE (server.waitForRequest (5000)) << "the forced check asks the server";
        // Change messages are asynchronous, so the pending one is delivered by hand before the
        // text is read.
        checker.checker->dispatchPendingMessages();
        EXPECT_EQ (tag().getStatusText(), utf8 ("Checking for updates…")) << "after the change message";
    }
    else
    {
        EXPECT_EQ (server.requestCount(), 0);
    }
}

const UpdateInfo httpUpdate { UpdateStatus::updateAvailable, "1.3.0", "http://example.invalid/orvel" };
// Schemes are case-insensitive, so capitals must pass the https check, and the link reaches the
// browser in its own spelling.
const UpdateInfo capitalUpdate { UpdateStatus::updateAvailable, "1.3.0", "HTTPS://EXAMPLE.INVALID/orvel" };

INSTANTIATE_TEST_SUITE_P (Gestures, TagClick, ::testing::Values (
    ClickCase { "NotChecked", notCheckedState.info, 0, Gesture::click, false, UpdateStatus::notChecked },
    ClickCase { "Checking", checkingState.info, 0, Gesture::click, false, UpdateStatus::checking },
    ClickCase { "UpToDateHourLater", upToDateState.info, 3600000, Gesture::click, false, UpdateStatus::upToDate },
    ClickCase { "UpdateAvailable", updateAvailableState.info, 0, Gesture::click, true, UpdateStatus::updateAvailable },
    ClickCase { "UpdateAvailableCapitalScheme", capitalUpdate, 0, Gesture::click, true, UpdateStatus::updateAvailable },
    ClickCase { "UpdateAvailableHttpLink", httpUpdate, 0, Gesture::click, false, UpdateStatus::updateAvailable },
    ClickCase { "UpdateAvailableDragged", updateAvailableState.info, 0, Gesture::dragThenRelease, false, UpdateStatus::updateAvailable },
    ClickCase { "UpdateAvailableReleasedRight", updateAvailableState.info, 0, Gesture::releaseRightOfTag, false, UpdateStatus::updateAvailable },
    ClickCase { "UpdateAvailableReleasedAbove", updateAvailableState.info, 0, Gesture::releaseAboveTag, false, UpdateStatus::updateAvailable },
    ClickCase { "FailedSecondAndAHalfLater", checkFailedState.info, 1500, Gesture::click, false, UpdateStatus::checking },
    ClickCase { "FailedHalfASecondLater", checkFailedState.info, 500, Gesture::click, false, UpdateStatus::checkFailed },
    ClickCase { "FailedDragged", checkFailedState.info, 1500, Gesture::dragThenRelease, false, UpdateStatus::checkFailed }),
    [] (const ::testing::TestParamInfo<ClickCase>& p) { return std::string (p.param.name); });
