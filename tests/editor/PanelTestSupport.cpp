/*
 * Drives and inspects the panel without a window: update states are published straight into a
 * checker, mouse events are built by hand and handed to a component, and components are painted
 * into images. Colours are then read back in component coordinates, with the scale passed in again
 * so one position works at several sizes. The scale given to pixelAt or hasInk must be the one the
 * image was rendered with. Publishing, mouse handling and painting all belong on the message
 * thread.
 */
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The clock callback reads now through this whenever it is called, so a TestChecker must stay at
// the same address for as long as the callback can run.
TestChecker::TestChecker (const juce::String& serverBase)
    : checker (UpdateCheckerTestAccess::make (serverBase, [this] { return now.load(); }))
{
}

void TestChecker::publish (const UpdateInfo& info)
{
    UpdateCheckerTestAccess::publish (*checker, info);
    // Delivers the pending messages at once, so callers need not run the message loop before
    // looking at the result.
    checker->dispatchPendingMessages();
}

namespace
{
// Builds a single click with no modifier keys, with c as both the receiver and the origin, so
// positions are in c's own coordinates.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt, bool dragged)
{
    const auto time = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, time, pressedAt, time, 1, dragged };
}
} // namespace

void pressAt (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (mouseEvent (c, at, at, false));
}

void releaseAt (juce::Component& c, juce::Point<float> at, bool dragged)
{
    // A dragged release claims a press 12 pixels further left: released at (50, 10), it was
    // pressed at (38, 10).
    c.mouseUp (mouseEvent (c, at, dragged ? at - juce::Point<float> (12.0f, 0.0f) : at, dragged));
}

void runMessages (int milliseconds)
{
    // Blocks for about this long while timers and asynchronous callbacks run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Image renderPanel (AboutPanel& panel, float scale, const juce::Image& under)
{
    const int w = juce::roundToInt ((float) panel.getWidth() * scale);
    const int h = juce::roundToInt ((float) panel.getHeight() * scale);
    // Cleared to black, which is what a translucent panel shows through when under is null.
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::Graphics g (image);

    if (under.isValid())
        g.drawImageAt (under, 0, 0);

    g.addTransform (juce::AffineTransform::scale (scale));
    panel.paintEntireComponent (g, false);
    return image;
}

juce::Image renderComponent (juce::Component& c, float scale, juce::Colour background)
{
    // The pixels start undefined, so the fill below has to cover the whole image before anything
    // is painted.
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), false);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, float scale, float x, float y)
{
    return image.getPixelAt ((int) std::floor (x * scale), (int) std::floor (y * scale));
}

bool hasInk (const juce::Image& image, float scale, juce::Rectangle<float> area, juce::Colour background, int threshold)
{
    // Rounds outwards, so pixels partly inside the area count too: 10.3 to 15.3 at scale 1 scans
    // columns 10 to 15.
    const auto pixels = (area * scale).getSmallestIntegerContainer();
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            if (colourDistance (image.getPixelAt (x, y), background) > threshold)
                return true;
    return false;
}

// The largest difference in a single channel, from 0 to 255; alpha is ignored.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

juce::Colour over (juce::Colour background, juce::Colour c)
{
    return background.overlaidWith (c);
}

void writePreview (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (ORVEL_PREVIEW_DIR).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    // A FileOutputStream opens an existing file at its end, so without this a new picture would be
    // appended to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        ADD_FAILURE_AT (__FILE__, __LINE__) << "could not write " << file.getFullPathName();
}
