// The running standalone application on a private virtual display, measured from its own CPU
// time (utime + stime of /proc/<pid>/stat, every thread of the process):
//
// - idle: the window with its face shown and nothing happening, over 20 s from 5 s after the
//   window shows; cpu_percent is the share of one core.
// - liveResize/<from>/<to>: 40 sizes of the window 0.1 s apart, as a window manager sets them
//   while the user drags the corner, from <from> to <to> hundredths of the face's size;
//   cpu_ms_per_step is the CPU time per size, cpu_ms_per_step_above_idle the same less what the
//   application uses in 0.1 s when idle (measured for 10 s before the sweep).
//
// Aims: idle within 3 % of a core; a live resize step within 8 ms. The framework's own share
// of both (its window's 100 Hz refresh timer under Xvfb, its handling of a new window size) is
// part of every figure. Run after a Release build of the standalone application:
//
//     build/bench/orvel_standalone_bench

#include "StandaloneSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
using namespace standalone;
using Clock = std::chrono::steady_clock;

constexpr int faceWidth = 832, faceHeight = 536;

// CPU seconds the process has used so far, all its threads together.
double cpuSeconds (pid_t pid)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    std::getline (in, text);
    // The name may hold spaces: the fields after it start past the last ')'.
    std::istringstream fields (text.substr (text.rfind (')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stoll (field);
        if (i == 15)
            stime = std::stoll (field);
    }
    return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
}

double cpuSecondsOver (pid_t pid, std::chrono::milliseconds duration)
{
    const double before = cpuSeconds (pid);
    std::this_thread::sleep_for (duration);
    return cpuSeconds (pid) - before;
}

// The application at rest on its own display: started, shown, and 5 s on.
struct RunningApplication
{
    RunningApplication()
    {
        if (! app.start())
            return;
        started = true;
        std::this_thread::sleep_for (std::chrono::seconds (5));
    }

    StandaloneSession app { ORVEL_STANDALONE };
    bool started = false;
};

void idle (benchmark::State& state)
{
    RunningApplication running;
    if (! running.started)
    {
        state.SkipWithError (running.app.failure().c_str());
        return;
    }

    double cpu = 0.0;
    for (auto _ : state)
        cpu = cpuSecondsOver (running.app.processId(), std::chrono::seconds (20));
    state.counters["cpu_percent"] = cpu / 20.0 * 100.0;
}

void liveResize (benchmark::State& state)
{
    RunningApplication running;
    auto& app = running.app;
    if (! running.started)
    {
        state.SkipWithError (app.failure().c_str());
        return;
    }

    const auto window = app.windowBounds(), content = app.contentBounds();
    const int frameWidth = window.width - content.width, frameHeight = window.height - content.height;
    const double from = (double) state.range (0) / 100.0, to = (double) state.range (1) / 100.0;
    constexpr int steps = 40;
    const auto stepTime = std::chrono::milliseconds (100);
    const double idlePerStep = cpuSecondsOver (app.processId(), std::chrono::seconds (10)) / 100.0;

    double cpu = 0.0;
    for (auto _ : state)
    {
        const double before = cpuSeconds (app.processId());
        for (int i = 0; i < steps; ++i)
        {
            const double scale = from + (to - from) * i / (steps - 1);
            app.driver().resize (app.window(), (int) (faceWidth * scale + 0.5) + frameWidth,
                                 (int) (faceHeight * scale + 0.5) + frameHeight);
            std::this_thread::sleep_for (stepTime);
        }
        cpu = cpuSeconds (app.processId()) - before;
    }

    state.counters["cpu_ms_per_step"] = cpu / steps * 1000.0;
    state.counters["cpu_ms_per_step_above_idle"] = (cpu / steps - idlePerStep) * 1000.0;
    state.counters["final_width"] = app.contentBounds().width;
}
} // namespace

BENCHMARK (idle)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (liveResize)
    ->Args ({ 70, 200 })
    ->Args ({ 70, 85 })
    ->Args ({ 95, 110 })
    ->Args ({ 185, 200 })
    ->Iterations (1)
    ->Unit (benchmark::kSecond);
BENCHMARK_MAIN();
