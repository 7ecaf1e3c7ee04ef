/*
 * Draws a centred card over a backdrop that fills the component, and places on it a version tag, a
 * helper mode switch and a Close button. The panel doesn't hide itself or store the switch: it
 * reports both through onClose and onHelperModeChanged, and the owner acts on them. Update news
 * takes one path, from the checker's change message to refresh(), which copies the info into the
 * tag and lays the panel out again. Colours take another, through applyTheme(), which has to be
 * called again when the palette changes.
 */
#include "AboutPanel.h"
#include "UiFont.h"

namespace
{
constexpr float cardCornerSize = 16.0f;
constexpr int contentInset = 30;     // title, tag, switch and the Close button's right edge
// The line is 1 pixel high, so the switch row in resized() starts at 271; move the two together.
constexpr int separatorTop = 270;    // from the card's top
constexpr int tagTop = 28;

const juce::DropShadow cardShadow { juce::Colours::black.withAlpha ((juce::uint8) 56), 28, { 0, 10 } };
} // namespace

// The checker may be null, which leaves the tag without update info; otherwise it must outlive the
// panel, whose destructor unregisters from it. The tag has to exist before applyTheme() and
// refresh(), since both dereference it.
AboutPanel::AboutPanel (UpdateChecker* checker)
    : updateChecker (checker),
      look (std::make_unique<Look>())
{
    setLookAndFeel (look.get());

    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    versionTag = std::make_unique<VersionTag> (updateChecker, getPanelPalette());
    addAndMakeVisible (*versionTag);

    helperModeSwitch.setClickingTogglesState (true);
    helperModeSwitch.setToggleState (true, juce::dontSendNotification);
    helperModeSwitch.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    helperModeSwitch.setDescription (helperModeDescription);
    // The button has already toggled when onClick runs, so this passes on the new state.
    helperModeSwitch.onClick = [this] {
        if (onHelperModeChanged)
            onHelperModeChanged (helperModeSwitch.getToggleState());
    };
    addAndMakeVisible (helperModeSwitch);

    applyTheme();

    if (updateChecker != nullptr)
        updateChecker->addChangeListener (this);

    refresh();
}

AboutPanel::~AboutPanel()
{
    if (updateChecker != nullptr)
        updateChecker->removeChangeListener (this);

    // Detaches the look before the member that owns it is destroyed.
    setLookAndFeel (nullptr);
}

juce::Rectangle<int> AboutPanel::cardBounds (int panelWidth, int panelHeight)
{
    return { (panelWidth - cardWidth) / 2, (panelHeight - cardHeight) / 2, cardWidth, cardHeight };
}

// Shows what is known now; a result that comes later arrives through changeListenerCallback().
void AboutPanel::show()
{
    if (updateChecker != nullptr)
        updateChecker->requestCheck (false);

    refresh();
    setVisible (true);
    toFront (false);
}

void AboutPanel::refresh()
{
    // The info goes in first, because the cursor, title and width set below are read back from the
    // tag.
    if (updateChecker != nullptr)
        versionTag->shownInfo = updateChecker->getUpdateInfo();

    versionTag->setMouseCursor (versionTag->reactsToClicks() ? juce::MouseCursor::PointingHandCursor
                                                             : juce::MouseCursor::NormalCursor);
    versionTag->setTitle (versionTag->getStatusText());

    versionTag->repaint();
    resized(); // the tag's width follows its new text
    repaint();
}

void AboutPanel::setHelperModeSwitch (bool on)
{
    // Sent without notification, so a change made by the owner doesn't come back to it through
    // onHelperModeChanged.
    helperModeSwitch.setToggleState (on, juce::dontSendNotification);
}

void AboutPanel::applyTheme()
{
    const auto palette = getPanelPalette();
    look->palette = palette;
    versionTag->palette = palette;

    closeButton.setColour (juce::TextButton::buttonColourId, palette.buttonFill);
    closeButton.setColour (juce::TextButton::textColourOffId, palette.buttonText);

    versionTag->repaint();
    repaint();
}

void AboutPanel::mouseDown (const juce::MouseEvent& event)
{
    // A press on the card itself, on no child, does nothing.
    if (event.getNumberOfClicks() > 1 || cardBounds().contains (event.getPosition()))
        return;
    if (onClose)
        onClose();
}

// Left empty to stop the wheel here; the default would pass it on to the parent.
void AboutPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void AboutPanel::paint (juce::Graphics& g)
{
    const auto& palette = look->palette;
    const auto card = cardBounds();

    g.fillAll (palette.backdrop);
    cardShadow.drawForRectangle (g, card);

    g.setColour (palette.card);
    g.fillRoundedRectangle (card.toFloat(), cardCornerSize);
    g.setColour (palette.cardBorder);
    // Moved in by half a pixel so that the 1 pixel stroke, centred on its path, stays inside the
    // card.
    g.drawRoundedRectangle (card.toFloat().reduced (0.5f), cardCornerSize, 1.0f);

    g.setColour (palette.primaryText);
    g.setFont (getUiFont (26.0f, true));
    g.drawText ("orvel", card.getX() + contentInset, card.getY() + 24, cardWidth - 2 * contentInset, 34,
                juce::Justification::centredLeft, false);

    g.setColour (palette.cardBorder);
    g.fillRect (card.getX() + 1, card.getY() + separatorTop, cardWidth - 2, 1);
}

void AboutPanel::resized()
{
    const auto card = cardBounds();
    const int x0 = card.getX(), y0 = card.getY();
    const int contentRight = x0 + cardWidth - contentInset;

    // Placed by fixed numbers, ending 336 + 104 = 440 from the card's left, so it doesn't follow a
    // change of cardWidth or contentInset.
    closeButton.setBounds (x0 + 336, y0 + 200, 104, 38);
    helperModeSwitch.setBounds (x0 + contentInset, y0 + 271, cardWidth - 2 * contentInset, 48);

    const int tagWidth = versionTag->getPreferredWidth();
    // The right edge is fixed, so a longer text makes the tag grow to the left.
    versionTag->setBounds (contentRight - tagWidth, y0 + tagTop, tagWidth, VersionTag::height);
}

void AboutPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}
