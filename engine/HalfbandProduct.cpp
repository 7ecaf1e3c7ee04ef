#include "HalfbandProduct.h"

#include "SimdKernels.h"

namespace
{
constexpr int interpolatorZeroRun = 66;  // every gain term one interpolation reads

inline int wrap (int position) { return position & (HalfbandProduct::ringSize - 1); }

// The interpolator as one 66-tap kernel over the window p - 32 .. p + 33 (and the decimator over
// c - 33 .. c + 32): h32, h31, ..., h0, h0, h1, ..., h32.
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

void HalfbandProduct::interpolateProduct (int position, bool always)
{
    const int p = wrap (position);
    if (! always && zeroRun >= interpolatorZeroRun)
    {
        write (productRing, p, 0.0);
        return;
    }

    const auto start = (size_t) wrap (p - (numCoefficients - 1));
    double g, s;
    dotPair (kernel.data(), gainRing.data() + start, signalRing.data() + start, windowSize, g, s);
    write (productRing, p, g * s);
}

double HalfbandProduct::process (double gain, double signal)
{
    const int i = (int) (writeCount & (ringSize - 1));
    store (gain, signal);

    // After pushes, rebuild the 65 half-sample products the decimator needs besides the newest.
    if (! primed)
        for (int q = i - 98; q <= i - 34; ++q)
            interpolateProduct (q, true);
    primed = true;

    interpolateProduct (i - 33, false);

    if (zeroRun == fullZeroRun)
        return 0.0;

    // The whole-sample product at c is the decimator's centre tap (weight 1/2); the half-sample
    // products c - 1/2 - k and c + 1/2 + k are its odd taps.
    const auto c = (size_t) wrap (i - latency);
    const double sum = dot (kernel.data(), productRing.data() + wrap ((int) c - numCoefficients), windowSize);
    return 0.5 * (gainRing[c] * signalRing[c] + sum);
}
