#include "HostileXml.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <unistd.h>

namespace
{
// The framework takes the window manager's atoms only when they exist as it connects, and a
// virtual display without a window manager has none; a window of the editor's would then name a
// missing atom and end the test. They are made before any test runs, on a connection that stays
// open so the display keeps them.
struct WindowManagerAtoms : ::testing::Environment
{
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr || (connection = XOpenDisplay (nullptr)) == nullptr)
            return;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN" })
            XInternAtom (connection, name, False);
        XSync (connection, False);
    }

    Display* connection = nullptr;
};

[[maybe_unused]] const auto* const windowManagerAtoms = ::testing::AddGlobalTestEnvironment (new WindowManagerAtoms);

// One loaded instance of the built bundle, in a config folder of the test's own.
class Vst3Host : public ::testing::Test
{
protected:
    Vst3Host()
    {
        configFolder.createDirectory();
        setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);

        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, ORVEL_VST3_BUNDLE);
        if (types.size() == 1)
            description = *types[0];
        plugin = load();
    }

    ~Vst3Host() override
    {
        plugin.reset();
        configFolder.deleteRecursively();
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        if (instance != nullptr)
            instance->prepareToPlay (48000.0, 512);
        return instance;
    }

    juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // Runs a mono signal through both channels; returns the left output.
    std::vector<float> run (juce::AudioPluginInstance& instance, const std::vector<float>& input)
    {
        std::vector<float> output;
        juce::MidiBuffer midi;
        for (size_t offset = 0; offset + 512 <= input.size(); offset += 512)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + offset, 512);
            instance.processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        return output;
    }

    static std::vector<float> sine (double hz, size_t length)
    {
        std::vector<float> signal (length);
        for (size_t i = 0; i < length; ++i)
            signal[i] = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / 48000.0);
        return signal;
    }

    static double levelDb (const std::vector<float>& signal, size_t from)
    {
        double sum = 0.0;
        for (size_t i = from; i < signal.size(); ++i)
            sum += (double) signal[i] * (double) signal[i];
        return 10.0 * std::log10 (sum / (double) (signal.size() - from) + 1e-30);
    }

    // The processor's own block inside the host's state: "VST3PluginState" > "IComponent" (base64).
    static std::unique_ptr<juce::XmlElement> orvelStateOf (const juce::MemoryBlock& hostState)
    {
        auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
            return nullptr;
        juce::MemoryBlock component;
        component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    // A host state whose component part is the given processor state.
    static juce::MemoryBlock hostStateWith (const juce::XmlElement& orvelState)
    {
        juce::MemoryBlock component;
        juce::AudioProcessor::copyXmlToBinary (orvelState, component);
        return hostStateWithComponent (component);
    }

    // A host state whose component part is the processor's block around any text: "VC2!", the
    // text's length, the text and a zero byte.
    static juce::MemoryBlock hostStateWithText (const std::string& text)
    {
        juce::MemoryOutputStream component;
        component.write ("VC2!", 4);
        component.writeInt ((int) text.size());
        component.write (text.data(), text.size());
        component.writeByte (0);
        return hostStateWithComponent (component.getMemoryBlock());
    }

    static juce::MemoryBlock hostStateWithComponent (const juce::MemoryBlock& component)
    {
        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (head, state);
        return state;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::File configFolder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("orvel-host-" + juce::String (getpid()), "") };
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (Vst3Host, FindsTheBundleWithItsIdentity)
{
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (description.name, "orvel");
    EXPECT_EQ (description.manufacturerName, "orvel audio");
    EXPECT_EQ (description.version, "1.2.0");
    EXPECT_EQ (description.category, "Fx|Dynamics");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_EQ (plugin->getName(), "orvel");
}

// The VST3 client publishes a program list for the one program; validators and hosts want it named.
TEST_F (Vst3Host, NamesItsOneProgram)
{
    ASSERT_NE (plugin, nullptr);
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)),
               Steinberg::kResultOk);

    Steinberg::Vst::ProgramListInfo list {};
    Steinberg::Vst::String128 name {};
    EXPECT_EQ (units->getProgramListCount(), 1);
    EXPECT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultTrue);
    EXPECT_EQ (list.programCount, 1);
    EXPECT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultTrue);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
    units->release();
}

TEST_F (Vst3Host, ShowsElevenParametersWithTheirDefaultTexts)
{
    ASSERT_NE (plugin, nullptr);
    const std::pair<const char*, const char*> expected[] = {
        { "Reduction", "0.00" },   { "Frequency", "5.40 kHz" }, { "Dry/Wet", "10.00" }, { "Band Split", "Off" },
        { "Listen", "off" },       { "Listen Type", "invert" }, { "Response", "V" },    { "Speed", "0" },
        { "Lookahead", "Off" },    { "Oversampling", "Off" },   { "Bypass", "Off" },
    };

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 11);
    for (int i = 0; i < 11; ++i)
    {
        const auto& p = *parameters.getUnchecked (i);
        EXPECT_EQ (p.getName (100), expected[i].first);
        EXPECT_EQ (p.getCurrentValueAsText(), expected[i].second) << expected[i].first;
        EXPECT_EQ (p.isAutomatable(), i != 9) << expected[i].first;
    }

    // The processor's "bypass" is the host's bypass switch.
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter(), parameters[10]);
}

TEST_F (Vst3Host, ReportsTheLatencyAndItsChange)
{
    ASSERT_NE (plugin, nullptr);

    // The plug-in reports from its own message thread; the host hears of it on its own.
    auto latencyAfterPumping = [this] (int expected)
    {
        const auto until = juce::Time::getMillisecondCounter() + 5000;
        while (plugin->getLatencySamples() != expected && juce::Time::getMillisecondCounter() < until)
        {
            run (*plugin, std::vector<float> (512, 0.0f));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return plugin->getLatencySamples();
    };

    EXPECT_EQ (latencyAfterPumping (35), 35);
    parameter (*plugin, "Lookahead")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (latencyAfterPumping (179), 179);
}

TEST_F (Vst3Host, PassesTheVoiceAndReducesSibilants)
{
    ASSERT_NE (plugin, nullptr);
    const double inputDb = 20.0 * std::log10 (0.3 / std::sqrt (2.0));
    parameter (*plugin, "Reduction")->setValueNotifyingHost (0.5f); // 10 dB

    EXPECT_NEAR (levelDb (run (*plugin, sine (200.0, 48000)), 24000), inputDb, 0.5);
    EXPECT_LT (levelDb (run (*plugin, sine (7000.0, 48000)), 24000), inputDb - 3.0);

    // The host's bypass gives the dry signal back.
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    EXPECT_NEAR (levelDb (run (*plugin, sine (7000.0, 48000)), 24000), inputDb, 0.1);
}

// Documents that would overflow the framework parser's stack (and kill the host with it) are
// refused: the state stays as it was and the instance goes on working.
TEST_F (Vst3Host, HostileStatesChangeNothing)
{
    ASSERT_NE (plugin, nullptr);
    parameter (*plugin, "Reduction")->setValueNotifyingHost (0.5f); // 10 dB
    const auto stateText = [this]
    {
        juce::MemoryBlock m;
        plugin->getStateInformation (m);
        const auto state = orvelStateOf (m);
        return state != nullptr ? state->toString() : juce::String();
    };
    const auto before = stateText();
    ASSERT_TRUE (before.contains ("orvelState"));

    for (const auto& [name, text] : hostileXml::all ("orvelState", 300000))
    {
        SCOPED_TRACE (name);
        const auto state = hostStateWithText (text);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (stateText(), before);
    }

    const double inputDb = 20.0 * std::log10 (0.3 / std::sqrt (2.0));
    EXPECT_LT (levelDb (run (*plugin, sine (7000.0, 48000)), 24000), inputDb - 3.0);
}

TEST_F (Vst3Host, StateRoundTripsIntoAFreshInstance)
{
    ASSERT_NE (plugin, nullptr);
    const std::pair<const char*, float> values[] = {
        { "Reduction", 0.617f }, { "Frequency", 0.25f }, { "Dry/Wet", 0.8f },   { "Band Split", 1.0f },
        { "Response", 1.0f },    { "Speed", 0.25f },     { "Lookahead", 1.0f }, { "Oversampling", 1.0f },
    };
    for (const auto& [name, value] : values)
        parameter (*plugin, name)->setValueNotifyingHost (value);

    // Slot B active, with slot A holding other values.
    auto state = orvelStateOf ([&] { juce::MemoryBlock m; plugin->getStateInformation (m); return m; }());
    ASSERT_NE (state, nullptr);
    auto* ab = state->getChildByName ("AB");
    ASSERT_NE (ab, nullptr);
    EXPECT_EQ (ab->getStringAttribute ("on"), "A");
    ab->setAttribute ("on", "B");
    ab->setAttribute ("reduction", 4.5);
    ab->setAttribute ("response", 2.0);
    plugin->setStateInformation (hostStateWith (*state).getData(), (int) hostStateWith (*state).getSize());

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    plugin.reset();

    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());

    for (const auto& [name, value] : values)
        EXPECT_NEAR (parameter (*fresh, name)->getValue(), value, 1e-4f) << name;

    juce::MemoryBlock again;
    fresh->getStateInformation (again);
    const auto restored = orvelStateOf (again);
    ASSERT_NE (restored, nullptr);
    const auto* restoredAb = restored->getChildByName ("AB");
    ASSERT_NE (restoredAb, nullptr);
    EXPECT_EQ (restoredAb->getStringAttribute ("on"), "B");
    EXPECT_DOUBLE_EQ (restoredAb->getDoubleAttribute ("reduction"), 4.5);
    EXPECT_DOUBLE_EQ (restoredAb->getDoubleAttribute ("response"), 2.0);
    EXPECT_NEAR (restoredAb->getDoubleAttribute ("freq"), 0.25, 1e-6);
    EXPECT_TRUE (restoredAb->hasAttribute ("hq"));
}

// The size the editor opens at for a saved scale on the main display: the scale limited to
// 0.85 of the usable height and 0.92 of the usable width, never below 0.7.
juce::Rectangle<int> firstEditorSize (float scale)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto area = display->userArea;
        if (! area.isEmpty())
            scale = std::min (scale, std::max (0.7f, std::min (0.85f * (float) area.getHeight() / 536.0f,
                                                               0.92f * (float) area.getWidth() / 832.0f)));
    }
    return { juce::roundToInt (832.0f * scale), juce::roundToInt (536.0f * scale) };
}

TEST_F (Vst3Host, EditorOpensAndClosesAtEachScaleWhileAudioAndAutomationRun)
{
    const auto settingsFile = configFolder.getChildFile ("orvel").getChildFile ("Settings.xml");
    for (const auto& [scaleText, scale] :
         { std::pair { "0.7", 0.7f }, std::pair { "1", 1.0f }, std::pair { "2", 2.0f } })
    {
        SCOPED_TRACE (juce::String ("scale ") + scaleText);
        settingsFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile.replaceWithText (
            juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n") + "<orvelSettings uiScale=\""
            + scaleText + "\" helperMode=\"1\"/>\r\n"));
        const auto saved = settingsFile.loadFileAsString();
        auto instance = load();
        ASSERT_NE (instance, nullptr);

        // The audio thread runs blocks and moves the fader, the knobs and the switches, as a
        // host plays automation, while the message thread opens and closes the editor.
        std::atomic<bool> running { true };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            const auto& parameters = instance->getParameters();
            for (int block = 0; running.load(); ++block)
            {
                for (int i = 0; i < 9; ++i)
                    parameters[i]->setValue ((float) ((block * (i + 3)) % 41) / 40.0f);
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < 512; ++n)
                        buffer.setSample (ch, n, 0.3f * (float) std::sin (0.9 * (double) (block * 512 + n)));
                instance->processBlock (buffer, midi);
            }
        });

        std::vector<juce::String> settingsAfterRound;
        for (int round = 0; round < 4; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (0);
            editor->setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
            const auto expected = firstEditorSize (scale);
            EXPECT_EQ (editor->getHeight(), expected.getHeight()) << "round " << round;
            EXPECT_NEAR (editor->getWidth(), expected.getWidth(), 1) << "round " << round;
            editor.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            settingsAfterRound.push_back (settingsFile.loadFileAsString());
        }

        running.store (false);
        audio.join();
        instance.reset();

        // Opening and closing the editor writes nothing. At 0.7 the host's size check widens the
        // smallest window, 582 x 375, to 583 x 375 (its width rounded up from 375 times the aspect
        // ratio), which is recorded once as the scale 0.7002; later opens keep that size.
        const auto storedSettings = juce::XmlDocument::parse (settingsAfterRound.back());
        ASSERT_NE (storedSettings, nullptr);
        const float stored = (float) storedSettings->getDoubleAttribute ("uiScale");
        if (scale > 0.7f)
            EXPECT_EQ (settingsAfterRound.front(), saved);
        else
            EXPECT_NEAR (stored, 0.7f, 1.0f / 832.0f);
        for (const auto& text : settingsAfterRound)
            EXPECT_EQ (text, settingsAfterRound.front());
    }
}
} // namespace
