/*
 * Sets up the processor around its parameter tree, answers the host's queries and keeps the
 * reported latency in step with "hq" and "os". A change of either reaches parameterChanged, which
 * either updates at once or leaves a flag for the settings history's tick to collect. Both routes
 * end in updateLatency, which prepareToPlay also calls. Its figure comes from
 * latencyForCurrentSettings, the same sum that sets the dry delay in the audio path, so the dry
 * signal and the reported latency agree.
 */
#include "OrvelProcessor.h"

#include "DeEsserConfig.h"
#include "HalfbandProduct.h"
#include "OrvelEditor.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"
#include "SettingsFile.h"

namespace
{
// Nine of the eleven parameters go to the history; "os" and "bypass" are left out. An ID the tree
// does not know is skipped, so the history gets no null pointer.
std::vector<juce::RangedAudioParameter*> trackedParameters (juce::AudioProcessorValueTreeState& tree)
{
    namespace id = ParameterIds;
    std::vector<juce::RangedAudioParameter*> parameters;

    for (const char* paramId : { id::reduction, id::freq, id::wet, id::split, id::listenMode, id::listenType,
                                 id::response, id::speed, id::hq })
        if (auto* parameter = tree.getParameter (paramId))
            parameters.push_back (parameter);

    return parameters;
}

// Whether this is the framework's message thread. Unlike MessageManager::isThisTheMessageThread
// it takes no lock, so the audio thread may ask.
bool onMessageThread()
{
    // Null before the framework has made its manager. The answer is then false, and a latency
    // change waits for the tick.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}
} // namespace

// Members initialise in the header's order, so valueTreeState is complete before bypassParameter
// and raw look up their parameters in it. "bypass" must stay an AudioParameterBool, because the
// audio path dereferences the cast's result.
OrvelProcessor::OrvelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "orvelState", createParameterLayout()),
      uiScale (loadUiScale()),
      updateChecker (UpdateChecker::getSharedInstance()),
      deEsserEngine (std::make_unique<DeEsserEngine> (getDeEsserConfig())),
      bypassParameter (dynamic_cast<juce::AudioParameterBool*> (valueTreeState.getParameter (ParameterIds::bypass))),
      raw (valueTreeState)
{
    valueTreeState.addParameterListener (ParameterIds::hq, this);
    valueTreeState.addParameterListener (ParameterIds::os, this);
    settingsHistory = std::make_unique<SettingsHistory> (trackedParameters (valueTreeState));
    // The history's tick is the one this processor needs: no timer of its own wakes the message
    // thread in every instance.
    settingsHistory->onTick = [this] { reportPendingLatency(); };
}

OrvelProcessor::~OrvelProcessor()
{
    // The history goes first, while every parameter it listens to still exists.
    settingsHistory.reset();
    valueTreeState.removeParameterListener (ParameterIds::hq, this);
    valueTreeState.removeParameterListener (ParameterIds::os, this);
}

const juce::String OrvelProcessor::getName() const { return "orvel"; }

// The delay lines and scratch memory stay allocated until the next prepareToPlay sizes them again.
void OrvelProcessor::releaseResources() {}

bool OrvelProcessor::supportsDoublePrecisionProcessing() const { return true; }

double OrvelProcessor::getTailLengthSeconds() const { return 0.0; }

bool OrvelProcessor::acceptsMidi() const { return false; }

bool OrvelProcessor::producesMidi() const { return false; }

// Lets the host's own bypass control drive this parameter, so processSamples can ramp to the
// delayed dry signal.
juce::AudioProcessorParameter* OrvelProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* OrvelProcessor::createEditor()
{
    return new OrvelEditor (*this);
}

bool OrvelProcessor::hasEditor() const { return true; }

int OrvelProcessor::getNumPrograms() { return 1; }

int OrvelProcessor::getCurrentProgram() { return 0; }

void OrvelProcessor::setCurrentProgram (int) {}

// Hosts and validators list the one program the VST3 client publishes; an unnamed one fails them.
const juce::String OrvelProcessor::getProgramName (int) { return "Default"; }

void OrvelProcessor::changeProgramName (int, const juce::String&) {}

bool OrvelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // Input and output must match because the audio path works in place, channel j to channel j.
    return input == output
           && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

void OrvelProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // The new value is not used: updateLatency reads both switches afresh.
    if (parameterID != ParameterIds::hq && parameterID != ParameterIds::os)
        return;

    if (onMessageThread())
        updateLatency();
    else
        latencyUpdatePending.store (true);
}

void OrvelProcessor::reportPendingLatency()
{
    // The flag is cleared before the update, so a change that arrives meanwhile raises it again
    // for the next tick. Several changes between two ticks cost one update.
    if (latencyUpdatePending.exchange (false))
        updateLatency();
}

// An unknown ID would give a null pointer here, and the audio path loads through these without a
// check, so each ID must exist in the layout.
OrvelProcessor::RawParameterValues::RawParameterValues (juce::AudioProcessorValueTreeState& tree)
    : reduction (tree.getRawParameterValue (ParameterIds::reduction)),
      freq (tree.getRawParameterValue (ParameterIds::freq)),
      wet (tree.getRawParameterValue (ParameterIds::wet)),
      split (tree.getRawParameterValue (ParameterIds::split)),
      listenMode (tree.getRawParameterValue (ParameterIds::listenMode)),
      listenType (tree.getRawParameterValue (ParameterIds::listenType)),
      response (tree.getRawParameterValue (ParameterIds::response)),
      speed (tree.getRawParameterValue (ParameterIds::speed)),
      hq (tree.getRawParameterValue (ParameterIds::hq)),
      os (tree.getRawParameterValue (ParameterIds::os))
{
}

int OrvelProcessor::latencyForCurrentSettings() const
{
    const auto& engine = *deEsserEngine;
    // Integer division gives the distance to the centre tap: 1025 taps would give 512. With 48
    // samples of lookahead and 65 for oversampling, the sum would be 625.
    int latency = engine.getFirLength() / 2;

    if (raw.hq->load() > 0.5f)
        latency += engine.getLookaheadSamples();

    // "os" can be on where the engine has no oversampling; it then adds nothing. The sum thus
    // stays within dryDelayLength - 1.
    if (raw.os->load() > 0.5f && engine.isOversamplingAvailable())
        latency += HalfbandProduct::latency;

    return latency;
}

void OrvelProcessor::updateLatency()
{
    // Setting a new latency makes JUCE notify the host, so an unchanged figure is not sent.
    if (const int latency = latencyForCurrentSettings(); latency != getLatencySamples())
        setLatencySamples (latency);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvelProcessor();
}
