#pragma once

// What the engine, processBlock and hosted benchmarks share: the signal, the settings under test,
// and the rule that every repetition measures a fresh instance from its first block on.
//
// Every benchmark runs a fixed number of passes over the signal per repetition, and each
// repetition builds its own instance (engine, processor or hosted plug-in) at a fresh place in
// memory: the earlier ones stay allocated until the program ends, as other plug-ins would in a
// host. The aggregates are taken across those instances: median, min, max and spread
// (max / min - 1) of the time, of ns_per_sample_channel (the whole run) and of
// quiet_ns_per_sample_channel (per block of the signal the fastest of the passes, so a busy
// machine's interruptions, which each pass meets at other blocks, drop out and what remains is
// the instance's own speed). Run pinned to one core (taskset -c N) and compare figures of one
// run; ORVEL_BENCH_INSTANCES sets the number of instances (20), for a run under callgrind.
#include "EngineTestSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace bench
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr double signalSeconds = 2.0;
constexpr int passes = 4;
constexpr int blocksInSignal = (int) (signalSeconds * rate) / blockSize;

// The settings of one benchmark, on top of the plug-in's defaults at Reduction 10.
struct Setup
{
    bool split = false, lookahead = false, oversampling = false;
    bool gliding = false;  // Reduction moves every block, as under automation
};

// Two channels of a sibilant voice, each signalSeconds long.
inline const enginetest::Channels& voice()
{
    static const enginetest::Channels channels { enginetest::sibilantVoice (rate, signalSeconds, 1),
                                                 enginetest::sibilantVoice (rate, signalSeconds, 2) };
    return channels;
}

// Block `block` of the signal as single-precision samples, as a host hands them over.
inline void copyBlockAsFloats (int block, float* const* channels)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const double* from = voice()[(size_t) ch].data() + (size_t) block * blockSize;
        for (int i = 0; i < blockSize; ++i)
            channels[ch][i] = (float) from[i];
    }
}

inline int instances()
{
    const char* text = std::getenv ("ORVEL_BENCH_INSTANCES");
    const int n = text != nullptr ? std::atoi (text) : 0;
    return n > 0 ? n : 20;
}

// Per block of the signal, the fastest of the passes over it.
class QuietTime
{
public:
    template <typename Process>
    void time (int block, Process&& process)
    {
        const auto start = std::chrono::steady_clock::now();
        process();
        const std::chrono::duration<double, std::nano> ns = std::chrono::steady_clock::now() - start;
        fastest[(size_t) block] = std::min (fastest[(size_t) block], ns.count());
    }

    // With ns_per_sample_channel.
    void setCounters (benchmark::State& state) const
    {
        double sum = 0.0;
        for (const double ns : fastest)
            sum += ns;
        state.counters["quiet_ns_per_sample_channel"] = sum / ((double) blocksInSignal * blockSize * numChannels);
        state.counters["ns_per_sample_channel"] = benchmark::Counter (
            (double) state.iterations() * blockSize * numChannels * 1e-9,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

private:
    std::vector<double> fastest = std::vector<double> ((size_t) blocksInSignal, std::numeric_limits<double>::infinity());
};

// Keeps every instance a benchmark builds alive until release() (call it before the program ends).
template <typename Instance>
class Instances
{
public:
    Instance& keep (std::unique_ptr<Instance> instance)
    {
        kept.push_back (std::move (instance));
        return *kept.back();
    }

    void release() { kept.clear(); }

private:
    std::vector<std::unique_ptr<Instance>> kept;
};

// One repetition per fresh instance, and the spread across them.
inline void acrossFreshInstances (benchmark::internal::Benchmark* b)
{
    b->Iterations (passes * blocksInSignal)
        ->Repetitions (instances())
        ->ReportAggregatesOnly (true)
        ->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); })
        ->ComputeStatistics ("max", [] (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); })
        ->ComputeStatistics ("spread", [] (const std::vector<double>& v)
                             {
                                 const auto [lo, hi] = std::minmax_element (v.begin(), v.end());
                                 return *lo > 0.0 ? *hi / *lo - 1.0 : 0.0;
                             }, benchmark::StatisticUnit::kPercentage)
        ->Unit (benchmark::kMicrosecond);
}
} // namespace bench
