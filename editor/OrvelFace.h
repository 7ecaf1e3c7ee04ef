#pragma once

// The control surface: a fixed 832 x 536 panel drawn entirely from the embedded background and
// sprite atlas, with no framework controls of its own. A 33 ms tick reads the processor's meter
// and parameters into a snapshot and repaints only what changed; paint draws from the members.
// Everything runs on the message thread.

#include "AboutPanel.h"
#include "DerivedImages.h"
#include "ScaledArtwork.h"
#include "SpriteTables.h"
#include "UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

class OrvelProcessor;

// What one tick saw: the parameters as the face draws them and the meter state. Every field is
// zero in a new record.
struct FaceSnapshot
{
    float reduction = 0.0f; // dB, 0..20
    float frequency = 0.0f; // normalised, 0..1
    float dryWet = 0.0f;    // 0..10
    int listenMode = 0;     // 0..2
    int listenType = 0;     // 0..1
    int response = 0;       // 0..2
    int speed = 0;          // 0..4
    bool split = false;
    bool lookahead = false;
    bool bypass = false;
    int litLeds = 0; // gain-reduction LEDs to light, 0..20
    int readout = 0; // gain-reduction readout in tenths of a dB, 0..999
};

// What lies under a point of the face.
enum class ControlKind : int
{
    none = 0,
    reductionFader = 1,
    frequencyKnob = 2,
    dryWetKnob = 3,
    switchSegment = 4, // one position of a switch row, or a lamp switch
    bypassSwitch = 5,
    logo = 6,
    updatePill = 7,
    undoButton = 8,
    redoButton = 9,
    abButton = 10,
    oversamplingButton = 11
};

// The result of the hit test, a plain value.
struct ControlHit
{
    ControlKind kind = ControlKind::none;
    const char* parameterId = nullptr; // one of ParameterIds; null for controls without one
    int index = 0;                     // position in a switch row, or 0 = A, 1 = B
};

// Items of the bottom strip under the mouse (OrvelFace's hoveredStripItem).
namespace StripItem
{
inline constexpr int none = 0;
inline constexpr int undo = 1;
inline constexpr int redo = 2;
inline constexpr int slotA = 3; // B is slotA + 1
inline constexpr int oversampling = 5;
} // namespace StripItem

class OrvelFace : public juce::Component,
                  public juce::Timer,
                  public juce::ChangeListener
{
public:
    // Loads the artwork, builds the hidden info panel, asks for an unforced update check, listens
    // to the update checker and starts the 33 ms tick. The processor outlives the face.
    explicit OrvelFace (OrvelProcessor& processor);

    // Ends a change gesture the mouse left open and clears the processor's frequencyKnobHeld.
    ~OrvelFace() override;

    // The mouse (message thread, face pixels). A press on a fader or knob opens a change gesture
    // that the release ends; every other change is a gesture of its own; Alt-press and
    // double-click reset a fader or knob to its default. Moves set the helper text, the cursor
    // and the hovered strip item.
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The tick: meter, peak hold and readout, helper-text fade and the repaints they call for.
    void timerCallback() override;

    // An update check announced a change: the whole face is repainted.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // The parameters read into a new snapshot, clamped to their ranges; the meter fields are
    // copied from the current snapshot.
    FaceSnapshot readSnapshot() const;

    // What lies under a point in face pixels: the first area that holds it, in the order update
    // pill, undo, redo, A, B, oversampling, logo, bypass, the switch rows, the fader, the knobs.
    ControlHit findControlAt (juce::Point<float> point) const;

    // Sets the parameter to its default within one change gesture, or inside the open drag's
    // gesture when it is the dragged one; nothing for null.
    void resetParameterToDefault (juce::RangedAudioParameter* parameter);

    // The helper text of the control under the mouse; empty while helper mode is off. A new
    // text shows at once (at least at 0.35), an empty one lets the old one fade out.
    void setHelperText (const juce::String& text);

    // The update pill of the bottom strip, right-aligned at x 788; (0, 0, 0, 0) unless a verified
    // update with an https link is known. Reads the update state under the checker's lock.
    juce::Rectangle<float> updatePillBounds() const;

    // The A (slot 0) or B (slot 1) label of the bottom strip.
    static juce::Rectangle<float> abButtonBounds (int slot);

    // Where the helper text is drawn: from x 135 to x 788, or to 24 pixels left of the pill.
    juce::Rectangle<float> helperTextArea() const;

    // The cached copy of a sprite's atlas area, cut out on first use and kept for the face's
    // life. Only while atlasImage is valid. The key is the source corner, so sprites sharing a
    // source (the Lookahead and oversampling lamps) share one entry.
    const juce::Image& getSprite (const Sprite& sprite);

    // Draws a sprite from the atlas at its destination, moved down by yOffset face pixels, at the
    // given opacity; nothing for an empty sprite, a missing atlas or an opacity not above 0.
    void drawSprite (juce::Graphics& g, const Sprite& sprite, float yOffset, float opacity);

    // Draws a threefold image at a sprite's destination (its dstX and dstY only), moved down by
    // yOffset face pixels, through the transform that scales it by one third, with the context's
    // resampling quality; nothing for a null image or an opacity not above 0. The opacity is 1
    // afterwards.
    static void drawSprite (juce::Graphics& g, const juce::Image& image, const Sprite& sprite, float yOffset,
                            float opacity);

    // Lights the first part of a knob's LED arc for a value of 0..1 over its glow ring, which
    // grows with the value and never vanishes.
    void drawLedArc (juce::Graphics& g, const Sprite* sprites, int count, const Sprite& glow, float value);

private:
    friend struct OrvelFaceTestAccess;

    // Decodes the embedded images and derives the bypassed cap, the unlit lamp and the five
    // display-off patches from them; what cannot be decoded stays null.
    void loadArtwork();

    // The sprite cache's key: the source corner.
    static int spriteKey (const Sprite& sprite);

    // Draws a threefold image at a sprite's destination (dstX, dstY moved down by yOffset face
    // pixels): resampled by scaledArtwork, where key names it, or through the transform while a
    // resize is under way.
    void drawArtwork (juce::Graphics& g, const juce::Image& image, int key, const Sprite& placement, float yOffset,
                      float opacity);

    // Undo and redo availability, the A/B slot and the oversampling state as they are now.
    struct StripState
    {
        bool canUndo = false, canRedo = false, oversamplingOn = false, oversamplingAvailable = false;
        int slot = 0;
    };
    StripState readStripState() const;
    // The bottom strip's arrows, labels and lamp in whole face pixels: what the strip repaints.
    static juce::Rectangle<int> bottomStripBounds();

    // Tick steps.
    void updateMeterFields (FaceSnapshot& next);
    void repaintChangedFields (const FaceSnapshot& before, const FaceSnapshot& after);
    void repaintStripIfStale();
    void fadeHelperText();
    void settleArtwork();
    void repaintGrown (juce::Rectangle<int> area);

    // Mouse steps.
    juce::RangedAudioParameter* parameterOf (const ControlHit& hit) const;
    void endOpenGesture();
    void pressContinuous (const juce::MouseEvent& event);
    void pressSwitch();
    void openInfoPanel();
    void openUpdatePage();
    void setHoveredStripItem (int item);
    void setUpdatePillHovered (bool hovered);

    // Paint layers.
    void drawControls (juce::Graphics& g);
    void drawReadouts (juce::Graphics& g);
    void drawDigit (juce::Graphics& g, const Sprite* table, int group, int digit);
    void drawFader (juce::Graphics& g);
    void drawHelperText (juce::Graphics& g);
    void drawUpdatePill (juce::Graphics& g);
    void drawBottomStrip (juce::Graphics& g);
    void drawHistoryArrow (juce::Graphics& g, float x, bool mirrored, float alpha);
    void drawSlotLabel (juce::Graphics& g, int slot, const juce::String& text);

    OrvelProcessor& processor;
    UpdateChecker* updateChecker = nullptr; // the processor's; valid as long as the processor
    std::unique_ptr<AboutPanel> aboutPanel; // hidden child as large as the face until shown
    juce::Image backgroundImage;            // 2496 x 1608 RGB; null when decoding failed
    juce::Image atlasImage;                 // 3072 x 1020 ARGB; null when decoding failed
    juce::Image bypassedCapImage;
    juce::Image unlitLampImage;
    std::vector<DisplayOffPatch> displayOffPatches; // in displayOffAreas order
    juce::String helperText;                        // text of the control under the mouse
    juce::String shownHelperText;                   // the text on display while it fades
    float helperAlpha = 0.0f;                       // fade level, 0..1
    bool updatePillHovered = false;
    int hoveredStripItem = 0; // 0 none, 1 undo, 2 redo, 3 A, 4 B, 5 oversampling
    // The bottom strip as the last paint drew it; the tick repaints the strip until they match.
    bool shownCanUndo = false;
    bool shownCanRedo = false;
    bool shownOversamplingOn = false;
    bool shownOversamplingAvailable = false;
    int shownSlot = 0; // 0 = A, 1 = B
    std::unordered_map<int, juce::Image> spriteCache;
    FaceSnapshot snapshot;
    float smoothedGainDb = 0.0f;  // smoothed lowest gain of the signal path, dB, at most 0
    float heldReductionDb = 0.0f; // peak hold behind the gain-reduction readout, dB
    int holdTicks = 0;            // ticks left before heldReductionDb starts to fall
    int readoutTicks = 0;         // counts ticks up to the next readout update
    ControlHit activeHit;         // the hit of the last mouse press
    juce::RangedAudioParameter* draggedParameter = nullptr; // its change gesture is open
    float lastDragY = 0.0f;                                 // face pixels
    float dragValue = 0.0f;                                 // unsnapped value being dragged

    // The artwork resampled for the scale the face is shown at; paint draws from it, the tick
    // settles it after a resize.
    ScaledArtwork scaledArtwork;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelFace)
};

// True for a newer release whose signed link starts with "https://" in any letter case: the only
// update the face offers to open.
bool offersVerifiedUpdate (const UpdateInfo& info);

// The update pill's text: "Update available · " and the version as shown (v1.3).
juce::String updatePillText (const juce::String& latestVersion);

// A helper text: the title, a line feed and the description, or the title alone without a
// description (either may be null, which counts as empty). Both are UTF-8.
juce::String makeHelperText (const char* title, const char* description);

// Whether the point lies in the area grown by 3 pixels on every side; never for an empty area.
bool containsWithMargin (juce::Point<float> point, juce::Rectangle<int> area);

// The helper text of what the hit test found at the point: the control's, a readout's where
// there is no control, or empty. The oversampling lamp explains itself by its availability.
juce::String helperTextFor (const ControlHit& hit, juce::Point<float> point, bool oversamplingAvailable);
