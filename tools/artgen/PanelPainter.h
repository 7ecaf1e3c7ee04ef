#pragma once

// The look of the control surface: the panel with every control at rest, and the lit look of
// each sprite, all drawn in face pixels on a Canvas. Where each control sits comes from
// editor/FaceLayout.h and editor/SpriteTables.h.

#include "Canvas.h"
#include "SpriteTables.h"

#include <array>

class PanelPainter
{
public:
    PanelPainter (juce::Typeface::Ptr medium, juce::Typeface::Ptr regular);

    // The whole face at rest: unlit controls, dark displays with their printed lit marks, legends.
    void paintBackground (Canvas& c) const;

    // The four readouts and their digit tables.
    enum class Readout { reduction, frequency, meter, dryWet };
    void paintDigit (Canvas& c, Readout readout, int group, int digit) const;
    void paintDecimalPoint (Canvas& c) const;

    void paintFrequencyDot (Canvas& c, juce::Point<float> centre) const;
    void paintDryWetDot (Canvas& c, juce::Point<float> centre) const;
    void paintFrequencyGlow (Canvas& c) const;
    void paintDryWetGlow (Canvas& c) const;
    void paintMeterLed (Canvas& c, int index) const;

    // A lit position of a switch row; the rows and their labels as on the panel.
    enum class Row { listenMode, listenType, response, speed };
    void paintLitKey (Canvas& c, Row row, int position) const;

    void paintLitLamp (Canvas& c, juce::Point<float> centre) const;
    void paintFaderShadow (Canvas& c) const;
    void paintFaderCap (Canvas& c) const;
    void paintBypassKnob (Canvas& c, bool on) const;

    // Middle of a sprite's destination, in face pixels.
    static juce::Point<float> spriteCentre (const Sprite& sprite);

    // Lamp centres in face pixels (the unlit lamp is cut from the background around the
    // Lookahead one).
    static juce::Point<float> splitLampCentre();
    static juce::Point<float> lookaheadLampCentre();

private:
    juce::Font font (bool medium, float capHeight) const;

    void paintPanel (Canvas& c) const;
    void paintLogo (Canvas& c) const;
    void paintBypassSwitch (Canvas& c) const;
    void paintMeterAndFader (Canvas& c) const;
    void paintKnob (Canvas& c, juce::Point<float> centre, float ringRadius, float bodyRadius,
                    const Sprite* dots, int dotCount, float dotRadius) const;
    void paintReadoutWindow (Canvas& c, juce::Rectangle<float> area) const;
    void paintGhostDigits (Canvas& c, Readout readout) const;
    void paintPrintedMarks (Canvas& c) const;
    void paintRows (Canvas& c) const;
    void paintKey (Canvas& c, juce::Rectangle<float> key, const juce::String& label, float capHeight, bool lit) const;
    // The label font of a lamp button: keyLabelCap, narrowed and then shrunk to fit its room.
    juce::Font lampLabelFont (juce::Rectangle<float> button, juce::Point<float> lamp, const juce::String& label) const;
    static float lampLabelLeft (juce::Point<float> lamp);
    void paintLampButton (Canvas& c, juce::Rectangle<float> button, juce::Point<float> lamp,
                          const juce::String& label, const juce::Font& labelFont) const;
    void paintUnlitLamp (Canvas& c, juce::Point<float> centre) const;
    void paintBottomStrip (Canvas& c) const;
    juce::Path capBody() const;

    juce::Typeface::Ptr mediumTypeface, regularTypeface;
    float capHeightPerFontHeight = 0.5f;
};
