/*
 * Tests the rules screen recording relies on: how a requested capture rectangle is moved, shrunk
 * and made even so it lies on the desktop, how the first unused output path is picked from a base
 * name and an existence check, and how a part path is written as one line of an ffmpeg concat
 * list. The first three tests need no files or processes. The last one runs the real ffmpeg and
 * ffprobe to show those list lines read back correctly, and it is skipped when either tool is
 * missing.
 */
#include "platform/ScreenRecording.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace zentrova::platform {

// Lets gtest print a RecordingArea in failure messages as "WxH at (left, top)". gtest finds it by
// argument-dependent lookup because it sits in the type's own namespace.
void PrintTo(const RecordingArea& a, std::ostream* os) {
    *os << a.width << 'x' << a.height << " at (" << a.left << ", " << a.top << ')';
}

namespace {

struct FitCase {
    const char* what;
    RecordingArea desktop;
    RecordingArea area;
    RecordingArea expected;
};

TEST(ScreenRecordingRules, AnAreaIsFittedWhollyOntoTheDesktop) {
    const RecordingArea fullHd{0, 0, 1920, 1080};
    const RecordingArea odd{0, 0, 1367, 769};
    const RecordingArea leftAndAbove{-1920, -200, 3840, 1280};  // a display left of and above the primary one
    // The rows trace the rule. 1900+100 passes the 1920 edge, so left becomes 1920-100=1820 and
    // top becomes 1080-50=1030. On the desktop starting at -1920, the right edge is
    // -1920+3840=1920, so left is again 1820. Its bottom edge is -200+1280=1080, so top becomes
    // 980. An area too big for the odd 1367x769 desktop shrinks to the even 1366x768.
    const FitCase cases[] = {
        {"inside stays", fullHd, {100, 50, 200, 100}, {100, 50, 200, 100}},
        {"past the right and bottom edges", fullHd, {1900, 1070, 100, 50}, {1820, 1030, 100, 50}},
        {"touching the edges stays", fullHd, {1820, 1030, 100, 50}, {1820, 1030, 100, 50}},
        {"larger than the desktop", fullHd, {500, 300, 4000, 3000}, {0, 0, 1920, 1080}},
        {"odd desktop, past the edges", odd, {1300, 700, 100, 100}, {1267, 669, 100, 100}},
        {"odd desktop, larger: the even size that fits", odd, {10, 5, 2000, 1000}, {1, 1, 1366, 768}},
        {"negative origin, before it", leftAndAbove, {-2000, -300, 100, 100}, {-1920, -200, 100, 100}},
        {"negative origin, past the far edges", leftAndAbove, {1900, 1000, 100, 100}, {1820, 980, 100, 100}},
        {"negative origin, larger", leftAndAbove, {-1920, -200, 4000, 2000}, {-1920, -200, 3840, 1280}},
    };
    for (const FitCase& c : cases) {
        // Puts the row's label on any failure inside the loop, so the failing row is named.
        SCOPED_TRACE(c.what);
        const RecordingArea fitted = fitRecordingAreaToDesktop(c.area, c.desktop);
        EXPECT_EQ(fitted, c.expected);
        // Whatever the case, what the grabber gets is wholly on the desktop and even.
        EXPECT_GE(fitted.left, c.desktop.left);
        EXPECT_GE(fitted.top, c.desktop.top);
        // Uses less-or-equal so an area touching the far edge passes: 1820+100 equals 1920.
        EXPECT_LE(fitted.left + fitted.width, c.desktop.left + c.desktop.width);
        EXPECT_LE(fitted.top + fitted.height, c.desktop.top + c.desktop.height);
        // An odd size copied from the 1367x769 desktop would fail here.
        EXPECT_EQ(fitted.width % 2, 0);
        EXPECT_EQ(fitted.height % 2, 0);
    }
}

TEST(ScreenRecordingRules, TheFirstFreeNumberIsTakenAfterThePlainName) {
    // The folder holds a space, so paths are compared as whole strings and never split.
    const std::string base = "/home/ana/Proyecto uno/20250131_142503_video";
    struct Case {
        std::set<std::string> taken;
        std::string expected;
    };
    // The plain name is tried first, then _(1), _(2) and so on. A taken numbered name never blocks
    // the plain one.
    const Case cases[] = {
        {{}, base + ".mp4"},
        {{base + ".mp4"}, base + "_(1).mp4"},
        {{base + ".mp4", base + "_(1).mp4"}, base + "_(2).mp4"},
        {{base + ".mp4", base + "_(2).mp4"}, base + "_(1).mp4"},  // a gap is filled first
        {{base + "_(1).mp4"}, base + ".mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<std::string> asked;
        // The predicate records each path it is given and answers from the row's set.
        const auto taken = [&](const std::string& path) {
            asked.push_back(path);
            return c.taken.count(path) > 0;
        };
        // With .mp4 and _(2).mp4 taken, it asks .mp4 (taken), then _(1).mp4 (free), and returns
        // that.
        EXPECT_EQ(firstFreeRecordingPath(base, taken), c.expected);
        EXPECT_EQ(asked.back(), c.expected);  // asked with full paths, and the answer was asked last
    }
}

TEST(ScreenRecordingRules, AConcatEntryQuotesTheWholePathAndEscapesItsQuotes) {
    EXPECT_EQ(concatListEntry("/tmp/rec/part 1.mp4"), "file '/tmp/rec/part 1.mp4'\n");
    // Each quote ends the quoted text, adds an escaped quote, then reopens it, so it's becomes
    // it'\''s.
    EXPECT_EQ(concatListEntry("/tmp/it's/a'b.mp4"), "file '/tmp/it'\\''s/a'\\''b.mp4'\n");
    // Backslashes and hashes inside the quotes pass through unchanged.
    EXPECT_EQ(concatListEntry("/tmp/back\\slash #x.mp4"), "file '/tmp/back\\slash #x.mp4'\n");
}

// ffmpeg's concat reader is the one that has to read the list back: two parts whose folder
// and names hold quotes, spaces, a backslash and a hash join into one file of both lengths.
TEST(ScreenRecordingRules, FfmpegJoinsPartsListedByConcatEntriesWhateverTheirNames) {
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffmpeg.isEmpty() || ffprobe.isEmpty()) GTEST_SKIP() << "needs ffmpeg and ffprobe (scripts/install-deps.sh)";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The folder name holds a quote, a non-ASCII letter, a space and a hash.
    const QString folder = root.filePath("Ana's vídeos #1");
    ASSERT_TRUE(QDir().mkpath(folder));

    // Uses EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning void
    // and this lambda returns output. The helper waits up to 30 seconds and shows stderr on a
    // non-zero exit.
    const auto run = [](const QString& program, const QStringList& args) {
        QProcess process;
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput().trimmed();
    };
    std::string list;
    const QStringList parts{folder + "/part 'one'.mp4", folder + "/part \\two\\ 'x'.mp4"};
    for (int i = 0; i < parts.size(); ++i) {
        // Part i lasts i+1 seconds at 10 frames per second, so the parts have 10 and 20 frames.
        run(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=" + QString::number(i + 1),
                     "-c:v", "libx264", "-pix_fmt", "yuv420p", parts[i]});
        list += concatListEntry(parts[i].toStdString());
    }
    const QString listPath = folder + "/parts.txt";
    QFile listFile(listPath);
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write(QByteArray::fromStdString(list));
    listFile.close();

    const QString joined = folder + "/joined.mp4";
    // Without -safe 0, the concat reader refuses absolute paths like these. -c copy joins the
    // parts without re-encoding.
    run(ffmpeg, {"-v", "error", "-f", "concat", "-safe", "0", "-i", listPath, "-c", "copy", joined});
    // Decodes the first video stream and prints only its frame count.
    const QByteArray frames = run(ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                            "stream=nb_read_frames", "-of", "csv=p=0", joined});
    // 10 + 20 frames: both parts were found and joined whole.
    EXPECT_EQ(frames, "30");
}

}  // namespace
}  // namespace zentrova::platform
