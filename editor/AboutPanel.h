#pragma once

// The info overlay of the editor: a translucent wash over the whole control surface with a
// centred 470 x 320 card that shows the product title, the version tag, a Close button, a
// separator and the helper-mode switch. The face owns it as a hidden child the size of the face
// and shows it when the logo is clicked. It listens to the update checker for its whole life and
// brings the tag up to date on every change, shown or hidden. Message thread only.

#include "PanelLook.h"
#include "UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AboutPanel : public juce::Component,
                   public juce::ChangeListener
{
public:
    class Look;
    class VersionTag;

    // The checker is not owned and must outlive the panel (an editor never outlives its
    // processor); null leaves the tag at the running version. Like every new component the panel
    // starts invisible: add it with addChildComponent.
    explicit AboutPanel (UpdateChecker* checker);

    // Leaves the checker's listeners and detaches the look before the children go.
    ~AboutPanel() override;

    // Asks for an unforced check, brings the tag up to date and shows the panel in front,
    // without taking the keyboard focus.
    void show();

    // Copies the checker's state into the tag and lays the panel out again.
    void refresh();

    // Sets the switch without any notification: neither its click handler nor
    // onHelperModeChanged runs.
    void setHelperModeSwitch (bool on);

    // Pushes the palette into the look, the Close button and the tag, and repaints.
    void applyTheme();

    // A press outside the card closes the panel, unless it continues a multiple click: the second
    // press of the double-click on the logo that opened the panel lands on the wash.
    void mouseDown (const juce::MouseEvent& event) override;
    // Taken here, from the panel and every child: the framework passes an unhandled wheel turn to
    // the parent, and the face below would turn the control under the mouse unseen.
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Set by the owner; called for the Close button and a press outside the card.
    std::function<void()> onClose;
    // Set by the owner; called with the switch's new state when the user flips it.
    std::function<void (bool)> onHelperModeChanged;

    static constexpr int cardWidth = 470;
    static constexpr int cardHeight = 320;

    // The card's place in a panel of the given size (on the 832 x 536 face: 181, 108).
    static juce::Rectangle<int> cardBounds (int panelWidth, int panelHeight);

private:
    friend struct AboutPanelTestAccess;

    juce::Rectangle<int> cardBounds() const { return cardBounds (getWidth(), getHeight()); }

    UpdateChecker* updateChecker;
    std::unique_ptr<Look> look;
    juce::TextButton closeButton { "Close" };
    std::unique_ptr<VersionTag> versionTag;
    juce::ToggleButton helperModeSwitch { "Helper mode" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};

// The panel's look and feel, used by the panel and all its children: the Close button as a full
// pill and the helper-mode switch as a sliding switch with its label and one-line description.
// Everything else is the framework's.
class AboutPanel::Look : public juce::LookAndFeel_V4
{
public:
    Look();

    // The button's colour, at 45 % of its alpha when disabled, else darkened while down, else
    // brightened while the mouse is over it; a pill filling the button.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;

    // The medium interface font of height 13, whatever the button's height.
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    // Track and knob at the right; the button text and the description to their left, each on
    // one line, shortened with an ellipsis when too long.
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    PanelPalette palette;
};

// The pill at the top right of the card: the running version and the update state in one line,
// a status dot, and with a verified newer release an accent fill and an arrow. A click opens the
// release page of an available update or retries a failed check.
class AboutPanel::VersionTag : public juce::Component
{
public:
    // The checker is the panel's, not owned.
    VersionTag (UpdateChecker* checker, const PanelPalette& colours);

    // The one line for the shown state, e.g. "Up to date · v1.2".
    juce::String getStatusText() const;

    // The width the status text needs with its insets, in whole pixels; the height is always 26.
    int getPreferredWidth() const;

    static constexpr int height = 26;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    friend class AboutPanel;
    friend struct AboutPanelTestAccess;

    // The shown state is one in which a click does something: open the release page, retry the
    // check.
    bool reactsToClicks() const;
    // The mouse is over the tag in a state that reacts to a click.
    bool isHovered() const;
    void drawTag (juce::Graphics& g, bool hovered) const;

    UpdateChecker* updateChecker;
    PanelPalette palette;
    UpdateInfo shownInfo;  // the copy the panel's refresh stores

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionTag)
};
