#include "FilterDesign.h"
#include "OrvelEditor.h"
#include "OrvelProcessor.h"
#include "ParameterIds.h"
#include "RecordingWindow.h"
#include "SettingsFile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

// The control surface at twice its size, drawn by the software renderer as the editor window
// shows it: one 33 ms tick with the meter moving and the repaint of exactly what it marked, one
// tick with nothing changing (it should mark and draw nothing), one full paint of the editor,
// a full paint at each new size of a live resize (through the transform, near 0.7, 1 and 2
// times), the first full paint once a resize has settled (which resamples the artwork for the
// new size), and a mouse moving over the controls in helper mode. "areas" is the number of
// rectangles a tick or a move asked for, "pixels" their window pixels. Aims: a meter tick with
// its repaint within 1 ms, a mouse move with its repaint within 1 ms, a full paint within 16 ms
// (one frame at 60 Hz).
namespace
{
constexpr float scale = 2.0f;

// A session in use: a voice being de-essed with lookahead and oversampling on.
struct Session
{
    Session()
    {
        configFolder.createDirectory();
        setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<OrvelProcessor>();
        set (ParameterIds::reduction, 6.5f);
        set (ParameterIds::hq, 1.0f);
        set (ParameterIds::os, 1.0f);
        editor = std::make_unique<OrvelEditor> (*processor);
        editor->setSize (juce::roundToInt (832.0f * scale), juce::roundToInt (536.0f * scale));
        face = dynamic_cast<OrvelFace*> (editor->getChildComponent (0));
        window = std::make_unique<RecordingWindow> (*editor);
        frame = juce::Image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true,
                             juce::SoftwareImageType());
        paint (editor->getLocalBounds());
    }

    ~Session()
    {
        window.reset();
        editor.reset();
        processor.reset();
        configFolder.deleteRecursively();
    }

    void set (const char* paramId, float plainValue)
    {
        auto& p = *processor->valueTreeState.getParameter (paramId);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    // The tick as the timer runs it; what it asked to repaint, in window pixels.
    juce::RectangleList<int> tick()
    {
        window->repaints.clear();
        face->timerCallback();
        return dirtyAreas();
    }

    // A mouse move to a point of the face (face pixels); what it asked to repaint.
    juce::RectangleList<int> moveTo (juce::Point<float> at)
    {
        window->repaints.clear();
        const auto now = juce::Time::getCurrentTime();
        face->mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), at, {},
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                           juce::MouseInputSource::defaultTiltY, face, face, now, at, now, 0, false });
        return dirtyAreas();
    }

    juce::RectangleList<int> dirtyAreas() const
    {
        juce::RectangleList<int> dirty;
        for (const auto& area : window->repaints)
            dirty.add (area);
        return dirty;
    }

    // What the window's peer does for a repaint: the editor and its children drawn into the
    // window's image, clipped to the dirty areas.
    void paint (const juce::RectangleList<int>& dirty)
    {
        if (dirty.isEmpty())
            return;
        juce::Graphics g (frame);
        g.reduceClipRegion (dirty);
        editor->paintEntireComponent (g, true);
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    juce::File configFolder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("orvel-bench-" + juce::String (getpid()), "") };
    std::unique_ptr<OrvelProcessor> processor;
    std::unique_ptr<OrvelEditor> editor;
    OrvelFace* face = nullptr;
    std::unique_ptr<RecordingWindow> window;
    juce::Image frame;
};

std::int64_t pixelsOf (const juce::RectangleList<int>& dirty)
{
    std::int64_t pixels = 0;
    for (const auto& r : dirty)
        pixels += (std::int64_t) r.getWidth() * r.getHeight();
    return pixels;
}

// Runs one step per iteration (a tick or a mouse move, given the iteration's number) and
// repaints what it marked.
template <typename Step>
void stepAndRepaint (benchmark::State& state, Session& session, Step&& step)
{
    int steps = 0, areas = 0;
    std::int64_t pixels = 0;
    for (auto _ : state)
    {
        const juce::RectangleList<int> dirty = step (steps++);
        session.paint (dirty);
        areas += dirty.getNumRectangles();
        pixels += pixelsOf (dirty);
    }
    state.counters["areas"] = benchmark::Counter ((double) areas, benchmark::Counter::kAvgIterations);
    state.counters["pixels"] = benchmark::Counter ((double) pixels, benchmark::Counter::kAvgIterations);
}

// Ticks and repaints what each tick marked, once per iteration; beforeTick sets the meter.
template <typename BeforeTick>
void tickAndRepaint (benchmark::State& state, Session& session, BeforeTick&& beforeTick)
{
    stepAndRepaint (state, session, [&] (int tick) {
        beforeTick (tick);
        return session.tick();
    });
}

// A voice's gain reduction as the audio path reports it between two ticks, 0 to 12 dB.
float meterReading (int tick)
{
    static const float pattern[] { -3.1f, -7.4f, -11.8f, -5.2f, -0.4f, -9.6f, -2.2f, -12.0f, -6.3f, -1.0f };
    return pattern[tick % 10];
}

void meterTick (benchmark::State& state)
{
    Session session;
    tickAndRepaint (state, session, [&] (int tick) { session.processor->meterMinGainDb.store (meterReading (tick)); });
}

void idleTick (benchmark::State& state)
{
    Session session;
    for (int i = 0; i < 200; ++i) // let the meter and the readout settle
        session.paint (session.tick());
    tickAndRepaint (state, session, [] (int) {});
}

void fullPaint (benchmark::State& state)
{
    Session session;
    session.processor->meterMinGainDb.store (-4.2f);
    session.paint (session.tick());
    for (auto _ : state)
    {
        session.paint (session.editor->getLocalBounds());
        benchmark::DoNotOptimize (session.frame.getPixelData());
    }
}
void resizeTo (Session& session, float s)
{
    session.editor->setSize (juce::roundToInt (832.0f * s), juce::roundToInt (536.0f * s));
}

// A live resize near the argument's scale (in hundredths): each paint at a new size, which the
// face draws through the transform, resampling nothing.
void livePaint (benchmark::State& state)
{
    Session session;
    const float around = (float) state.range (0) / 100.0f;
    int step = 0;
    for (auto _ : state)
    {
        resizeTo (session, around - (step++ % 2 == 0 ? 0.01f : 0.02f));
        session.paint (session.editor->getLocalBounds());
        benchmark::DoNotOptimize (session.frame.getPixelData());
    }
}

// The paint once a resize has settled: the first at the new size that resamples the artwork.
void settledPaint (benchmark::State& state)
{
    Session session;
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        resizeTo (session, step++ % 2 == 0 ? 1.99f : 2.0f);
        session.paint (session.editor->getLocalBounds());
        for (int tick = 0; tick < ScaledArtwork::settleTicks; ++tick)
            session.face->timerCallback();
        state.ResumeTiming();
        session.paint (session.editor->getLocalBounds());
        benchmark::DoNotOptimize (session.frame.getPixelData());
    }
}

// A mouse crossing the face in helper mode: over the fader and its readout (one text), a knob, a
// switch row, the bottom strip and empty space, so most moves change the helper text and some
// the hovered strip item.
void hoverMove (benchmark::State& state)
{
    Session session;
    storeHelperMode (true);
    const juce::Point<float> path[] { { 130.0f, 340.0f }, { 145.0f, 387.0f }, { 424.0f, 300.0f }, { 270.0f, 472.0f },
                                      { 346.0f, 472.0f }, { 32.0f, 524.0f }, { 110.0f, 524.0f }, { 300.0f, 20.0f } };
    stepAndRepaint (state, session, [&] (int move) { return session.moveTo (path[move % 8]); });
}
} // namespace

BENCHMARK (meterTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (idleTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (fullPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (livePaint)->Arg (70)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (settledPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (hoverMove)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
