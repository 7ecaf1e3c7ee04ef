#include "OrvelProcessor.h"

#include "ParameterIds.h"
#include "SettingsFile.h"
#include "UntrustedXml.h"

#include <cmath>
#include <cstring>

// The saved state: the parameter tree as single-line XML inside the framework's XML block
// ("VC2!", the text length, the text, a zero byte), with the root attribute "uiScale" and a last
// child "AB" holding the active slot ("on") and the inactive slot's plain values.

namespace
{
// Made when the module is loaded and shared by every processor.
const juce::Identifier abStateId { "AB" };
const juce::Identifier uiScaleId { "uiScale" };
const juce::Identifier onId { "on" };
const juce::Identifier idId { "id" };
const juce::Identifier valueId { "value" };
const juce::Identifier parameterEntryType { "PARAM" }; // the framework's entry of one parameter
constexpr juce::uint32 xmlBlockMagic = 0x21324356;
constexpr int xmlBlockHeaderSize = 8;

// The XML document of a block, or null for an unusable block. The text is copied with zero
// padding before decoding: the UTF-8 decoder may look a few bytes past a multi-byte sequence
// cut off at the end, which must not reach past the host's buffer.
std::unique_ptr<juce::XmlElement> parseXmlBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= xmlBlockHeaderSize
        || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;

    const int textBytes = std::min (length, sizeInBytes - xmlBlockHeaderSize);
    juce::HeapBlock<char> text ((size_t) textBytes + 4, true);
    std::memcpy (text.get(), juce::addBytesToPointer (data, xmlBlockHeaderSize), (size_t) textBytes);

    return parseUntrustedXml (juce::String::fromUTF8 (text.get(), textBytes));
}

bool isStateTag (const juce::String& tag)
{
    return tag.equalsIgnoreCase ("orvelState") || tag.equalsIgnoreCase ("TessivaneState");
}

// Gives every parameter's entry a finite plain value. The framework writes a value into an entry
// only when its parameter changes after the load, so an entry without one would be saved without
// one. An entry whose value is missing or not a number takes the parameter's default (a NaN would
// reach the parameter); a parameter without an entry keeps its current value, as the framework's
// replace leaves it.
void giveEveryParameterAValue (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameterTree,
                               const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto* p : parameters)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;

        bool hasEntry = false;
        for (auto child : tree)
        {
            if (child.getProperty (idId).toString() != parameter->paramID)
                continue;

            hasEntry = true;
            if (! child.hasProperty (valueId) || ! std::isfinite ((double) child.getProperty (valueId)))
                child.setProperty (valueId, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        }

        if (! hasEntry)
        {
            juce::ValueTree entry (parameterEntryType);
            entry.setProperty (idId, parameter->paramID, nullptr);
            entry.setProperty (valueId, parameterTree.getRawParameterValue (parameter->paramID)->load(), nullptr);
            tree.appendChild (entry, nullptr);
        }
    }
}
} // namespace

void OrvelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = valueTreeState.copyState();
    state.setProperty (uiScaleId, juce::String (uiScale.load(), 4), nullptr);
    state.removeChild (state.getChildWithName (abStateId), nullptr);

    juce::ValueTree ab (abStateId);
    {
        const juce::ScopedLock sl (settingsHistory->lock);
        const auto& history = *settingsHistory;
        ab.setProperty (onId, history.currentSlot == 1 ? "B" : "A", nullptr);

        const auto& inactive = history.slots[1 - history.currentSlot];
        const auto& parameters = history.parameters;

        if (inactive.initialised && ! parameters.empty() && inactive.savedState.size() == parameters.size())
        {
            for (size_t i = 0; i < parameters.size(); ++i)
            {
                const auto& range = parameters[i]->getNormalisableRange();
                const float plain = range.snapToLegalValue (
                    range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, inactive.savedState[i])));
                ab.setProperty (parameters[i]->paramID, (double) plain, nullptr);
            }
        }
    }
    state.appendChild (ab, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseXmlBlock (data, sizeInBytes);

    if (xml == nullptr || ! isStateTag (xml->getTagName()))
        return;

    // The scale travels with the project only while no editor owns it; it never reaches the tree.
    if (xml->hasAttribute (uiScaleId.toString()))
    {
        if (! editorOwnsScale.load())
            uiScale.exchange (clampUiScale ((float) xml->getDoubleAttribute (uiScaleId.toString())));

        xml->removeAttribute (uiScaleId);
    }

    xml->setTagName (valueTreeState.state.getType().toString());
    auto tree = juce::ValueTree::fromXml (*xml);

    // States written before "os" existed load with oversampling off.
    if (! tree.getChildWithProperty (idId, ParameterIds::os).isValid())
    {
        juce::ValueTree os (parameterEntryType);
        os.setProperty (idId, ParameterIds::os, nullptr);
        os.setProperty (valueId, 0.0, nullptr);
        tree.appendChild (os, nullptr);
    }

    giveEveryParameterAValue (tree, valueTreeState, getParameters());

    // The first "AB" child is the one used; every one is removed, so the live tree never holds one
    // that a later save would write again ahead of the new one.
    const auto ab = tree.getChildWithName (abStateId);
    for (auto child = ab; child.isValid(); child = tree.getChildWithName (abStateId))
        tree.removeChild (child, nullptr);

    valueTreeState.replaceState (tree);

    auto& history = *settingsHistory;
    const juce::ScopedLock sl (history.lock);
    const auto& parameters = history.parameters;
    const auto captured = history.captureValues();
    auto other = captured;
    bool valueRead = false;
    bool slotB = false;

    if (ab.isValid())
    {
        slotB = ab.getProperty (onId).toString() == "B";

        for (size_t i = 0; i < parameters.size(); ++i)
        {
            const auto* stored = ab.getPropertyPointer (parameters[i]->paramID);

            if (stored == nullptr || stored->isVoid())
                continue;

            // A NaN would survive the snap; it counts as no value.
            const auto& range = parameters[i]->getNormalisableRange();
            const float plain = range.snapToLegalValue ((float) (double) *stored);

            if (std::isnan (plain))
                continue;

            other[i] = range.convertTo0to1 (plain);
            valueRead = true;
        }
    }

    history.currentSlot = slotB ? 1 : 0;

    auto& active = history.slots[history.currentSlot];
    active.snapshots = { captured };
    active.index = 0;
    active.savedState = captured;
    active.initialised = true;

    auto& inactive = history.slots[1 - history.currentSlot];
    inactive = HistorySlot();
    if (valueRead)
    {
        inactive.snapshots = { other };
        inactive.savedState = other;
        inactive.initialised = true;
    }

    history.lastRecordedParam = -1;
    history.recordPending.exchange (false);
}
