#pragma once

// One second-order section in transposed direct form II; coefficients normalised so that a0 = 1.
// The identity section passes its input unchanged.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    // z1 takes b1 x + z2 before the feedback term, so one step waits on y for only a multiply
    // and a subtraction.
    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = (b1 * x + z2) - a1 * y;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // The five coefficients of `other`; the state runs on.
    void copyCoefficients (const Biquad& other) noexcept
    {
        b0 = other.b0; b1 = other.b1; b2 = other.b2; a1 = other.a1; a2 = other.a2;
    }
};
