#pragma once

#include <cstdint>

// The parameter snapshot the processor hands to the engine before a block. The member
// initialisers are the engine's start value, in force until the first snapshot after prepare.
struct EngineSettings
{
    double reduction = 0.0;     // "Reduction", dB, 0..20
    double frequency = 0.6566;  // "Frequency", normalised 0..1
    double wet = 10.0;          // "Dry/Wet", 0..10
    bool split = false;         // "Band Split": reduce only the high band
    int32_t listen = 0;         // 0 normal output, 1 the band signal, 2 normal output minus 0.992 x dry
    int32_t response = 1;       // "Response" choice: 0 "X", 1 "V", 2 "D"
    int32_t speed = 2;          // "Speed" choice: "+6", "+3", "0", "-3", "-6"
    bool lookahead = false;     // "Lookahead"
    bool oversampling = false;  // "Oversampling"
};

// Field by field.
inline bool operator== (const EngineSettings& a, const EngineSettings& b)
{
    return a.reduction == b.reduction && a.frequency == b.frequency && a.wet == b.wet
        && a.split == b.split && a.listen == b.listen && a.response == b.response
        && a.speed == b.speed && a.lookahead == b.lookahead && a.oversampling == b.oversampling;
}

inline bool operator!= (const EngineSettings& a, const EngineSettings& b) { return ! (a == b); }
