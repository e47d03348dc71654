// Grabs and clipboard on real X servers that the tests start and paint themselves.
#include "core/services/NativeScreenCaptureService.h"
#include "platform/ScreenGrabber.h"
#include "support/ChildProcess.h"
#include "support/ScopedXvfb.h"
#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using test::ScopedXvfb;
using test::X11Desktop;

// An opaque ARGB pixel built from the position. Red is the low byte of x+salt, green the low byte
// of y, and blue the low byte of 7x+3y+salt. For example, (10,100,99) gives red 109, green 100,
// blue 469&255 = 213, so a salted screen differs from an unsalted one at every pixel.
std::uint32_t patternAt(int x, int y, int salt = 0) {
    return 0xFF000000u | (static_cast<std::uint32_t>((x + salt) & 0xFF) << 16) |
           (static_cast<std::uint32_t>(y & 0xFF) << 8) | static_cast<std::uint32_t>((x * 7 + y * 3 + salt) & 0xFF);
}

// Row-major, one patternAt value per pixel, in the layout X11Desktop::paint receives.
std::vector<std::uint32_t> pattern(int width, int height, int salt = 0) {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = patternAt(x, y, salt);
    }
    return pixels;
}

// What the screen shows at (x, y): the pattern with the cursor image laid over it, its
// top-left corner at the pointer position.
QRgb expectedAt(int x, int y, const X11Desktop::Cursor& cursor, int salt = 0) {
    const std::uint32_t below = patternAt(x, y, salt);
    const int cx = x - cursor.x, cy = y - cursor.y;
    if (cx < 0 || cy < 0 || cx >= cursor.width || cy >= cursor.height) return below;
    const std::uint32_t c = cursor.argb[static_cast<size_t>(cy) * cursor.width + cx];
    // The cursor channel is added as it is, and only the screen below is scaled by 255-alpha with
    // rounding. For example, a channel of 64 at alpha 128 over 200 gives 64 + (200*127+127)/255 =
    // 64 + 100 = 164.
    const std::uint32_t alpha = c >> 24, inverse = 255 - alpha;
    const auto mix = [&](int shift) {
        return ((c >> shift) & 0xFF) + ((((below >> shift) & 0xFF) * inverse + 127) / 255);
    };
    return qRgb(static_cast<int>(mix(16)), static_cast<int>(mix(8)), static_cast<int>(mix(0)));
}

// With no rect the whole screen is captured. The PNG bytes from the service are decoded back into
// an image for pixel checks.
QImage grab(const QString& display, std::optional<QRectF> rect = std::nullopt) {
    NativeScreenCaptureService service(platform::ScreenGrabber::create(display.toLocal8Bit().constData()));
    return QImage::fromData(test::await(service.capturePngBytes(rect)));
}

TEST(ScreenCapture, TheGrabIsExactlyTheScreenWithTheCursorOpaque) {
    ScopedXvfb server(320, 200);
    ASSERT_TRUE(server.ok());
    X11Desktop desktop(server.display().toStdString());
    ASSERT_TRUE(desktop.ok());
    desktop.paint(0, 0, 320, 200, pattern(320, 200));
    desktop.warpPointer(100, 60);
    const X11Desktop::Cursor cursor = desktop.cursor();
    // Confirms the warp took effect, so expectedAt places the cursor where it really is.
    ASSERT_EQ(cursor.x, 100);
    ASSERT_GT(cursor.width, 0);

    const QImage image = grab(server.display());
    ASSERT_EQ(image.size(), QSize(320, 200));
    // The grab must be opaque, so pixels compare equal to qRgb values, whose alpha is 255.
    EXPECT_FALSE(image.hasAlphaChannel());
    int cursorPixels = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const QRgb expected = expectedAt(x, y, cursor);
            ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
            // Counts the pixels where the blended cursor differs from the bare pattern.
            cursorPixels += expected != patternAt(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(cursorPixels, 10);  // the cursor is really in the picture
}

TEST(ScreenCapture, CropsFollowTheRoundingAndClampingRules) {
    ScopedXvfb server(320, 200);
    ASSERT_TRUE(server.ok());
    X11Desktop desktop(server.display().toStdString());
    desktop.paint(0, 0, 320, 200, pattern(320, 200));
    desktop.warpPointer(319, 199);  // the cursor out of the way, in the last pixel

    // x 10.5 rounds to 11. The far corner (29,39) therefore maps to the screen at (11+29, 20+39) =
    // (40, 59).
    const QImage crop = grab(server.display(), QRectF(10.5, 20, 30, 40));
    ASSERT_EQ(crop.size(), QSize(30, 40));
    EXPECT_EQ(crop.pixel(0, 0), patternAt(11, 20));
    EXPECT_EQ(crop.pixel(29, 39), patternAt(40, 59));
    // A zero width still yields one column.
    EXPECT_EQ(grab(server.display(), QRectF(50, 50, 0, 10)).size(), QSize(1, 10));
    // A rect starting at x 400 lies past the 320-wide screen and is clamped to a one-pixel strip
    // at the last column, x 319.
    const QImage strip = grab(server.display(), QRectF(400, 10, 50, 20));
    ASSERT_EQ(strip.size(), QSize(1, 20));
    EXPECT_EQ(strip.pixel(0, 0), patternAt(319, 10));
}

TEST(ScreenCapture, ASecondDisplayToTheRightIsPartOfTheGrab) {
    // One X screen 640 wide, split into two 320-wide monitors side by side. The right one is
    // painted with salt 99 so its pixels differ from the left one's.
    ScopedXvfb server(640, 200, {{0, 0, 320, 200}, {320, 0, 320, 200}});
    ASSERT_TRUE(server.ok());
    X11Desktop desktop(server.display().toStdString());
    desktop.paint(0, 0, 320, 200, pattern(320, 200));
    desktop.paint(320, 0, 320, 200, pattern(320, 200, 99));
    desktop.warpPointer(5, 5);
    const QImage image = grab(server.display());
    ASSERT_EQ(image.size(), QSize(640, 200));
    // Screen x 330 is x 10 of the right monitor's own pattern.
    EXPECT_EQ(image.pixel(330, 100), patternAt(10, 100, 99));
    EXPECT_EQ(image.pixel(639, 199), patternAt(319, 199, 99));
    const QImage right = grab(server.display(), QRectF(320, 0, 320, 200));
    EXPECT_EQ(right.pixel(0, 0), patternAt(0, 0, 99));
}

TEST(ScreenCapture, TheOneShotCommandWritesTheSameCaptureStripByStrip) {
    ScopedXvfb server(320, 700);  // taller than one strip of the command's buffer
    ASSERT_TRUE(server.ok());
    X11Desktop desktop(server.display().toStdString());
    desktop.paint(0, 0, 320, 700, pattern(320, 700));
    desktop.warpPointer(40, 650);
    const X11Desktop::Cursor cursor = desktop.cursor();
    test::ScopedUserFolders folders;
    // Runs the standalone command against the test server. It returns the exit code and the
    // trimmed stdout, which holds the written file's path.
    const auto run = [&](const QStringList& args) {
        QProcess shot;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", server.display());
        shot.setProcessEnvironment(env);
        shot.start(QStringLiteral(ZENTROVA_SHOT), args);
        shot.waitForFinished(20000);
        return std::make_pair(shot.exitCode(), QString::fromLocal8Bit(shot.readAllStandardOutput()).trimmed());
    };
    const auto [code, path] = run({folders.root() + "/qa"});
    ASSERT_EQ(code, 0);
    const QImage whole(path);
    ASSERT_EQ(whole.size(), QSize(320, 700));
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(whole.pixel(x, y), expectedAt(x, y, cursor)) << x << "," << y;
    }
    // The colon in the name comes out as an underscore in the file name, and the region follows
    // the same rounding as the crop test.
    const auto [regionCode, regionPath] = run({folders.root() + "/qa", "--region=10.5,600,30,40", "--name=a:b"});
    ASSERT_EQ(regionCode, 0);
    EXPECT_TRUE(regionPath.endsWith("/qa/a_b.png"));
    const QImage region(regionPath);
    ASSERT_EQ(region.size(), QSize(30, 40));
    EXPECT_EQ(region.pixel(0, 0), expectedAt(11, 600, cursor));
    // A region of only two numbers is rejected with exit code 1.
    EXPECT_EQ(run({folders.root() + "/qa", "--region=1,2"}).first, 1);
}

// Reads the clipboard of the given server through xclip, asking for one MIME target.
QByteArray readClipboard(const QString& display, const QString& target) {
    QProcess xclip;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    xclip.setProcessEnvironment(env);
    xclip.start("xclip", {"-selection", "clipboard", "-t", target, "-o"});
    xclip.waitForFinished(10000);
    return xclip.readAllStandardOutput();
}

TEST(CaptureEndToEnd, ACaptureLandsInTheFolderAndOnTheClipboardOfOtherPrograms) {
    ScopedXvfb server(320, 200);
    ASSERT_TRUE(server.ok());
    X11Desktop desktop(server.display().toStdString());
    desktop.paint(0, 0, 320, 200, pattern(320, 200));
    desktop.warpPointer(300, 180);
    const X11Desktop::Cursor cursor = desktop.cursor();

    test::ScopedUserFolders folders;
    auto env = folders.environment();
    env.insert("DISPLAY", server.display());
    test::ChildProcess floating(QStringLiteral(ZENTROVA_PROBE), {"--capture", folders.root() + "/qa"}, env);
    // The probe prints "ready" before it accepts commands, then answers "capture x y w h" with a
    // line "captured <path>".
    ASSERT_TRUE(floating.waitForLineStartingWith("ready"));
    floating.write("capture 20 30 100 50\n");
    ASSERT_TRUE(floating.waitForLineStartingWith("captured", 10000)) << floating.standardError().toStdString();
    // The second space-separated field of the last line is the saved file's path.
    const QString path = floating.lines().back().text.section(' ', 1);

    const QImage saved(path);
    ASSERT_EQ(saved.size(), QSize(100, 50));
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) ASSERT_EQ(saved.pixel(x, y), expectedAt(x + 20, y + 30, cursor)) << x << "," << y;
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(readClipboard(server.display(), "image/png"), file.readAll());  // the very bytes of the file
    const QImage bmp = QImage::fromData(readClipboard(server.display(), "image/bmp"), "BMP");
    ASSERT_EQ(bmp.size(), QSize(100, 50));
    // The alpha bits are forced to opaque before comparing, so only the colour must match between
    // the BMP and the saved PNG.
    EXPECT_EQ(bmp.pixel(7, 9) | 0xFF000000u, saved.pixel(7, 9));
}

}  // namespace
}  // namespace zentrova
