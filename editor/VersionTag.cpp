/*
 * Draws the About panel's version tag, a pill whose text, colours and marks follow from
 * shownInfo.status, and handles clicks on it. The same status sets the insets that both the
 * preferred width and the drawing rely on, so text, dot and arrow line up. Clicks matter in two
 * states: an available update opens its release link, and a failed check asks the checker to try
 * again. Hover highlighting is limited to those two states.
 */
#include "AboutPanel.h"
#include "BuildConstants.h"
#include "ReleaseLink.h"
#include "UiFont.h"
#include "VersionText.h"

#include <cmath>

namespace
{
constexpr float textHeight = 11.5f;
constexpr int plainInset = 13;     // text inset on a side with no dot or arrow
constexpr int markInset = 25;      // text inset beside the dot (x 12 to 18) or the arrow
constexpr float dotLeft = 12.0f;
constexpr float dotSize = 6.0f;
constexpr float hoverBrightening = 0.08f;
constexpr juce::uint8 greyedDotAlpha = 0x73;

bool hasStatusDot (UpdateStatus status)
{
    return status == UpdateStatus::checking || status == UpdateStatus::upToDate || status == UpdateStatus::checkFailed;
}

// Both insets feed getPreferredWidth, but drawTag reads just the left one, so a new mark on either
// side needs its room reserved here.
int leftInset (UpdateStatus status) { return hasStatusDot (status) ? markInset : plainInset; }
int rightInset (UpdateStatus status) { return status == UpdateStatus::updateAvailable ? markInset : plainInset; }

juce::Font tagFont() { return getUiFont (textHeight, true); }

// Points up and to the right, its tip 13 pixels from the tag's right edge, centred on the tag.
void drawUpdateArrow (juce::Graphics& g, float w, float h)
{
    // The arrow is 6.5 pixels square: its tip lies at w - 19.5 + 6.5 = w - 13, and for h = 24 it
    // runs from y 8.75 to 15.25, centred on 12.
    const float ax = w - 19.5f;
    const float ay = juce::jmax (0.0f, h - 1.0f) / 2.0f - 2.75f;

    juce::Path arrow;
    arrow.startNewSubPath (ax, ay + 6.5f);
    arrow.lineTo (ax + 6.5f, ay);
    arrow.startNewSubPath (ax + 1.95f, ay);
    arrow.lineTo (ax + 6.5f, ay);
    arrow.lineTo (ax + 6.5f, ay + 4.55f);

    g.strokePath (arrow, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

// The checker may be null: mouseUp tests it before asking for another check.
AboutPanel::VersionTag::VersionTag (UpdateChecker* checker, const PanelPalette& colours)
    : updateChecker (checker), palette (colours)
{
    setName ("version");
    // Hover is read while painting, so the tag must repaint as the mouse enters and leaves.
    setRepaintsOnMouseActivity (true);
}

juce::String AboutPanel::VersionTag::getStatusText() const
{
    const auto running = formatVersionForDisplay (orvelVersion);
    // Wrapped as UTF-8 because a juce::String built from a plain char pointer expects ASCII.
    const juce::String separator (juce::CharPointer_UTF8 (" \xc2\xb7 "));

    switch (shownInfo.status)
    {
        case UpdateStatus::checking:
            return juce::String (juce::CharPointer_UTF8 ("Checking for updates\xe2\x80\xa6"));
        case UpdateStatus::upToDate:
            return "Up to date" + separator + running;
        case UpdateStatus::updateAvailable:
            return "Update available" + separator + formatVersionForDisplay (shownInfo.latest);
        case UpdateStatus::checkFailed:
            return "Couldn't check for updates" + separator + running;
        case UpdateStatus::notChecked:
            break;
    }

    return running;
}

int AboutPanel::VersionTag::getPreferredWidth() const
{
    const auto status = shownInfo.status;
    // Rounds up so that the text does not lose a fraction of a pixel: 100.2 of text with insets 25
    // and 13 gives 139.
    return (int) std::ceil (tagFont().getStringWidthFloat (getStatusText())
                            + (float) (leftInset (status) + rightInset (status)));
}

void AboutPanel::VersionTag::mouseUp (const juce::MouseEvent& event)
{
    const auto release = event.getPosition();

    // A drag, or a release outside the tag, cancels the click.
    if (event.mouseWasDraggedSinceMouseDown() || ! getLocalBounds().contains (release))
        return;

    if (shownInfo.status == UpdateStatus::updateAvailable)
        openReleaseLink (shownInfo.url); // only an https link opens
    else if (shownInfo.status == UpdateStatus::checkFailed && updateChecker != nullptr)
        updateChecker->requestCheck (true);
}

void AboutPanel::VersionTag::paint (juce::Graphics& g)
{
    drawTag (g, isHovered());
}

bool AboutPanel::VersionTag::reactsToClicks() const
{
    return shownInfo.status == UpdateStatus::updateAvailable || shownInfo.status == UpdateStatus::checkFailed;
}

bool AboutPanel::VersionTag::isHovered() const
{
    return isMouseOver (false) && reactsToClicks();
}

void AboutPanel::VersionTag::drawTag (juce::Graphics& g, bool hovered) const
{
    const auto status = shownInfo.status;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto pill = panelPillArea (getWidth(), getHeight());
    const float corner = pill.getHeight() / 2.0f;
    const float middle = juce::jmax (0.0f, h - 1.0f) / 2.0f;
    // The flag comes from the caller, so it is tested again here to keep states that ignore clicks
    // from lighting up.
    hovered = hovered && reactsToClicks();

    juce::Colour textColour;

    if (status == UpdateStatus::updateAvailable)
    {
        g.setColour (hovered ? palette.accent.brighter (hoverBrightening) : palette.accent);
        g.fillRoundedRectangle (pill, corner);
        textColour = palette.accentText;
    }
    else
    {
        g.setColour (palette.tagFill);
        g.fillRoundedRectangle (pill, corner);
        g.setColour (hovered ? palette.accent : palette.outline);
        g.drawRoundedRectangle (pill, corner, 1.0f);
        textColour = palette.secondaryText;
    }

    // This colour matters just to the dot; it is replaced before the text is drawn.
    if (status == UpdateStatus::upToDate)
        g.setColour (palette.positive);
    else
        g.setColour (palette.secondaryText.withAlpha (greyedDotAlpha));

    if (hasStatusDot (status))
        g.fillEllipse (dotLeft, middle - 2.5f, dotSize, dotSize); // centred on h / 2

    const int left = leftInset (status);
    g.setColour (textColour);
    g.setFont (tagFont());
    // The text box runs to the right edge without subtracting rightInset, so the arrow's room
    // depends on the tag being at least getPreferredWidth wide.
    g.drawText (getStatusText(), juce::Rectangle<float> ((float) left, 0.0f, w - (float) left, h),
                juce::Justification::centredLeft, false);

    if (status == UpdateStatus::updateAvailable)
    {
        g.setColour (palette.accentText);
        drawUpdateArrow (g, w, h);
    }
}
