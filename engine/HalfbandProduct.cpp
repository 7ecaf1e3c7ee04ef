#include "HalfbandProduct.h"

#include <algorithm>

namespace
{
constexpr int fullZeroRun = 131;         // every gain term the output depends on
constexpr int interpolatorZeroRun = 66;  // every gain term one interpolation reads

inline int wrap (int position) { return position & (HalfbandProduct::ringSize - 1); }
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
        productRing[(size_t) p] = 0.0;
        return;
    }

    double g = 0.0, s = 0.0;
    for (int k = 0; k < numCoefficients; ++k)
    {
        const auto before = (size_t) wrap (p - k), after = (size_t) wrap (p + 1 + k);
        g += coefficients[(size_t) k] * (gainRing[before] + gainRing[after]);
        s += coefficients[(size_t) k] * (signalRing[before] + signalRing[after]);
    }
    productRing[(size_t) p] = g * s;
}

void HalfbandProduct::push (double gain, double signal)
{
    const auto i = (size_t) (writeCount & (ringSize - 1));
    ++writeCount;
    gainRing[i] = gain;
    signalRing[i] = signal;
    zeroRun = gain == 0.0 ? std::min (zeroRun + 1, fullZeroRun) : 0;
    primed = false;
}

double HalfbandProduct::process (double gain, double signal)
{
    const int i = (int) (writeCount & (ringSize - 1));
    const bool wasPrimed = primed;
    push (gain, signal);

    // After pushes, rebuild the 65 half-sample products the decimator needs besides the newest.
    if (! wasPrimed)
        for (int q = i - 98; q <= i - 34; ++q)
            interpolateProduct (q, true);
    primed = true;

    interpolateProduct (i - 33, false);

    if (zeroRun == fullZeroRun)
        return 0.0;

    const int c = i - latency;
    double sum = 0.0;
    for (int k = 0; k < numCoefficients; ++k)
        sum += coefficients[(size_t) k] * (productRing[(size_t) wrap (c - 1 - k)] + productRing[(size_t) wrap (c + k)]);

    const auto centre = (size_t) wrap (c);
    return 0.5 * (gainRing[centre] * signalRing[centre] + sum);
}
