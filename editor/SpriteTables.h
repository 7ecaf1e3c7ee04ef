#pragma once

// The sprite tables: where each changing part of the control surface sits in the atlas and on the
// face. The editor draws from them and the artwork generator (tools/artgen) paints the atlas and
// the background from them, so the two can never disagree. Every field is in threefold pixels:
// the background (2496 x 1608) and the atlas (3072 x 1020) are three times the 832 x 536 face.

#include <array>
#include <cstdint>

// One drawable piece of the atlas. The destination size is the source size; srcW 0 marks an
// empty sprite (all fields zero), which is never drawn and covers no area.
struct Sprite
{
    std::int16_t srcX, srcY, srcW, srcH, dstX, dstY;
};

inline constexpr int backgroundWidth = 2496;
inline constexpr int backgroundHeight = 1608;
inline constexpr int atlasWidth = 3072;
inline constexpr int atlasHeight = 1020;

// Threefold pixels to face pixels: the single-precision value nearest 1/3.
inline constexpr float threefoldToFace = 0.33333334f;

// Every digit table is made of groups of this many entries: the digits 0 to 9 of one position,
// then the empty blank position.
inline constexpr int digitGroupSize = 11;

// LED dots around the Frequency knob: 0 is the lowest value (lower left), clockwise over the top
// to 30 (lower right), on a circle of radius 90 around (424.48, 247.24).
inline constexpr std::array<Sprite, 31> freqArcSprites {{
    Sprite { 2694,  842,  51,  51, 1061,  913 }, // 0
    Sprite { 1602,  531,  51,  51, 1032,  881 }, // 1
    Sprite { 1654,  531,  51,  51, 1009,  845 }, // 2
    Sprite { 2534,  531,  51,  51,  992,  806 }, // 3
    Sprite { 2586,  531,  51,  51,  981,  764 }, // 4
    Sprite { 2638,  531,  51,  51,  978,  722 }, // 5
    Sprite { 2690,  531,  51,  51,  979,  679 }, // 6
    Sprite { 2742,  531,  51,  51,  988,  637 }, // 7
    Sprite { 2794,  531,  51,  51, 1004,  597 }, // 8
    Sprite { 2846,  531,  51,  51, 1026,  560 }, // 9
    Sprite { 2898,  531,  51,  51, 1053,  527 }, // 10
    Sprite { 2950,  531,  51,  51, 1086,  499 }, // 11
    Sprite { 3002,  531,  51,  51, 1122,  476 }, // 12
    Sprite { 1123,  533,  51,  51, 1162,  459 }, // 13
    Sprite { 1175,  533,  51,  51, 1203,  449 }, // 14
    Sprite {  417,  934,  51,  51, 1250,  445 }, // 15
    Sprite { 1227,  533,  51,  51, 1289,  448 }, // 16
    Sprite { 1279,  534,  51,  51, 1331,  458 }, // 17
    Sprite { 1331,  534,  51,  51, 1370,  474 }, // 18
    Sprite { 1383,  534,  51,  51, 1407,  497 }, // 19
    Sprite { 1706,  534,  51,  51, 1440,  525 }, // 20
    Sprite { 1758,  534,  51,  51, 1467,  558 }, // 21
    Sprite { 1810,  534,  51,  51, 1490,  594 }, // 22
    Sprite { 1862,  534,  51,  51, 1506,  634 }, // 23
    Sprite { 1914,  534,  51,  51, 1516,  676 }, // 24
    Sprite { 1966,  534,  51,  51, 1517,  719 }, // 25
    Sprite { 2018,  534,  51,  51, 1515,  761 }, // 26
    Sprite { 2070,  534,  51,  51, 1504,  803 }, // 27
    Sprite { 2122,  534,  51,  51, 1487,  843 }, // 28
    Sprite { 2174,  534,  51,  51, 1464,  879 }, // 29
    Sprite {  833,  934,  51,  51, 1436,  911 }, // 30
}};

// Glow ring of the Frequency knob, drawn under its dots.
inline constexpr Sprite freqGlowSprite {    1,    1, 619, 618,  964,  433 };

// LED dots around the Dry/Wet knob: 0 lower left, clockwise to 20 lower right, on a circle of
// radius 54.5 around (697, 196).
inline constexpr std::array<Sprite, 21> wetArcSprites {{
    Sprite { 2228,  934,  50,  50, 1960,  687 }, // 0
    Sprite { 2226,  540,  51,  51, 1933,  657 }, // 1
    Sprite { 2278,  540,  51,  51, 1914,  621 }, // 2
    Sprite { 2330,  540,  51,  51, 1905,  583 }, // 3
    Sprite { 2382,  540,  51,  51, 1905,  542 }, // 4
    Sprite { 2434,  540,  51,  51, 1913,  504 }, // 5
    Sprite { 1602,  583,  51,  51, 1932,  468 }, // 6
    Sprite { 1654,  583,  51,  51, 1958,  438 }, // 7
    Sprite { 2486,  583,  51,  51, 1991,  415 }, // 8
    Sprite { 2538,  583,  51,  51, 2028,  401 }, // 9
    Sprite { 1145,  934,  51,  51, 2067,  396 }, // 10
    Sprite { 2590,  583,  51,  51, 2108,  401 }, // 11
    Sprite { 2642,  583,  51,  51, 2145,  415 }, // 12
    Sprite { 2694,  583,  51,  51, 2178,  438 }, // 13
    Sprite { 2746,  583,  51,  51, 2205,  468 }, // 14
    Sprite { 2798,  583,  51,  51, 2223,  504 }, // 15
    Sprite { 2850,  583,  51,  51, 2228,  542 }, // 16
    Sprite { 2902,  583,  51,  51, 2228,  583 }, // 17
    Sprite { 2954,  583,  51,  51, 2223,  621 }, // 18
    Sprite { 3006,  583,  51,  51, 2204,  657 }, // 19
    Sprite { 2176,  934,  51,  50, 2177,  687 }, // 20
}};

// Glow ring of the Dry/Wet knob.
inline constexpr Sprite wetGlowSprite {  621,    1, 408, 408, 1890,  383 };

// Reduction readout, group x 11 + digit: group 0 is all empty, groups 1 and 2 are the two shown
// digits.
inline constexpr std::array<Sprite, 33> reductionDigitSprites {{
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 0
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 1
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 2
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 3
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 4
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 5
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 6
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 7
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 8
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, blank
    Sprite { 2127,    0, 101, 116,  357, 1104 }, // group 1, digit 0
    Sprite { 1285,  116,  68, 116,  390, 1104 }, // group 1, digit 1
    Sprite { 2229,    0, 101, 116,  357, 1104 }, // group 1, digit 2
    Sprite { 2331,    0, 101, 116,  357, 1104 }, // group 1, digit 3
    Sprite { 2433,    0, 101, 116,  357, 1104 }, // group 1, digit 4
    Sprite { 2535,    0, 101, 116,  357, 1104 }, // group 1, digit 5
    Sprite { 2637,    0, 101, 116,  357, 1104 }, // group 1, digit 6
    Sprite { 2739,    0, 101, 116,  357, 1104 }, // group 1, digit 7
    Sprite { 2841,    0, 101, 116,  357, 1104 }, // group 1, digit 8
    Sprite { 2943,    0, 101, 116,  357, 1104 }, // group 1, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 1, blank
    Sprite { 2233,  339,  98, 107,  417, 1110 }, // group 2, digit 0
    Sprite { 1423,  342,  65, 107,  450, 1110 }, // group 2, digit 1
    Sprite { 2332,  339,  98, 107,  417, 1110 }, // group 2, digit 2
    Sprite { 2431,  339,  98, 107,  417, 1110 }, // group 2, digit 3
    Sprite { 2530,  339,  98, 107,  417, 1110 }, // group 2, digit 4
    Sprite { 2629,  339,  98, 107,  417, 1110 }, // group 2, digit 5
    Sprite { 2728,  339,  98, 107,  417, 1110 }, // group 2, digit 6
    Sprite { 2827,  339,  98, 107,  417, 1110 }, // group 2, digit 7
    Sprite { 2926,  339,  98, 107,  417, 1110 }, // group 2, digit 8
    Sprite { 1324,  342,  98, 107,  417, 1110 }, // group 2, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 2, blank
}};

// Lit decimal point of the Reduction readout (the form d.d).
inline constexpr Sprite decimalPointSprite { 2330,  934,  48,  48,  412, 1167 };

// Frequency readout in tens of hertz, group x 11 + digit: group 0 (thousands) holds only the
// leading 1, groups 1 to 3 are hundreds, tens and units.
inline constexpr std::array<Sprite, 44> freqDigitSprites {{
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 0
    Sprite { 2218,  733,  69, 102, 1109, 1112 }, // group 0, digit 1
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 2
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 3
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 4
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 5
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 6
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 7
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 8
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, blank
    Sprite { 2261,  228,  95, 110, 1140, 1107 }, // group 1, digit 0
    Sprite { 2097,  339,  67, 110, 1168, 1107 }, // group 1, digit 1
    Sprite { 2357,  228,  95, 110, 1140, 1107 }, // group 1, digit 2
    Sprite { 2453,  228,  95, 110, 1140, 1107 }, // group 1, digit 3
    Sprite { 2549,  228,  95, 110, 1140, 1107 }, // group 1, digit 4
    Sprite { 2645,  228,  95, 110, 1140, 1107 }, // group 1, digit 5
    Sprite { 2741,  228,  95, 110, 1140, 1107 }, // group 1, digit 6
    Sprite { 2837,  228,  95, 110, 1140, 1107 }, // group 1, digit 7
    Sprite { 2933,  228,  95, 110, 1140, 1107 }, // group 1, digit 8
    Sprite { 1354,  231,  95, 110, 1140, 1107 }, // group 1, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 1, blank
    Sprite { 1450,  231,  95, 110, 1197, 1107 }, // group 2, digit 0
    Sprite { 2165,  339,  67, 110, 1225, 1107 }, // group 2, digit 1
    Sprite { 1546,  231,  95, 110, 1197, 1107 }, // group 2, digit 2
    Sprite { 1642,  231,  95, 110, 1197, 1107 }, // group 2, digit 3
    Sprite { 1228,  233,  95, 110, 1197, 1107 }, // group 2, digit 4
    Sprite { 1030,  316,  95, 110, 1197, 1107 }, // group 2, digit 5
    Sprite { 1126,  316,  95, 110, 1197, 1107 }, // group 2, digit 6
    Sprite { 1738,  339,  95, 110, 1197, 1107 }, // group 2, digit 7
    Sprite { 1834,  339,  95, 110, 1197, 1107 }, // group 2, digit 8
    Sprite { 1930,  339,  95, 110, 1197, 1107 }, // group 2, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 2, blank
    Sprite { 2835,  117,  98, 110, 1254, 1107 }, // group 3, digit 0
    Sprite { 2026,  339,  70, 110, 1282, 1107 }, // group 3, digit 1
    Sprite { 2934,  117,  98, 110, 1254, 1107 }, // group 3, digit 2
    Sprite { 1030,  205,  98, 110, 1254, 1107 }, // group 3, digit 3
    Sprite { 1129,  205,  98, 110, 1254, 1107 }, // group 3, digit 4
    Sprite { 1766,  228,  98, 110, 1254, 1107 }, // group 3, digit 5
    Sprite { 1865,  228,  98, 110, 1254, 1107 }, // group 3, digit 6
    Sprite { 1964,  228,  98, 110, 1254, 1107 }, // group 3, digit 7
    Sprite { 2063,  228,  98, 110, 1254, 1107 }, // group 3, digit 8
    Sprite { 2162,  228,  98, 110, 1254, 1107 }, // group 3, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 3, blank
}};

// Gain-reduction readout in tenths of a dB: groups 0 to 2 are hundreds, tens and units.
inline constexpr std::array<Sprite, 33> meterDigitSprites {{
    Sprite { 1375,  450,  62,  83,   96, 1125 }, // group 0, digit 0
    Sprite { 3025,  339,  46,  83,  112, 1125 }, // group 0, digit 1
    Sprite { 1732,  450,  62,  83,   96, 1125 }, // group 0, digit 2
    Sprite { 1795,  450,  62,  83,   96, 1125 }, // group 0, digit 3
    Sprite { 1858,  450,  62,  83,   96, 1125 }, // group 0, digit 4
    Sprite { 1921,  450,  62,  83,   96, 1125 }, // group 0, digit 5
    Sprite { 1984,  450,  62,  83,   96, 1125 }, // group 0, digit 6
    Sprite { 2047,  450,  62,  83,   96, 1125 }, // group 0, digit 7
    Sprite { 2110,  450,  62,  83,   96, 1125 }, // group 0, digit 8
    Sprite {  621,  506,  62,  83,   96, 1125 }, // group 0, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, blank
    Sprite { 2534,  447,  65,  83,  132, 1125 }, // group 1, digit 0
    Sprite { 1552,  531,  49,  83,  148, 1125 }, // group 1, digit 1
    Sprite { 2600,  447,  65,  83,  132, 1125 }, // group 1, digit 2
    Sprite { 2666,  447,  65,  83,  132, 1125 }, // group 1, digit 3
    Sprite { 2732,  447,  65,  83,  132, 1125 }, // group 1, digit 4
    Sprite { 2798,  447,  65,  83,  132, 1125 }, // group 1, digit 5
    Sprite { 2864,  447,  65,  83,  132, 1125 }, // group 1, digit 6
    Sprite { 2930,  447,  65,  83,  132, 1125 }, // group 1, digit 7
    Sprite { 2996,  447,  65,  83,  132, 1125 }, // group 1, digit 8
    Sprite { 1309,  450,  65,  83,  132, 1125 }, // group 1, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 1, blank
    Sprite { 2173,  450,  56,  83,  171, 1125 }, // group 2, digit 0
    Sprite { 3029,  228,  40,  83,  187, 1125 }, // group 2, digit 1
    Sprite {  684,  506,  56,  83,  171, 1125 }, // group 2, digit 2
    Sprite {  741,  506,  56,  83,  171, 1125 }, // group 2, digit 3
    Sprite {  798,  506,  56,  83,  171, 1125 }, // group 2, digit 4
    Sprite {  855,  506,  56,  83,  171, 1125 }, // group 2, digit 5
    Sprite {  912,  506,  56,  83,  171, 1125 }, // group 2, digit 6
    Sprite { 1066,  520,  56,  83,  171, 1125 }, // group 2, digit 7
    Sprite {  969,  523,  56,  83,  171, 1125 }, // group 2, digit 8
    Sprite { 1438,  531,  56,  83,  171, 1125 }, // group 2, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 2, blank
}};

// Dry/Wet readout in tenths: group 0 (hundreds) holds only a 1, groups 1 and 2 are tens and units.
inline constexpr std::array<Sprite, 33> wetDigitSprites {{
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 0
    Sprite { 1495,  531,  56,  83, 2037,  807 }, // group 0, digit 1
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 2
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 3
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 4
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 5
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 6
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 7
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 8
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 0, blank
    Sprite { 1066,  427,  80,  92, 2058,  801 }, // group 1, digit 0
    Sprite { 2476,  447,  57,  92, 2081,  801 }, // group 1, digit 1
    Sprite { 1489,  438,  80,  92, 2058,  801 }, // group 1, digit 2
    Sprite { 1570,  438,  80,  92, 2058,  801 }, // group 1, digit 3
    Sprite { 1651,  438,  80,  92, 2058,  801 }, // group 1, digit 4
    Sprite { 1147,  440,  80,  92, 2058,  801 }, // group 1, digit 5
    Sprite { 1228,  440,  80,  92, 2058,  801 }, // group 1, digit 6
    Sprite { 2233,  447,  80,  92, 2058,  801 }, // group 1, digit 7
    Sprite { 2314,  447,  80,  92, 2058,  801 }, // group 1, digit 8
    Sprite { 2395,  447,  80,  92, 2058,  801 }, // group 1, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 1, blank
    Sprite { 1489,  342,  77,  95, 2103,  801 }, // group 2, digit 0
    Sprite { 1011,  427,  54,  95, 2126,  801 }, // group 2, digit 1
    Sprite { 1567,  342,  77,  95, 2103,  801 }, // group 2, digit 2
    Sprite { 1645,  342,  77,  95, 2103,  801 }, // group 2, digit 3
    Sprite { 1222,  344,  77,  95, 2103,  801 }, // group 2, digit 4
    Sprite {  621,  410,  77,  95, 2103,  801 }, // group 2, digit 5
    Sprite {  699,  410,  77,  95, 2103,  801 }, // group 2, digit 6
    Sprite {  777,  410,  77,  95, 2103,  801 }, // group 2, digit 7
    Sprite {  855,  410,  77,  95, 2103,  801 }, // group 2, digit 8
    Sprite {  933,  410,  77,  95, 2103,  801 }, // group 2, digit 9
    Sprite {    0,    0,   0,   0,    0,    0 }, // group 2, blank
}};

// Gain-reduction meter segments: 0 at the top (the 0 dB end) to 19 at the bottom.
inline constexpr std::array<Sprite, 20> meterLedSprites {{
    Sprite { 2999,  934,  45,  33,  135,  460 }, // 0
    Sprite { 1438,  450,  45,  33,  135,  489 }, // 1
    Sprite { 1438,  484,  45,  33,  135,  517 }, // 2
    Sprite { 2486,  540,  45,  33,  135,  546 }, // 3
    Sprite { 1123,  585,  45,  33,  135,  575 }, // 4
    Sprite { 1169,  585,  45,  33,  135,  603 }, // 5
    Sprite { 1215,  585,  45,  33,  135,  632 }, // 6
    Sprite { 1261,  586,  45,  33,  135,  661 }, // 7
    Sprite { 1307,  586,  45,  33,  135,  689 }, // 8
    Sprite { 1353,  586,  45,  33,  135,  718 }, // 9
    Sprite { 1706,  586,  45,  33,  135,  747 }, // 10
    Sprite { 1752,  586,  45,  33,  135,  776 }, // 11
    Sprite { 1798,  586,  45,  33,  135,  804 }, // 12
    Sprite { 1844,  586,  45,  33,  135,  833 }, // 13
    Sprite { 1890,  586,  45,  33,  135,  862 }, // 14
    Sprite { 1936,  586,  45,  33,  135,  890 }, // 15
    Sprite { 1982,  586,  45,  33,  135,  919 }, // 16
    Sprite { 2028,  586,  45,  33,  135,  948 }, // 17
    Sprite { 2074,  586,  45,  33,  135,  976 }, // 18
    Sprite { 2951,  934,  47,  33,  134, 1005 }, // 19
}};

// Lit AUTO, ON and OFF buttons, by the "listenMode" choice.
inline constexpr std::array<Sprite, 3> listenModeSprites {{
    Sprite { 2290,  117, 184, 110, 1842,  984 }, // 0
    Sprite { 2660,  117, 174, 110, 2006,  984 }, // 1
    Sprite { 2475,  117, 184, 110, 2161,  984 }, // 2
}};

// Lit Listen Type buttons (what's removed, Filter), by the "listenType" choice.
inline constexpr std::array<Sprite, 2> listenTypeSprites {{
    Sprite { 1766,  117, 261, 110, 1842, 1110 }, // 0
    Sprite { 2028,  117, 261, 110, 2084, 1110 }, // 1
}};

// Lit O, V and X buttons, by the "response" choice.
inline constexpr std::array<Sprite, 3> responseSprites {{
    Sprite { 1496,  117, 135, 113,  150, 1362 }, // 0
    Sprite { 1632,  117, 133, 113,  266, 1362 }, // 1
    Sprite { 1354,  117, 141, 113,  380, 1362 }, // 2
}};

// Lit +6, +3, 0, -3 and -6 buttons, by the "speed" choice.
inline constexpr std::array<Sprite, 5> speedSprites {{
    Sprite { 1594,    0, 136, 116,  744, 1359 }, // 0
    Sprite { 1731,    0, 132, 116,  861, 1359 }, // 1
    Sprite { 1864,    0, 132, 116,  974, 1359 }, // 2
    Sprite { 1997,    0, 129, 116, 1087, 1359 }, // 3
    Sprite { 1455,    0, 138, 116, 1196, 1359 }, // 4
}};

// Lit lamp of the Band Split button.
inline constexpr Sprite splitLampSprite { 2883,  934,  33,  34, 1599, 1393 };

// Lit lamp of the Lookahead button.
inline constexpr Sprite hqLampSprite { 2917,  934,  33,  34, 2179, 1392 };

// Lamp of the oversampling switch in the bottom strip: the Lookahead lamp's source, placed at
// the nearest threefold pixels to face (99.4, 518.4).
inline constexpr Sprite osLampSprite { hqLampSprite.srcX, hqLampSprite.srcY, hqLampSprite.srcW,
                                        hqLampSprite.srcH, 298, 1555 };

// Soft shadow around the fader cap, transparent in the middle; at rest (0 dB), moves with the cap.
inline constexpr Sprite faderShadowSprite { 1030,    1, 254, 203,  277,  897 };

// Cap of the Reduction fader at rest (0 dB).
inline constexpr Sprite faderCapSprite { 1285,    1, 169, 114,  306,  971 };

// Knob of the bypass switch, off position.
inline constexpr Sprite bypassOffSprite { 2548,  842,  72,  64, 2227,  158 };

// Knob of the bypass switch, on position.
inline constexpr Sprite bypassOnSprite { 2621,  842,  72,  64, 2179,  158 };

// Lit marks printed on the background that go dark while the processor is bypassed:
// {x1, y1, x2, y2}, right and bottom exclusive.
struct DisplayOffArea
{
    std::int32_t x1, y1, x2, y2;
};

inline constexpr std::array<DisplayOffArea, 5> displayOffAreas {{
    { 326, 1144, 374, 1187 },  // minus sign at the left of the Reduction readout
    { 1191, 1171, 1231, 1208 }, // decimal point of the Frequency readout
    { 1324, 1163, 1401, 1210 }, // kHz legend of the Frequency readout
    { 171, 1169, 205, 1199 },  // decimal point of the gain-reduction readout
    { 2089, 845, 2155, 887 },  // decimal point of the Dry/Wet readout
}};
