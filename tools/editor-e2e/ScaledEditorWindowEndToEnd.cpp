// The built VST3's editor opened by a host that sets the content scale 2, on a
// real (virtual) display: its window must be 826 x 884 and show the editor
// drawn at scale 2, the same as VellotapEditorPictures draws it offline
// (idle@2x.png), and the pointer glow must follow the real pointer. The
// window's pixels are read back from the X server.
//
// VELLOTAP_IDLE_PICTURE names the offline picture; VELLOTAP_E2E_OUTPUT, when
// set, is where the window's picture is written for a person to look at.

#include "editor/EditorLayout.h"
#include "tools/editor-pictures/IdlePicture.h"
#include "tools/plugin-host/PluginHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <limits>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float contentScale = 2.0f;

const juce::Point<int> windowOrigin { 60, 40 };

using PluginHost::pumpFor;
using PluginHost::pumpUntil;
using PluginHost::run;

// The pixels of an X window as the server shows them, through a connection of
// our own (the framework's is its own business).
juce::Image captureWindow (juce::int64 windowId)
{
    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);
    if (display == nullptr)
        return {};

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display.get(), (Window) windowId, &attributes) == 0)
        return {};

    std::unique_ptr<XImage, int (*) (XImage*)> image (
        XGetImage (display.get(), (Window) windowId, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                   AllPlanes, ZPixmap),
        +[] (XImage* i) { return XDestroyImage (i); });
    if (image == nullptr)
        return {};

    juce::Image picture (juce::Image::ARGB, attributes.width, attributes.height, false);
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto p = XGetPixel (image.get(), x, y);
            pixels.setPixelColour (x, y,
                                   juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                 (juce::uint8) (p & 0xff)));
        }

    return picture;
}

// Where an X window's top-left pixel lies on the screen.
juce::Point<int> screenPositionOf (juce::int64 windowId)
{
    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);
    int x = 0, y = 0;
    Window child {};

    if (display != nullptr)
        XTranslateCoordinates (display.get(), (Window) windowId, DefaultRootWindow (display.get()), 0, 0, &x, &y,
                               &child);

    return { x, y };
}

// The largest difference in any colour channel.
int channelDifference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

void writePicture (const juce::Image& picture, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VELLOTAP_E2E_OUTPUT", {});
    if (folder.isEmpty())
        return;

    const auto file = juce::File (folder).getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    std::cout << "window picture: " << file.getFullPathName() << "\n";
}

class ScaledEditorWindowEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = PluginHost::load (PluginHost::Format::vst3, sampleRate, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->prepareToPlay (sampleRate, blockSize);

        // As a host on a screen at scale 2: the scale goes to the plug-in's
        // view, which sizes itself to match.
        editor = instance->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        editor->setScaleFactor (contentScale);

        window.setName ("VELLOTAP content-scale host");
        window.setBounds ({ windowOrigin, windowOrigin + juce::Point<int> (editor->getWidth(), editor->getHeight()) });
        window.addAndMakeVisible (editor);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);

        ASSERT_TRUE (pumpUntil ([this] { return findPluginWindow(); }))
            << "the plug-in's own window never showed at " << editor->getWidth() << " x " << editor->getHeight();
    }

    void TearDown() override
    {
        if (editor != nullptr)
        {
            window.removeChildComponent (editor);
            delete editor;
        }

        window.removeFromDesktop();
        instance.reset();
    }

    // The plug-in's X window inside ours, viewable at the editor's size.
    bool findPluginWindow()
    {
        const auto found = PluginHost::pluginWindowIn (window, editor->getWidth(), editor->getHeight());
        pluginWindow = found.substring (2).getHexValue64();
        return found.isNotEmpty();
    }

    // A point of the editor's layout, on the screen.
    juce::Point<int> onScreen (juce::Point<int> layoutPoint) const
    {
        return window.localPointToGlobal ((layoutPoint.toFloat() * contentScale).roundToInt());
    }

    void movePointerTo (juce::Point<int> layoutPoint)
    {
        const auto p = onScreen (layoutPoint);
        run ({ "xdotool", "mousemove", "--sync", juce::String (p.x), juce::String (p.y) });
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorEditor* editor = nullptr;
    juce::Component window;
    juce::int64 pluginWindow = 0;
};

juce::Image loadOfflinePicture()
{
    const juce::File file (juce::SystemStats::getEnvironmentVariable ("VELLOTAP_IDLE_PICTURE", {}));
    return file.existsAsFile() ? juce::ImageFileFormat::loadFrom (file) : juce::Image();
}

// Pixels of `offline` whose colour differs by more than `tolerance` from the
// window's at `origin`, looking at every `step`th pixel on each axis.
int differingPixels (const juce::Image& shown, juce::Point<int> origin, const juce::Image& offline, int tolerance,
                     int step, int* largest = nullptr)
{
    int differing = 0;

    for (int y = 0; y < offline.getHeight(); y += step)
        for (int x = 0; x < offline.getWidth(); x += step)
        {
            const auto d = channelDifference (shown.getPixelAt (origin.x + x, origin.y + y), offline.getPixelAt (x, y));
            differing += d > tolerance ? 1 : 0;

            if (largest != nullptr)
                *largest = juce::jmax (*largest, d);
        }

    return differing;
}

// Where in the window the offline picture fits best, from a sparse look.
juce::Point<int> whereItFits (const juce::Image& shown, const juce::Image& offline)
{
    juce::Point<int> best;
    int fewest = std::numeric_limits<int>::max();

    for (int y = 0; y + offline.getHeight() <= shown.getHeight(); ++y)
        for (int x = 0; x + offline.getWidth() <= shown.getWidth(); ++x)
            if (const auto d = differingPixels (shown, { x, y }, offline, 8, 16); d < fewest)
            {
                fewest = d;
                best = { x, y };
            }

    return best;
}

// The window (at `origin` in it) against the offline picture. The window is
// drawn by the same renderer as the offline picture, but in the pieces its
// repaints cover: a picture drawn resampled comes out a level or two apart
// where a piece's edge cuts across it. At most 4 levels on any pixel.
void expectTheOfflinePicture (const juce::Image& shown, juce::Point<int> origin, const juce::Image& offline,
                              const juce::String& name)
{
    ASSERT_TRUE (shown.isValid()) << "could not read the window back";
    writePicture (shown, name);
    ASSERT_TRUE (shown.getBounds().contains (offline.getBounds() + origin))
        << "the window is " << shown.getWidth() << " x " << shown.getHeight();

    int largest = 0;
    EXPECT_EQ (differingPixels (shown, origin, offline, 4, 1, &largest), 0) << "largest difference " << largest;
    std::cout << "largest difference from the offline picture: " << largest << " levels\n";
}

TEST_F (ScaledEditorWindowEndToEnd, ShowsTheEditorDrawnAtScaleTwo)
{
    EXPECT_EQ (editor->getWidth(), 2 * EditorLayout::editorWidth);
    EXPECT_EQ (editor->getHeight(), 2 * EditorLayout::editorHeight);

    // The pointer rests where the offline picture has it until the opening
    // flash is over and the pointer glow has settled (5 s at 30 frames).
    const auto offline = loadOfflinePicture();
    if (! offline.isValid())
        GTEST_SKIP() << "no offline picture (VELLOTAP_IDLE_PICTURE, from VellotapEditorPictures) to compare with";

    movePointerTo ({ IdlePicture::pointerX, IdlePicture::pointerY });
    pumpFor (7000);
    const auto shown = captureWindow (pluginWindow);
    EXPECT_EQ (shown.getBounds(), offline.getBounds());
    expectTheOfflinePicture (shown, {}, offline, "content-scale-2.png");
}

// The Standalone on a desktop whose XSETTINGS say Gdk/WindowScalingFactor 2,
// started and left idle with the pointer at the offline picture's place by
// check-standalone-at-scale-2.sh, which names its window.
TEST (StandaloneWindowAtDisplayScale2, ShowsTheEditorDrawnAtScaleTwo)
{
    const auto window = juce::SystemStats::getEnvironmentVariable ("VELLOTAP_STANDALONE_WINDOW", {});
    if (window.isEmpty())
        GTEST_SKIP() << "run through check-standalone-at-scale-2.sh, which starts the Standalone";

    const auto offline = loadOfflinePicture();
    ASSERT_TRUE (offline.isValid()) << "no offline picture (VELLOTAP_IDLE_PICTURE)";

    // The editor lies under the Standalone's bars; once found, the pointer
    // goes where the offline picture has it and the window settles.
    const auto id = window.getHexValue64();
    const auto editorAt = whereItFits (captureWindow (id), offline);
    const auto screen = screenPositionOf (id) + editorAt;
    run ({ "xdotool", "mousemove", "--sync", juce::String (screen.x + 2 * IdlePicture::pointerX),
           juce::String (screen.y + 2 * IdlePicture::pointerY) });
    juce::Thread::sleep (7000);

    std::cout << "the editor lies at " << editorAt.toString() << " in the Standalone's window\n";
    expectTheOfflinePicture (captureWindow (id), editorAt, offline, "standalone-display-scale-2.png");
}

// The pointer glow follows the real pointer on both axes, at points away from
// the centre and outside the window (where it stays on the nearest edge): the
// brightest gain over the idle picture lies there.
TEST_F (ScaledEditorWindowEndToEnd, PointerGlowFollowsTheRealPointer)
{
    movePointerTo ({ IdlePicture::pointerX, IdlePicture::pointerY });
    pumpFor (7000);
    const auto idle = captureWindow (pluginWindow);
    ASSERT_TRUE (idle.isValid());

    struct Case
    {
        juce::Point<int> pointer, glow; // editor pixels
    };

    const Case cases[] = {
        { { 398, 60 }, { 398, 60 } }, { { 200, 12 }, { 200, 12 } },   { { 12, 200 }, { 12, 200 } },
        { { -30, 250 }, { 0, 250 } }, { { 460, 150 }, { 412, 150 } }, { { 300, 470 }, { 300, 441 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pointer.toString());
        movePointerTo (c.pointer);
        pumpFor (400);
        const auto moved = captureWindow (pluginWindow);
        ASSERT_TRUE (moved.isValid());

        juce::Point<int> brightest;
        float gain = 0.0f;

        for (int y = 0; y < moved.getHeight(); ++y)
            for (int x = 0; x < moved.getWidth(); ++x)
            {
                const auto g = moved.getPixelAt (x, y).getBrightness() - idle.getPixelAt (x, y).getBrightness();
                if (g > gain)
                {
                    gain = g;
                    brightest = { x, y };
                }
            }

        EXPECT_GT (gain, 0.02f);
        EXPECT_LT ((brightest.toFloat() / contentScale).getDistanceFrom (c.glow.toFloat()), 4.0f)
            << "brightest gain at " << (brightest.toFloat() / contentScale).toString();
    }
}
} // namespace
