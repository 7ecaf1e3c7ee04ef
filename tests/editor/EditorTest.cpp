// The editor window: its first size from the saved scale and the screen, scaling the face by
// stretching or letterboxing, the scale it records and saves, and its corner grip. The screen's
// user area is set through the framework's display list.

#include "FaceTestSupport.h"

#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
// Replaces the displays the framework knows of for as long as it lives: one display with the
// given user area, or none at all.
class ScopedDisplays
{
public:
    explicit ScopedDisplays (std::optional<juce::Rectangle<int>> userArea)
        : displays (const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays())),
          saved (displays.displays)
    {
        displays.displays.clear();
        if (userArea.has_value())
        {
            juce::Displays::Display display {};
            display.isMain = true;
            display.totalArea = { 0, 0, std::max (userArea->getRight(), 100), std::max (userArea->getBottom(), 100) };
            display.userArea = *userArea;
            display.scale = 1.0;
            display.dpi = 96.0;
            displays.displays.add (display);
        }
    }

    ~ScopedDisplays() { displays.displays = saved; }

private:
    juce::Displays& displays;
    juce::Array<juce::Displays::Display> saved;
};

struct Editor : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ScopedConfigFolder config;
    std::unique_ptr<OrvelProcessor> processor = std::make_unique<OrvelProcessor>();

    // The settings file as a test writes it, before the processor that reads it is built.
    void writeSettings (const juce::String& scale)
    {
        config.settingsFile().getParentDirectory().createDirectory();
        config.settingsFile().replaceWithText ("<?xml version=\"1.0\"?>\n<orvelSettings uiScale=\"" + scale
                                               + "\" helperMode=\"1\"/>\n");
        processor = std::make_unique<OrvelProcessor>();
    }

    OrvelFace& faceOf (OrvelEditor& editor) { return OrvelEditorTestAccess::face (editor); }
};

const juce::Rectangle<int> largeScreen { 0, 0, 2560, 1400 };
} // namespace

TEST_F (Editor, CreateEditorBuildsTheOrvelEditor)
{
    ASSERT_TRUE (processor->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    EXPECT_NE (dynamic_cast<OrvelEditor*> (editor.get()), nullptr);
}

TEST_F (Editor, FirstSizeIsTheSavedScaleLimitedByTheScreen)
{
    struct Case
    {
        float scale;
        std::optional<juce::Rectangle<int>> userArea;
        int width, height;
    };
    const Case cases[] {
        { 1.0f, largeScreen, 832, 536 },
        { 0.7f, largeScreen, 582, 375 },
        { 2.0f, juce::Rectangle<int> { 0, 0, 1809, 1262 }, 1664, 1072 },
        { 2.0f, juce::Rectangle<int> { 0, 0, 1920, 1040 }, 1372, 884 }, // limit 0.85 x 1040 / 536
        { 1.5f, juce::Rectangle<int> { 0, 0, 1366, 728 }, 961, 619 },
        { 1.0f, juce::Rectangle<int> { 0, 0, 640, 400 }, 582, 375 }, // the limit 0.634 is raised to 0.7
        { 2.0f, juce::Rectangle<int> { 0, 0, 0, 0 }, 1664, 1072 },   // an empty user area limits nothing
        { 2.0f, std::nullopt, 1664, 1072 },                          // nor does a missing display
        { 1.25f, juce::Rectangle<int> { 1920, 0, 1920, 1040 }, 1040, 670 },
    };

    for (const auto& c : cases)
    {
        ScopedDisplays displays (c.userArea);
        processor->uiScale.store (c.scale);
        {
            OrvelEditor editor (*processor);
            SCOPED_TRACE (juce::String (c.scale) + (c.userArea ? " on " + c.userArea->toString() : " without display"));
            EXPECT_EQ (editor.getWidth(), c.width);
            EXPECT_EQ (editor.getHeight(), c.height);
            EXPECT_TRUE (OrvelEditorTestAccess::constructed (editor));
            EXPECT_TRUE (processor->editorOwnsScale.load());
            // The screen lowers the first size only; the scale stays until the user resizes.
            EXPECT_FLOAT_EQ (processor->uiScale.load(), c.scale);
            EXPECT_FALSE (editor.isTimerRunning());
        }
        EXPECT_FALSE (processor->editorOwnsScale.load());
    }
}

TEST_F (Editor, ScaleFromTheSettingsFileOpensTheEditorAtItsSize)
{
    ScopedDisplays displays (largeScreen);
    for (const auto& [text, width, height] : { std::tuple { "1.25", 1040, 670 }, std::tuple { "2.5", 1664, 1072 },
                                              std::tuple { "0.5", 582, 375 } })
    {
        writeSettings (text);
        OrvelEditor editor (*processor);
        EXPECT_EQ (editor.getWidth(), width) << text;
        EXPECT_EQ (editor.getHeight(), height) << text;
    }
}

TEST_F (Editor, FixedAspectResizingWithinTheLimitsAndTheGrip)
{
    ScopedDisplays displays (largeScreen);
    OrvelEditor editor (*processor);
    EXPECT_TRUE (editor.isResizable());
    ASSERT_NE (editor.resizableCorner, nullptr);
    EXPECT_TRUE (editor.resizableCorner->isVisible());
    EXPECT_EQ (editor.resizableCorner->getRight(), editor.getWidth());
    EXPECT_EQ (editor.resizableCorner->getBottom(), editor.getHeight());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 582);
    EXPECT_EQ (constrainer->getMinimumHeight(), 375);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1664);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1072);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.5522388059701493);

    // The grip and everything else are drawn with the editor's own look.
    EXPECT_NE (dynamic_cast<OrvelEditor::CornerLook*> (&editor.getLookAndFeel()), nullptr);
    EXPECT_EQ (&faceOf (editor).getLookAndFeel(), &editor.getLookAndFeel());
    EXPECT_TRUE (editor.isOpaque());
    EXPECT_TRUE (faceOf (editor).isVisible());
    EXPECT_EQ (faceOf (editor).getParentComponent(), &editor);
}

TEST_F (Editor, FaceIsStretchedWithinOnePercentAndLetterboxedBeyond)
{
    ScopedDisplays displays (largeScreen);
    OrvelEditor editor (*processor);
    auto& face = faceOf (editor);

    struct Case
    {
        int width, height;
        float sx, sy, tx, ty, recorded;
    };
    const Case cases[] {
        { 1000, 536, 1.0f, 1.0f, 84.0f, 0.0f, 1.0f },
        { 832, 536, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f },
        { 833, 536, 833.0f / 832.0f, 1.0f, 0.0f, 0.0f, std::sqrt (833.0f / 832.0f) },
        { 832, 700, 1.0f, 1.0f, 0.0f, 82.0f, 1.0f },
        { 1664, 1072, 2.0f, 2.0f, 0.0f, 0.0f, 2.0f },
        { 1291, 832, 1291.0f / 832.0f, 832.0f / 536.0f, 0.0f, 0.0f, std::sqrt (1291.0f / 832.0f * 832.0f / 536.0f) },
        { 582, 375, 582.0f / 832.0f, 375.0f / 536.0f, 0.0f, 0.0f, 0.7f },
        { 2000, 1288, 2000.0f / 832.0f, 1288.0f / 536.0f, 0.0f, 0.0f, 2.0f }, // recorded within 0.7 .. 2
    };
    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        const auto t = face.getTransform();
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EXPECT_FLOAT_EQ (t.mat00, c.sx);
        EXPECT_FLOAT_EQ (t.mat11, c.sy);
        EXPECT_EQ (t.mat01, 0.0f);
        EXPECT_EQ (t.mat10, 0.0f);
        EXPECT_NEAR (t.mat02, c.tx, 1e-4f);
        EXPECT_NEAR (t.mat12, c.ty, 1e-4f);
        EXPECT_EQ (face.getBounds(), juce::Rectangle<int> (0, 0, 832, 536));
        EXPECT_NEAR (processor->uiScale.load(), c.recorded, 2e-6f);
        EXPECT_TRUE (editor.isTimerRunning());
        EXPECT_EQ (editor.getTimerInterval(), 800);
    }

    // An editor without area lays nothing out and records nothing.
    editor.stopTimer();
    processor->uiScale.store (1.5f);
    editor.setSize (0, 0);
    EXPECT_FLOAT_EQ (processor->uiScale.load(), 1.5f);
    EXPECT_FALSE (editor.isTimerRunning());

    // The margins of a letterboxed face show the editor's background.
    editor.setSize (1000, 536);
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (shot.getPixelAt (40, 268), juce::Colour (0xff09070a));
    EXPECT_EQ (shot.getPixelAt (960, 100), juce::Colour (0xff09070a));
    EXPECT_NE (shot.getPixelAt (500, 100), juce::Colour (0xff09070a));
}

TEST_F (Editor, OpeningAndClosingWritesNothing)
{
    ScopedDisplays displays (juce::Rectangle<int> { 0, 0, 1920, 1040 });
    processor->uiScale.store (2.0f); // opens limited by the screen, which is not a resize
    {
        OrvelEditor editor (*processor);
    }
    EXPECT_FALSE (config.settingsFile().exists());

    writeSettings ("1.3");
    const auto before = config.settingsFile().loadFileAsString();
    {
        OrvelEditor editor (*processor);
    }
    EXPECT_EQ (config.settingsFile().loadFileAsString(), before);
}

TEST_F (Editor, PendingScaleSaveIsWrittenOnCloseAndABurstWritesOnce)
{
    ScopedDisplays displays (largeScreen);
    {
        OrvelEditor editor (*processor);
        editor.setSize (1000, 644);
        editor.setSize (1248, 804);
        EXPECT_FALSE (config.settingsFile().exists()) << "the save waits 800 ms after the last resize";
    }
    EXPECT_FLOAT_EQ (loadUiScale(), 1.5f);

    // Once the save has run, closing writes nothing more.
    {
        OrvelEditor editor (*processor);
        editor.setSize (1664, 1072);
        editor.timerCallback();
        EXPECT_FALSE (editor.isTimerRunning());
        EXPECT_FLOAT_EQ (loadUiScale(), 2.0f);
        config.settingsFile().deleteFile();
    }
    EXPECT_FALSE (config.settingsFile().exists());
}

TEST_F (Editor, CornerGripIsThreeDiagonalsWhoseAlphaFollowsTheMouse)
{
    OrvelEditor::CornerLook look;
    for (const auto& [over, dragging, alpha] : { std::tuple { false, false, 82 }, std::tuple { true, false, 153 },
                                                std::tuple { false, true, 204 }, std::tuple { true, true, 204 } })
    {
        // At 8 times, so the 1.2-pixel lines cover whole pixels.
        juce::Image image (juce::Image::ARGB, 128, 128, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (8.0f));
            look.drawCornerResizer (g, 16, 16, over, dragging);
        }
        int peak = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                peak = std::max (peak, (int) image.getPixelAt (x, y).getAlpha());
        EXPECT_EQ (peak, alpha) << over << dragging;

        // Lines from (16 - k, 13) to (13, 16 - k) for k = 6, 10, 14: ink on each diagonal's middle,
        // none in the last 3 pixels of the bottom and right edges beyond the line caps.
        for (const float k : { 6.0f, 10.0f, 14.0f })
        {
            const float mx = (16.0f - k + 13.0f) * 0.5f, my = (13.0f + 16.0f - k) * 0.5f;
            EXPECT_EQ (image.getPixelAt ((int) (mx * 8.0f), (int) (my * 8.0f)).getAlpha(), alpha) << k;
        }
        for (int y = 0; y < 128; ++y)
            for (int x = 110; x < 128; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    }
}
