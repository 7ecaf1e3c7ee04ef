#include "OrvelEditor.h"

#include "FaceLayout.h"
#include "OrvelProcessor.h"
#include "SettingsFile.h"

#include <cmath>

namespace
{
constexpr int faceW = (int) faceWidth;
constexpr int faceH = (int) faceHeight;
constexpr int minimumWidth = (int) (faceWidth * minUiScale + 0.5f); // rounded
constexpr int minimumHeight = (int) (faceHeight * minUiScale + 0.5f);
constexpr int maximumWidth = (int) (faceWidth * maxUiScale);
constexpr int maximumHeight = (int) (faceHeight * maxUiScale);
constexpr double fixedAspectRatio = (double) faceWidth / (double) faceHeight;
constexpr float firstSizeShareOfHeight = 0.85f;
constexpr float firstSizeShareOfWidth = 0.92f;
constexpr float stretchTolerance = 0.01f; // of the larger axis scale
constexpr int scaleSaveDelayMs = 800;
const juce::Colour editorBackground { 0xff09070a };

// The largest first scale the screen under the mouse (or the main one) leaves room for;
// unlimited without a display or with an empty user area.
float screenLimitedScale (float scale)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForPoint (juce::Desktop::getMousePosition());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr || display->userArea.isEmpty())
        return scale;

    const float w = (float) display->userArea.getWidth(), h = (float) display->userArea.getHeight();
    const float limit = std::max (minUiScale, std::min (firstSizeShareOfHeight * h / faceHeight,
                                                                firstSizeShareOfWidth * w / faceWidth));
    return std::min (scale, limit);
}
} // namespace

OrvelEditor::OrvelEditor (OrvelProcessor& owner)
    : AudioProcessorEditor (owner),
      orvelProcessor (owner),
      cornerLook (std::make_unique<CornerLook>()),
      face (owner)
{
    float scale = clampUiScale (orvelProcessor.uiScale.load());
    orvelProcessor.editorOwnsScale.store (true);

    setLookAndFeel (cornerLook.get());
    setOpaque (true);
    addAndMakeVisible (face);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (fixedAspectRatio);

    // The screen only lowers the size the editor opens at; the stored scale stays as it is.
    scale = screenLimitedScale (scale);
    setSize (juce::roundToInt ((float) faceW * scale), juce::roundToInt ((float) faceH * scale));
    constructed = true;
}

OrvelEditor::~OrvelEditor()
{
    if (isTimerRunning())
        timerCallback();

    orvelProcessor.editorOwnsScale.store (false);
    setLookAndFeel (nullptr);
}

void OrvelEditor::paint (juce::Graphics& g)
{
    // The face is opaque, but the framework paints a transformed child over its parent instead of
    // leaving it out: only the whole pixels outside the face are filled, the margins of a
    // letterboxed face.
    const auto covered = face.getLocalBounds().toFloat().transformedBy (face.getTransform());
    g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (covered.getX()),
                                                                   (int) std::ceil (covered.getY()),
                                                                   (int) std::floor (covered.getRight()),
                                                                   (int) std::floor (covered.getBottom())));
    g.fillAll (editorBackground);
}

void OrvelEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    const float sx = (float) w / faceWidth, sy = (float) h / faceHeight;
    float scale = std::sqrt (sx * sy);
    auto transform = juce::AffineTransform::scale (sx, sy);

    // Within the tolerance the face is stretched to fill the editor; outside it, letterboxed.
    if (std::abs (sx - sy) > stretchTolerance * std::max (sx, sy))
    {
        scale = std::min (sx, sy);
        transform = juce::AffineTransform::scale (scale).translated (((float) w - faceWidth * scale) * 0.5f,
                                                                     ((float) h - faceHeight * scale) * 0.5f);
    }

    face.setBounds (0, 0, faceW, faceH);
    face.setTransform (transform);

    if (constructed)
    {
        orvelProcessor.uiScale.exchange (clampUiScale (scale));
        startTimer (scaleSaveDelayMs);
    }
}

void OrvelEditor::timerCallback()
{
    stopTimer();
    storeUiScale (orvelProcessor.uiScale.load());
}

void OrvelEditor::CornerLook::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver,
                                                 bool isMouseDragging)
{
    const float alpha = isMouseDragging ? 0.8f : (isMouseOver ? 0.6f : 0.32f);
    g.setColour (juce::Colours::white.withAlpha (alpha));

    // Three parallel diagonals that end 3 pixels inside the bottom and right edges.
    const float right = (float) w - 3.0f, bottom = (float) h - 3.0f;
    for (const float k : { 6.0f, 10.0f, 14.0f })
        g.drawLine ((float) w - k, bottom, right, (float) h - k, 1.2f);
}
