// Pictures of the face drawn from the embedded artwork, and the README picture kept in step
// with it.

#include "FaceTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct FacePreviewTest : FaceFixture
{
};

// The assertions are fatal only to this function: on a failure it returns early and the test is
// marked failed, but the caller carries on with its next picture.
void writeImage (const juce::Image& image, const juce::File& file, juce::ImageFileFormat& format)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream opens an existing file at its end, so without the delete a second run would
    // add the new picture behind the old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (format.writeImageToStream (image, out));
}
} // namespace

TEST_F (FacePreviewTest, WritesPicturesOfTheFaceAtRestLitAndInUse)
{
    const juce::File folder (ORVEL_PREVIEW_DIR);
    juce::PNGImageFormat png;
    const std::pair<const char*, PreviewState> states[] { { "face-rest", restingPreview() },
                                                          { "face-lit", everythingLit() },
                                                          { "face-typical", typicalPreview() },
                                                          { "face-bypassed", bypassedPreview() } };
    for (const auto& [name, state] : states)
    {
        // The state, not the fixture's processor, decides what is lit, so one face can serve for
        // all four pictures in turn.
        writeImage (renderFace (face, state, 1.0f), folder.getChildFile (juce::String (name) + ".png"), png);
        writeImage (renderFace (face, state, 2.0f), folder.getChildFile (juce::String (name) + "@2x.png"), png);
        writeImage (renderFace (face, state, 0.7f), folder.getChildFile (juce::String (name) + "@0.7x.png"), png);
    }
}

// The README shows the face in use as the editor paints it. Set ORVEL_UPDATE_README_PICTURE=1
// to write it anew after changing the artwork or the painting.
TEST_F (FacePreviewTest, ReadmePictureShowsTheCurrentArtwork)
{
    stageScene (processor, face, Scene::typical);
    const auto rendered = paintFace (face, 1.0f);
    const juce::File picture (ORVEL_README_PICTURE);
    if (juce::SystemStats::getEnvironmentVariable ("ORVEL_UPDATE_README_PICTURE", {}) == "1")
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.9f);
        writeImage (rendered, picture, jpeg);
    }

    // Read back from disk even when it was just written, so an update run also checks that the new
    // file decodes.
    const auto shown = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (shown.isValid()) << picture.getFullPathName() << " is missing";
    // The limit counts steps of 0 to 255, averaged over red, green and blue. JPEG is lossy, so a
    // test for equal pixels could fail even on a fresh picture.
    EXPECT_LT (meanDifference (rendered, shown.convertedToFormat (juce::Image::RGB)), 2.0)
        << "docs/face.jpg no longer matches the face; run the editor tests once with ORVEL_UPDATE_README_PICTURE=1";
}

// What a user sees: the editor window painting the face at 0.7, 1 and 2 times, in each scene.
TEST_F (FacePreviewTest, WritesPicturesOfTheEditorInEachScene)
{
    const juce::File folder (ORVEL_PREVIEW_DIR);
    juce::PNGImageFormat png;
    const std::pair<const char*, Scene> scenes[] { { "editor-rest", Scene::rest },
                                                   { "editor-lit", Scene::lit },
                                                   { "editor-typical", Scene::typical },
                                                   { "editor-bypassed", Scene::bypassed },
                                                   { "editor-update", Scene::updateAvailable } };
    for (const auto& [name, scene] : scenes)
    {
        // Declared first so that the config path is set before the processor and editor are built.
        // Locals die in reverse order, so the folder goes only after both of them.
        ScopedConfigFolder sceneConfig;
        OrvelProcessor sceneProcessor;
        OrvelEditor editor (sceneProcessor);
        // Staged once, ahead of the sizes, so the three pictures of a scene share the same
        // settings.
        stageScene (sceneProcessor, OrvelEditorTestAccess::face (editor), scene);
        for (const auto& [suffix, scale] :
             { std::pair { "@0.7x", 0.7f }, std::pair { "", 1.0f }, std::pair { "@2x", 2.0f } })
        {
            // Rounded to whole pixels: 0.7 turns 582.4 by 375.2 into 582 by 375, and 2 gives 1664
            // by 1072.
            editor.setSize (juce::roundToInt (832.0f * scale), juce::roundToInt (536.0f * scale));
            writeImage (settledSnapshot (editor),
                        folder.getChildFile (juce::String (name) + suffix + ".png"), png);
        }
    }
}
