/*
 * Loads the embedded interface typefaces once and hands out fonts of the requested height from
 * them.
 */
#include "UiFont.h"

#include "BinaryData.h"

namespace
{
struct InterfaceTypefaces
{
    // Declared medium first: made in this order and released in the reverse one.
    juce::Typeface::Ptr medium = juce::Typeface::createSystemTypefaceFor (
        BinaryData::PoppinsMedium_ttf, static_cast<size_t> (BinaryData::PoppinsMedium_ttfSize));
    juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor (
        BinaryData::PoppinsRegular_ttf, static_cast<size_t> (BinaryData::PoppinsRegular_ttfSize));
};
} // namespace

juce::Font getUiFont (float height, bool bold)
{
    static const InterfaceTypefaces typefaces;

    const auto typeface = bold ? typefaces.medium : typefaces.regular;
    // Each weight is tested on its own, so one can fall back to the default font while the other
    // still works.
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);
    return juce::Font (height);
}
