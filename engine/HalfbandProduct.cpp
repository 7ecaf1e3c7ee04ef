#include "HalfbandProduct.h"

#include "SimdKernels.h"

#include <algorithm>

namespace
{
constexpr int fullZeroRun = HalfbandProduct::outputSpan;         // every gain term an output depends on
constexpr int interpolatorZeroRun = HalfbandProduct::windowSize;  // every gain term one interpolation reads
constexpr int span = HalfbandProduct::maxRun + HalfbandProduct::windowSize;  // entries a run reads
// The interpolation at p + 1/2 reads p - 32 .. p + 33, so it reaches the newest sample i when p
// is this far behind it; the decimator's output for i is centred this far behind.
constexpr int newestProduct = HalfbandProduct::numCoefficients;
constexpr int outputCentre = HalfbandProduct::latency;

inline int wrap (int position) { return position & (HalfbandProduct::ringSize - 1); }

// The interpolator as one 66-tap kernel over the window p - 32 .. p + 33, and the decimator over
// c - 33 .. c + 32: h32, h31, ..., h0, h0, h1, ..., h32 (symmetric, so either direction).
const std::array<double, HalfbandProduct::windowSize> kernel = []
{
    std::array<double, HalfbandProduct::windowSize> k {};
    for (int i = 0; i < HalfbandProduct::numCoefficients; ++i)
    {
        k[(size_t) (HalfbandProduct::numCoefficients - 1 - i)] = HalfbandProduct::coefficients[(size_t) i];
        k[(size_t) (HalfbandProduct::numCoefficients + i)] = HalfbandProduct::coefficients[(size_t) i];
    }
    return k;
}();

// count entries of a ring from position first on, side by side.
void copyOut (const std::array<double, HalfbandProduct::ringSize>& ring, int first, int count, double* to)
{
    const int start = wrap (first);
    const int head = std::min (count, HalfbandProduct::ringSize - start);
    std::copy (ring.begin() + start, ring.begin() + start + head, to);
    std::copy (ring.begin(), ring.begin() + (count - head), to + head);
}
}

const std::array<double, HalfbandProduct::numCoefficients> HalfbandProduct::coefficients {
    0.6358080016130726,     -0.2097827210647484,    0.12332170519151484,
    -0.08542043654051543,   0.06376238806263812,    -0.049546555730484235,
    0.03939616614141841,    -0.0317408661758137,    0.025751753967632234,
    -0.02094984854108782,   0.0170374232836514,     -0.013818468788224923,
    0.011156342949191904,   -0.008951613301080177,  0.007128198080790355,
    -0.005626010524290528,  0.0043954788289072115,  -0.0033952353161113002,
    0.002589428220758276,   -0.001947312626542124,  0.0014416730271051379,
    -0.0010490383390613731, 0.0007486369033435514,  -0.0005228678993129632,
    0.0003562283344992808,  -0.00023600747341721663, 0.00015124273760556387,
    -0.00009326574948404718, 5.476110148005355e-5,  -0.000030317815278402912,
    0.000015391696536683758, -6.999435807669234e-6, 2.7451811146907633e-6,
};

void HalfbandProduct::reset()
{
    gainRing.fill (0.0);
    signalRing.fill (0.0);
    productRing.fill (0.0);
    writeCount = 0;
    zeroRun = fullZeroRun;
    primed = true;
}

void HalfbandProduct::interpolateProducts (int first, int count)
{
    double gains[span], signals[span], g[maxRun + 1], s[maxRun + 1];
    const int from = first - (numCoefficients - 1);
    copyOut (gainRing, from, count + windowSize - 1, gains);
    copyOut (signalRing, from, count + windowSize - 1, signals);
    firRun (kernel.data(), gains, windowSize, count, g);
    firRun (kernel.data(), signals, windowSize, count, s);
    for (int j = 0; j < count; ++j)
        productRing[(size_t) wrap (first + j)] = g[j] * s[j];
}

void HalfbandProduct::pushRun (const double* gains, const double* signals, int count)
{
    const int i = (int) (writeCount & (ringSize - 1));
    const int head = std::min (count, ringSize - i);
    std::copy (gains, gains + head, gainRing.begin() + i);
    std::copy (gains + head, gains + count, gainRing.begin());
    std::copy (signals, signals + head, signalRing.begin() + i);
    std::copy (signals + head, signals + count, signalRing.begin());
    writeCount += (uint32_t) count;

    // Zero terms at the end of the run, after the last one that is not zero (either sign of zero
    // counts as zero).
    int last = count - 1;
    while (last >= 0 && gains[last] == 0.0)
        --last;
    zeroRun = last < 0 ? std::min (zeroRun + count, fullZeroRun) : count - 1 - last;
    primed = false;
}

double HalfbandProduct::process (double gain, double signal)
{
    double out;
    processRun (&gain, &signal, &out, 1);
    return out;
}

void HalfbandProduct::processRun (const double* gains, const double* signals, double* out, int count)
{
    const int i0 = (int) (writeCount & (ringSize - 1));
    const bool wasPrimed = primed;
    const bool silentBefore = zeroRun == fullZeroRun;
    const int runBefore = zeroRun;
    pushRun (gains, signals, count);
    primed = true;

    // Every output of the run reads only zero gain terms (zeroRun >= count: the new ones are
    // all zero): all zero without computing, and so are the half-sample products they read.
    if (silentBefore && zeroRun >= count)
    {
        for (int q = wasPrimed ? i0 - newestProduct : i0 - newestProduct - latency; q < i0 + count - newestProduct; ++q)
            productRing[(size_t) wrap (q)] = 0.0;
        std::fill (out, out + count, 0.0);
        return;
    }

    // After pushes, the latency's worth of half-sample products before the run's own are rebuilt
    // first.
    if (! wasPrimed)
        interpolateProducts (i0 - newestProduct - latency, latency);

    // The run's half-sample products, at i - newestProduct for each new i; when the gain terms
    // each one reads are zero it is zero.
    if (runBefore >= interpolatorZeroRun && zeroRun >= count)
        for (int j = 0; j < count; ++j)
            productRing[(size_t) wrap (i0 + j - newestProduct)] = 0.0;
    else
        interpolateProducts (i0 - newestProduct, count);

    // The decimating halfband filter of the twice-rate product stream at c = i - latency: the
    // whole-sample product at c is its centre tap (weight 1/2), the half-sample products
    // c - 1/2 - k and c + 1/2 + k its odd taps.
    double products[span];
    copyOut (productRing, i0 - outputCentre - numCoefficients, count + windowSize - 1, products);
    firRun (kernel.data(), products, windowSize, count, out);
    for (int j = 0; j < count; ++j)
    {
        const auto c = (size_t) wrap (i0 + j - outputCentre);
        out[j] = 0.5 * (gainRing[c] * signalRing[c] + out[j]);
    }
}
