// Helper mode: the text of each control and switch position under the mouse, the readouts with
// their margin, the mode from the settings file and the panel's switch, and when the strip is
// repainted for a text.

#include "FaceTestSupport.h"

#include "FaceLayout.h"
#include "PanelTestSupport.h"
#include "RecordingWindow.h"
#include "SettingsFile.h"

#include <gtest/gtest.h>

namespace
{
using P = juce::Point<float>;
using Rects = std::vector<juce::Rectangle<int>>;

// The texts as UTF-8 bytes: U+2019 is E2 80 99 and U+2212 is E2 88 92.
const char* const reductionText = "Reduction\nHow hard Orvel works on S sounds. Double-click to reset.";
// Used for the fader and for its readout, so a move from one to the other changes nothing. The
// frequency and dry/wet texts are shared in the same way.
const char* const frequencyText = "Frequency\nWhere Orvel listens for S sounds. Double-click to reset.";
const char* const dryWetText = "Dry / Wet\nBlends the untreated sound back in. 10 is fully processed. Double-click to reset.";
// Starts with the line feed because the table below puts the position's title in front: "Response:
// O" plus this gives title, line feed, description.
const char* const responseText = "\nThree characters for how Orvel reacts to S sounds. V is the default.";
// The literal is split after \x92 because a hex escape takes in every hex digit that follows it:
// unsplit, the 6 would be read as part of the escape. The titles for -3 and -6 are split for the
// same reason.
const char* const speedText =
    "\nHow fast Orvel grabs and lets go of each S. +6 is the fastest, \xe2\x88\x92" "6 the slowest, 0 the default.";
const char* const oversamplingText =
    "Oversampling\nWorks out the gain at twice the sample rate, so nothing folds back. Adds 1.4 ms of latency.";
// Expected at the oversampling lamp while processor.oversamplingAvailable is false.
const char* const oversamplingUnavailableText =
    "Oversampling\nOnly for 44.1 and 48 kHz sessions. Higher rates already have the room.";
const char* const logoText =
    "Orvel\nClick to open the info panel with the version, the update state and the helper-mode switch.";

juce::String utf8 (const std::string& text)
{
    // Decodes explicitly, since the expected texts hold multi-byte characters and juce::String's
    // plain const char* constructor is meant for ASCII.
    return juce::String::fromUTF8 (text.c_str());
}

P centreOf (const FaceRect& r)
{
    return toRectangle (r).getCentre();
}

// A face in a recording window with helper mode on. The mode goes to the settings file in the
// fixture's own config folder, which the base class sets up before this constructor runs and
// removes after it.
struct HelperTexts : FaceFixture
{
    HelperTexts() { storeHelperMode (true); }

    // The text for what is under the mouse now. It can already be empty while shownHelperText
    // still holds the old text, which fades out with helperAlpha.
    juce::String& helperText() { return OrvelFaceTestAccess::helperText (face); }
    juce::String& shownHelperText() { return OrvelFaceTestAccess::shownHelperText (face); }
    float& helperAlpha() { return OrvelFaceTestAccess::helperAlpha (face); }

    juce::String textAt (P at)
    {
        // Goes through the real mouse handler, so the result also depends on the helper mode and
        // processor state at this moment. No tick runs, so no fading takes place here.
        face.mouseMove (faceMouseEvent (face, at));
        return helperText();
    }

    // The areas a move asked to repaint.
    Rects repaintsOfMove (P at)
    {
        // Emptied first, so that the result holds this move's requests and none from an earlier
        // move or from the setup.
        window.repaints.clear();
        face.mouseMove (faceMouseEvent (face, at));
        return window.repaints;
    }

    // The face belongs to the base class, so it exists before the window takes it and outlives the
    // window.
    RecordingWindow window { face };
};

const P faderCap { 130.0f, 340.0f };
const P reductionReadout { 145.0f, 387.0f };
const P frequencyKnob { 424.0f, 300.0f };
const P oversamplingLamp { 112.0f, 524.0f };
const P nowhere { 300.0f, 20.0f };
// The exact text area, as a mouse move repaints it. The fade's ticks repaint it grown by 2 pixels:
// 135 512 653 24 becomes 133 510 657 28, cut to a height of 26 at the face's lower edge, y 536.
const juce::Rectangle<int> helperStrip { 135, 512, 653, 24 };
} // namespace

TEST (HelperTextParts, TitleAndDescriptionJoinWithALineFeed)
{
    EXPECT_EQ (makeHelperText ("Undo", "Steps back through your changes."), "Undo\nSteps back through your changes.");
    EXPECT_EQ (makeHelperText ("Bypass", nullptr), "Bypass");
    // The line feed stays when the title is missing, so the text still reads as a description and
    // not as a title.
    EXPECT_EQ (makeHelperText (nullptr, "Only this."), "\nOnly this.");
    EXPECT_EQ (makeHelperText (nullptr, nullptr), "");
    // 22 characters but 24 bytes: the apostrophe U+2019 takes three bytes. Decoding byte by byte
    // would give 24.
    EXPECT_EQ (makeHelperText ("Listen: what\xe2\x80\x99s removed", nullptr).length(), 22) << "decoded as UTF-8";
}

TEST (HelperTextParts, MarginIsThreePixelsOnEverySideOfANonEmptyArea)
{
    const juce::Rectangle<int> area { 44, 153, 17, 193 };
    // The area spans x 44 to 61 and y 153 to 346, so with the margin x 41 to 64 and y 150 to 349.
    // The left and top edges count as inside, the right and bottom edges as outside.
    const std::pair<P, bool> cases[] {
        { { 41.0f, 200.0f }, true },   { { 40.99f, 200.0f }, false }, { { 63.99f, 200.0f }, true },
        { { 64.0f, 200.0f }, false },  { { 50.0f, 150.0f }, true },   { { 50.0f, 149.99f }, false },
        { { 50.0f, 348.99f }, true },  { { 50.0f, 349.0f }, false },  { { 41.0f, 150.0f }, true },
    };
    for (const auto& [point, inside] : cases)
        EXPECT_EQ (containsWithMargin (point, area), inside) << point.toString();

    // The emptiness has to be judged before the margin is added: grown by 3, this area would span
    // x 7 to 13 and y 7 to 18 and hold the point. The negative height below would likewise grow to
    // 5.
    EXPECT_FALSE (containsWithMargin ({ 10.0f, 10.0f }, { 10, 10, 0, 5 })) << "an empty area holds nothing";
    EXPECT_FALSE (containsWithMargin ({ 10.0f, 10.0f }, { 10, 10, 5, -1 }));
}

TEST_F (HelperTexts, EachControlAndPositionHasItsText)
{
    // The readout areas before the margin, from the sprite groups.
    EXPECT_EQ (spriteBounds (meterLedSprites), juce::Rectangle<int> (44, 153, 17, 193));
    // Grown by 2 pixels on each side, these are the areas the ticks repaint: 32 375 44 28 becomes
    // 30 373 48 32.
    EXPECT_EQ (digitGroupBounds (meterDigitSprites.data(), 3), juce::Rectangle<int> (32, 375, 44, 28));
    EXPECT_EQ (reductionReadoutBounds(), juce::Rectangle<int> (119, 368, 53, 39));
    EXPECT_EQ (digitGroupBounds (freqDigitSprites.data(), 4), juce::Rectangle<int> (369, 369, 82, 37));
    EXPECT_EQ (digitGroupBounds (wetDigitSprites.data(), 3), juce::Rectangle<int> (679, 267, 48, 32));

    const std::string gainReduction = "Gain reduction";
    // The points are visited in order on one face. The empty entry at x 40.5 follows one with a
    // text, so it also shows that leaving a control clears the text. The meter's lights begin at x
    // 44, so x 41 is just within the margin; its readout ends at y 403, so 405.99 is too.
    const std::pair<P, std::string> cases[] {
        { faderCap, reductionText },
        { reductionReadout, reductionText },
        { frequencyKnob, frequencyText },
        { { 410.0f, 387.0f }, frequencyText },
        { { 698.0f, 200.0f }, dryWetText },
        { { 703.0f, 283.0f }, dryWetText },
        { centreOf (listenModePositions[0]), "Listen: Auto\nHear what Orvel is working on, only while you turn Frequency." },
        { centreOf (listenModePositions[1]), "Listen: On\nHear what Orvel is working on." },
        { centreOf (listenModePositions[2]), "Listen: Off\nNormal playback." },
        { centreOf (listenTypePositions[0]), "Listen: what\xe2\x80\x99s removed\nListen plays the part Orvel takes out." },
        { centreOf (listenTypePositions[1]),
          "Listen: Filter\nListen plays the band Orvel listens to. Tune Frequency until you mostly hear S sounds." },
        { centreOf (responsePositions[0]), std::string ("Response: O") + responseText },
        { centreOf (responsePositions[1]), std::string ("Response: V") + responseText },
        { centreOf (responsePositions[2]), std::string ("Response: X") + responseText },
        { centreOf (speedPositions[0]), std::string ("Speed: +6") + speedText },
        { centreOf (speedPositions[1]), std::string ("Speed: +3") + speedText },
        { centreOf (speedPositions[2]), std::string ("Speed: 0") + speedText },
        { centreOf (speedPositions[3]), std::string ("Speed: \xe2\x88\x92" "3") + speedText },
        { centreOf (speedPositions[4]), std::string ("Speed: \xe2\x88\x92" "6") + speedText },
        { centreOf (splitButton), "Band-split\nTurns down only the high frequencies during each S." },
        { centreOf (lookaheadButton),
          "Lookahead\nLooks 3 ms ahead, so each S is caught the moment it starts. Adds 3 ms of latency, which your DAW "
          "compensates for." },
        { centreOf (bypassSwitchArea), "Bypass" },
        { centreOf (logoArea), logoText },
        { { 32.0f, 524.0f }, "Undo\nSteps back through your changes." },
        { { 52.0f, 524.0f }, "Redo\nSteps forward again." },
        { OrvelFace::abButtonBounds (0).getCentre(), "A / B\nTwo settings to compare. Click to switch." },
        { OrvelFace::abButtonBounds (1).getCentre(), "A / B\nTwo settings to compare. Click to switch." },
        { oversamplingLamp, oversamplingText },
        { { 52.0f, 250.0f }, gainReduction },
        { { 41.0f, 250.0f }, gainReduction },
        { { 40.5f, 250.0f }, "" },
        { { 54.0f, 389.0f }, gainReduction },
        { { 54.0f, 405.99f }, gainReduction },
        { nowhere, "" },
        { { 400.0f, 524.0f }, "" },
    };
    for (const auto& [point, expected] : cases)
        EXPECT_EQ (textAt (point), utf8 (expected)) << point.toString();
}

TEST_F (HelperTexts, HelperModeOffLeavesEveryTextEmptyAndTheStripUntouched)
{
    // Puts a text on display first, so that switching the mode off has something to clear.
    textAt (faderCap);
    storeHelperMode (false);
    // The text on display fades out: the move clears it once.
    EXPECT_EQ (repaintsOfMove (frequencyKnob), (Rects { helperStrip }));
    EXPECT_TRUE (helperText().isEmpty());
    // The old text must stay in shownHelperText, because the fade still has to draw it. No ticks
    // run in this test, so it stays there.
    EXPECT_EQ (shownHelperText(), utf8 (reductionText)) << "left to fade";

    for (const auto point : { faderCap, centreOf (speedPositions[0]), centreOf (bypassSwitchArea), P (52.0f, 250.0f) })
    {
        // The text was empty before the move and is empty after it, so there is no change to
        // repaint.
        EXPECT_EQ (repaintsOfMove (point), Rects {}) << point.toString();
        EXPECT_TRUE (helperText().isEmpty());
    }
}

TEST_F (HelperTexts, TheSameTextUnderAMovingMouseRepaintsNothing)
{
    EXPECT_EQ (repaintsOfMove (faderCap), (Rects { helperStrip }));
    EXPECT_EQ (repaintsOfMove (faderCap + P (5, -30)), Rects {});
    EXPECT_EQ (repaintsOfMove (reductionReadout), Rects {}) << "the readout explains the fader";
    EXPECT_EQ (repaintsOfMove (centreOf (speedPositions[1])), (Rects { helperStrip }));
    // Both positions share the description and differ in the title, +3 against 0. The whole text
    // is compared, so this counts as a change.
    EXPECT_EQ (repaintsOfMove (centreOf (speedPositions[2])), (Rects { helperStrip })) << "another title";
    EXPECT_EQ (repaintsOfMove (nowhere), (Rects { helperStrip }));
    EXPECT_EQ (repaintsOfMove (nowhere + P (40, 3)), Rects {});
}

TEST_F (HelperTexts, OversamplingTextFollowsAvailabilityAtTheMomentOfTheMove)
{
    // The mouse stays on one spot while the flag goes back and forth, so a text remembered from
    // the last move over the lamp would fail here.
    for (const bool available : { false, true, false })
    {
        processor.oversamplingAvailable.store (available);
        EXPECT_EQ (textAt (oversamplingLamp), utf8 (available ? oversamplingText : oversamplingUnavailableText));
    }
}

TEST_F (HelperTexts, UpdatePillClearsTheTextAndNarrowsTheRepaintedStrip)
{
    UpdateCheckerTestAccess::publish (*processor.updateChecker,
                                      { UpdateStatus::updateAvailable, "1.3.0", "https://example.invalid/1.3.0" });
    const auto pill = face.updatePillBounds();
    // The expected strip is worked out from the pill's left edge, so a missing pill has to stop
    // the test here.
    ASSERT_FALSE (pill.isEmpty());
    // The strip runs from x 135 to 24 pixels before the pill: a pill starting at x 700 would leave
    // a width of 541. Rounding outwards to whole pixels keeps a fractional edge inside the
    // repainted area.
    const auto narrowed = juce::Rectangle<float> (135.0f, 512.0f, pill.getX() - 24.0f - 135.0f, 24.0f)
                              .getSmallestIntegerContainer();

    EXPECT_EQ (repaintsOfMove (faderCap), (Rects { narrowed }));
    window.repaints.clear();
    face.mouseMove (faceMouseEvent (face, pill.getCentre()));
    EXPECT_TRUE (helperText().isEmpty());
    // Checks the first request only; the move onto the pill may ask for more areas after the
    // strip.
    EXPECT_EQ (window.repaints.front(), narrowed);
}

TEST_F (HelperTexts, ANewTextShowsAtOnceAndAnEmptyOneFadesTheOldOut)
{
    shownHelperText() = "Old";
    // Below the level a new text starts from. The move lifts it to 0.35, so the text is readable
    // before the first tick.
    helperAlpha() = 0.1f;
    textAt (faderCap);
    EXPECT_EQ (shownHelperText(), utf8 (reductionText));
    EXPECT_FLOAT_EQ (helperAlpha(), 0.35f);

    helperAlpha() = 0.8f;
    textAt (frequencyKnob);
    EXPECT_EQ (shownHelperText(), utf8 (frequencyText));
    // 0.35 is a lower limit, not a restart: moving between controls while a text is bright must
    // not make the strip flicker.
    EXPECT_FLOAT_EQ (helperAlpha(), 0.8f) << "a higher level stays";

    textAt (nowhere);
    EXPECT_TRUE (helperText().isEmpty());
    EXPECT_EQ (shownHelperText(), utf8 (frequencyText));
    EXPECT_FLOAT_EQ (helperAlpha(), 0.8f);
    // Each tick takes off 0.17, so 0.8 is down to 0.12 after four ticks and stops at 0 on the
    // fifth. Only then is the shown text emptied.
    OrvelFaceTestAccess::tick (face, 5);
    EXPECT_FLOAT_EQ (helperAlpha(), 0.0f);
    EXPECT_TRUE (shownHelperText().isEmpty());

    // Leaving the face clears the text too.
    textAt (faderCap);
    face.mouseExit (faceMouseEvent (face, faderCap));
    EXPECT_TRUE (helperText().isEmpty());
}

TEST_F (HelperTexts, PanelSwitchTurnsHelperModeOffFromTheNextMove)
{
    textAt (faderCap);
    face.mouseDown (faceMouseEvent (face, centreOf (logoArea)));
    // Press and release on the logo make the click that opens the panel.
    face.mouseUp (faceMouseEvent (face, centreOf (logoArea)));
    EXPECT_TRUE (helperText().isEmpty()) << "the logo press clears it";

    auto& panel = OrvelFaceTestAccess::aboutPanel (face);
    auto& helperSwitch = AboutPanelTestAccess::helperModeSwitch (panel);
    // The click below toggles the switch, so it turns the mode off only if it starts on.
    ASSERT_TRUE (helperSwitch.getToggleState());
    helperSwitch.triggerClick();
    // triggerClick posts the click as a message instead of carrying it out at once, so the queue
    // has to run before the state is read.
    runMessages();
    EXPECT_FALSE (helperSwitch.getToggleState());
    EXPECT_FALSE (isHelperModeEnabled());
    EXPECT_TRUE (config.settingsFile().loadFileAsString().contains ("helperMode=\"0\""));

    panel.onClose();
    // The same point gave a text at the start of the test. The face that was already open follows
    // the new setting without being built again.
    EXPECT_TRUE (textAt (faderCap).isEmpty());
}
