/*
 * Pins down how version text is split into numbers, compared and shown, with one table of cases
 * per function. Malformed text is a normal input throughout: it yields fewer components or none,
 * and no case expects an error.
 */
#include "BuildConstants.h"
#include "VersionText.h"

#include <gtest/gtest.h>

namespace
{
TEST (ParseVersion, KeepsTheComponentsBeforeTheFirstBadToken)
{
    struct Case { const char* text; std::vector<int> components; };
    // A component may have six digits but not seven, so "1234567.1" stops at once and yields
    // nothing. One leading v of either case is dropped, a second is a bad token.
    const Case cases[] = {
        { "  v1.2.3-beta  ", { 1, 2, 3 } },
        { "V2", { 2 } },
        { "1..2", { 1 } },
        { "1.2a.3", { 1 } },
        { "1.2.", { 1, 2 } },
        { "1234567.1", {} },
        { "123456.1", { 123456, 1 } },
        { "007.010", { 7, 10 } },
        { "1.2.0-rc1-x", { 1, 2, 0 } },
        { "-1.2", {} },
        { "vv1", {} },
        { "1 .2", {} },
        { "", {} },
        { "   ", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseVersion (c.text), c.components) << '"' << c.text << '"';
}

TEST (IsNewerVersion, ComparesComponentsWithMissingOnesAsZero)
{
    struct Case { const char* latest; bool newer; };
    // Components compare as numbers: 1.10 is newer than 1.2.0 because 10 > 2. A suffix such as
    // -rc1 does not count.
    const Case cases[] = {
        { "1.2", false },     { "1.2.0.0", false }, { "V1.2.0", false }, { "1.2.0-rc1", false },
        { "1.10", true },     { "1.2.1", true },    { "1.2.0.1", true }, { "1.3", true },
        { "2", true },        { "0.9.9", false },   { "1.1.99", false }, { "garbage", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isNewerVersion (c.latest, "1.2.0"), c.newer) << c.latest;
}

TEST (FormatVersionForDisplay, ShowsMajorMinorAndANonZeroPatch)
{
    struct Case { const char* text; const char* shown; };
    // A fourth component is never shown, and text without a version comes back trimmed.
    const Case cases[] = {
        { "1.2.0", "v1.2" },   { "1.2.3", "v1.2.3" }, { "7", "v7.0" },
        { "1.2.0.5", "v1.2" }, { " v2.10.4-beta ", "v2.10.4" },
        { "  beta 3 ", "beta 3" }, { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatVersionForDisplay (c.text), juce::String (c.shown)) << '"' << c.text << '"';

    // Tied to the build's own version, so this expectation has to follow when that version
    // changes.
    EXPECT_EQ (formatVersionForDisplay (orvelVersion), "v1.2");
}
} // namespace
