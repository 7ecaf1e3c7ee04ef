#pragma once

// Where the controls of the 832 x 536 control surface sit, in face pixels. The face's hit test
// finds its controls here and the artwork generator draws them here, so a click always lands on
// what the user sees. Rectangles are (x, y, width, height), half-open on the right and bottom.

#include <array>

struct FaceRect
{
    float x, y, w, h;
};

struct FacePoint
{
    float x, y;
};

inline constexpr float faceWidth = 832.0f;
inline constexpr float faceHeight = 536.0f;

// The knobs do not turn; a knob is hit inside this distance from its centre.
inline constexpr FacePoint frequencyKnobCentre { 424.48f, 247.24f };
inline constexpr float frequencyKnobHitRadius = 96.0f;
inline constexpr FacePoint dryWetKnobCentre { 697.82f, 195.6f };
inline constexpr float dryWetKnobHitRadius = 60.8f;

// Reduction fader: the hit area, the slot the cap runs in (corner radius on both axes) and the
// travel of the cap for 0 to 20 dB (the cap moves up by faderTravel x reduction / 20).
inline constexpr FaceRect faderHitArea { 100.8f, 132.2f, 58.8f, 230.6f };
inline constexpr FaceRect faderSlot { 128.4f, 147.2f, 11.8f, 201.2f };
inline constexpr float faderSlotCornerRadius = 5.9f;
inline constexpr float faderTravel = 190.4f;

// Switch rows, position 0 (the first choice) first, left to right.
inline constexpr std::array<FaceRect, 3> listenModePositions {{
    { 618.2f, 332.0f, 53.0f, 29.0f }, { 672.8f, 332.0f, 49.8f, 29.0f }, { 724.2f, 332.0f, 53.6f, 29.0f } }};
inline constexpr std::array<FaceRect, 2> listenTypePositions {{
    { 617.8f, 373.6f, 79.2f, 29.8f }, { 698.6f, 373.6f, 79.2f, 29.8f } }};
inline constexpr std::array<FaceRect, 3> responsePositions {{
    { 53.4f, 457.6f, 37.6f, 30.4f }, { 92.6f, 457.6f, 36.4f, 30.4f }, { 130.6f, 457.6f, 39.2f, 30.4f } }};
inline constexpr std::array<FaceRect, 5> speedPositions {{
    { 252.0f, 457.4f, 37.4f, 30.4f }, { 291.0f, 457.4f, 36.0f, 30.4f }, { 328.6f, 457.4f, 36.0f, 30.4f },
    { 366.2f, 457.4f, 35.0f, 30.4f }, { 402.8f, 457.4f, 38.4f, 30.4f } }};

// Lamp switches and the bypass switch.
inline constexpr FaceRect splitButton { 519.6f, 457.0f, 116.2f, 29.6f };
inline constexpr FaceRect lookaheadButton { 712.6f, 456.2f, 73.8f, 29.6f };
inline constexpr FaceRect bypassSwitchArea { 720.8f, 52.6f, 55.8f, 21.4f };

// The logo, which opens the info panel.
inline constexpr FaceRect logoArea { 58.6f, 41.0f, 151.2f, 34.6f };

// The bottom strip, which the face draws itself over the dark band of the background: undo,
// redo, A/B, the oversampling lamp and its label, the helper text and the update pill.
inline constexpr float bottomStripTop = 512.0f;
inline constexpr float stripHeight = 24.0f;
inline constexpr FaceRect bottomStripArea { 22.0f, bottomStripTop, 105.0f, stripHeight };
inline constexpr FaceRect undoButtonArea { 22.0f, bottomStripTop, 20.0f, stripHeight };
inline constexpr FaceRect redoButtonArea { 42.0f, bottomStripTop, 20.0f, stripHeight };
inline constexpr FaceRect oversamplingArea { 96.0f, bottomStripTop, 32.0f, stripHeight };

// Undo and redo arrows: 12-pixel glyphs at these origins (redo mirrored), their top at the
// strip's baseline 524 less 5.5.
inline constexpr float undoArrowX = 27.0f;
inline constexpr float redoArrowX = 46.0f;
inline constexpr float historyArrowTop = 518.5f;

// The A and B labels: A starts here, B 11 pixels further than the width of "A"; each is as wide
// as its letter plus 8.
inline constexpr float slotLabelLeft = 66.0f;
inline constexpr float slotLabelGap = 11.0f;
inline constexpr float slotLabelPadding = 8.0f;

inline constexpr FaceRect oversamplingLabelArea { 112.0f, bottomStripTop, 20.0f, stripHeight };

// The helper text runs from here to the update pill's right edge, or to 24 pixels left of the
// pill while it is shown; the pill's last 15 pixels hold its arrow.
inline constexpr float helperTextLeft = 135.0f;
inline constexpr float helperTextPillGap = 24.0f;
inline constexpr float updatePillRight = 788.0f;
inline constexpr float updatePillArrowWidth = 15.0f;
