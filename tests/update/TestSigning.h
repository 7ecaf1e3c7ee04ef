#pragma once

#include "ReleaseSigner.h"

#include <stdexcept>

// The throw-away test key pair's private half; this program's updateSigningKey is its public half.
inline SigningSeed testSigningSeed()
{
    SigningSeed seed;

    if (! parseSigningSeed (ORVEL_TEST_SIGNING_SEED, seed))
        throw std::logic_error ("bad test signing seed");

    return seed;
}
