// The interface fonts come from the embedded Poppins typefaces.

#include "UiFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Asks getUiFont for both weights and looks at the typeface behind each font, then does the same
// from four threads at once. Typefaces are shared between calls, while size belongs to the
// returned font.
TEST (UiFont, MediumWhenBoldRegularOtherwise)
{
    juce::ScopedJuceInitialiser_GUI gui;

    const auto bold = getUiFont (13.0f, true), again = getUiFont (13.0f, true);
    const auto regular = getUiFont (11.0f, false);

    // Stops here on null, as the lines below dereference the pointer.
    ASSERT_NE (bold.getTypefacePtr(), nullptr);
    EXPECT_EQ (bold.getTypefacePtr(), again.getTypefacePtr()) << "both typefaces are made once per process";
    EXPECT_NE (bold.getTypefacePtr(), regular.getTypefacePtr());

    EXPECT_EQ (bold.getTypefacePtr()->getName(), "Poppins");
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Medium");
    EXPECT_EQ (regular.getTypefacePtr()->getStyle(), "Regular");
    EXPECT_FLOAT_EQ (bold.getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (regular.getHeight(), 11.0f);

    // Each call makes a font object of its own.
    auto changed = getUiFont (13.0f, true);
    changed.setHeight (40.0f);
    EXPECT_FLOAT_EQ (getUiFont (13.0f, true).getHeight(), 13.0f);
}

TEST (UiFont, SafeFromSeveralThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> poppins { 0 };
    // Even i asks for bold and odd for regular, so both typefaces are requested concurrently. i is
    // captured by value because the loop changes it while threads run.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back ([&poppins, i] {
            if (getUiFont (12.0f, i % 2 == 0).getTypefacePtr()->getName() == "Poppins")
                ++poppins;
        });
    for (auto& t : threads)
        t.join();
    // Read after the joins, when every thread has finished counting.
    EXPECT_EQ (poppins.load(), 4);
}
