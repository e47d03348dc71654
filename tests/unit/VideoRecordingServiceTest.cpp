// Screen recording through ffmpeg children: the argument and naming rules, the failures a
// user meets (no ffmpeg, no folder, an ffmpeg that dies at once or ignores "q", a join that
// fails), and real recordings under a private X server with the real ffmpeg.
#include "core/services/FileSystemService.h"
#include "core/services/VideoRecordingService.h"
#include "core/utils/Failure.h"
#include "platform/ScreenRecording.h"
#include "support/ChildProcess.h"
#include "support/ScopedXvfb.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/types.h>

namespace zentrova {
namespace {

// Sets an environment variable for as long as the guard lives, then puts it back: to its old value
// if it had one, or unset if it had none. A variable that was set but empty therefore comes back
// set and empty.
class ScopedEnv {
public:
    // The members are initialised in declaration order, so whether the variable existed and its
    // old value are both read before qputenv overwrites them.
    ScopedEnv(const char* name, const QByteArray& value)
        : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (_had) {
            qputenv(_name, _old);
        } else {
            qunsetenv(_name);
        }
    }

private:
    // Kept as a pointer, not copied. The string passed in must outlive the guard, which the
    // literals used here do.
    const char* _name;
    // Needed besides _old because qgetenv gives an empty array both for an unset variable and for
    // one set to nothing.
    bool _had;
    QByteArray _old;
};

// Changes the process's working directory for one scope and restores the previous one when it
// ends. The ffmpeg lookup tests use it to control what the working directory holds.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const QString& path) : _old(QDir::currentPath()) { QDir::setCurrent(path); }
    ~ScopedCurrentDir() { QDir::setCurrent(_old); }

private:
    QString _old;
};

// Creates the parent folders and writes the body after a /bin/sh line, replacing any earlier
// content. The file is left readable, writable and executable by its owner alone. Returning the
// path lets a caller write a script and use it in one expression.
QString writeScript(const QString& path, const QString& body) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(("#!/bin/sh\n" + body).toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// An ffmpeg stand-in. As a join (its arguments hold "copy") it saves its arguments and the
// concat list it was given beside itself and runs JOIN; as a recorder it writes a few bytes
// into its part, says that it records, and runs RECORD.
QString fakeFfmpeg(const QString& dir, const QString& record, const QString& join) {
    // The script takes its last argument as the output path. It matches " copy " and " concat "
    // with spaces around the whole argument list, so only whole arguments count. As a join, "$7"
    // is the concat list, the seventh argument after -y -f concat -safe 0 -i. The JOIN text must
    // end the script, because after the case the recorder lines would run; every JOIN given here
    // ends with exit. As a recorder it writes "fragment", eight bytes, so a final size of 6 comes
    // from a join that wrote "joined".
    return writeScript(dir + "/ffmpeg", QStringLiteral(R"(here=$(dirname "$0")
for a; do last=$a; done
case " $* " in
*" copy "*)
  printf '%s\n' "$@" > "$here/join.args"
  case " $* " in *" concat "*) cp "$7" "$here/join.list" ;; esac
  )") + join + QStringLiteral(R"(
  ;;
esac
echo $$ > "$here/recorder.pid"
printf 'fragment' > "$last"
echo "Output #0, mp4, to '$last':" >&2
)") + record + "\n");
}

// Replaces the lookup with a fixed path, so a test runs the script it wrote whatever PATH holds.
class FixedFfmpegService : public VideoRecordingService {
public:
    FixedFfmpegService(FileSystemService& files, QString ffmpeg) : VideoRecordingService(files), _ffmpeg(std::move(ffmpeg)) {}
    std::optional<QString> _resolveFfmpegExecutable() const override { return _ffmpeg; }

private:
    QString _ffmpeg;
};

// A project that differs between tests only in its folder; the id and name are fixed.
ProjectEntity projectAt(const QString& folder) {
    ProjectEntity project;
    project.id = QStringLiteral("p1");
    project.name = QStringLiteral("qa");
    project.folderPath = folder;
    return project;
}

VideoRecordingTarget areaTarget(const QRectF& rect) { return {QStringLiteral("Área personalizada"), rect}; }

// Awaits the start and returns the Failure's message, or an empty string when the start succeeded.
// Any session that did start is dropped on return.
QString failureOf(QCoro::Task<std::shared_ptr<VideoRecordingSession>> task) {
    try {
        test::await(std::move(task));
    } catch (const Failure& failure) {
        return failure.message();
    }
    return {};
}

// Only plain files, sorted by name, so comparing with a QStringList does not depend on directory
// order.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// --- rules -----------------------------------------------------------------------------------

TEST(VideoRecordingRulesTest, NormalizesTheDrawnArea) {
    struct Case {
        QRectF drawn;
        QRect recorded;
    };
    // The first case rounds 20.5 up to 21 and 101.6 to the even 102, while 57.4 rounds to 57 and
    // is lifted to 58. The second expects each side raised to 16. The third rounds -20.5 to -21
    // and -0.4 to 0.
    const Case cases[] = {
        {QRectF(10.4, 20.5, 101.6, 57.4), QRect(10, 21, 102, 58)},  // halves away from zero, odd sizes made even
        {QRectF(0, 0, 9, 3), QRect(0, 0, 16, 16)},
        {QRectF(-20.5, -0.4, 200, 100), QRect(-21, 0, 200, 100)},  // a display left of the primary one
    };
    for (const auto& c : cases) {
        // On a mismatch the drawn origin is printed to tell the cases apart.
        EXPECT_EQ(VideoRecordingService::_normalizeRect(c.drawn), c.recorded) << c.drawn.x() << "," << c.drawn.y();
    }
}

TEST(VideoRecordingRulesTest, BuildsTheX11GrabberArguments) {
    // DISPLAY is fixed so the expected input ":99+10,21" is the display followed by the normalised
    // origin. "102x58" is the normalised size, both from the first case of the test above.
    const ScopedEnv display("DISPLAY", ":99");
    const QStringList expected{"-y", "-f", "x11grab", "-framerate", "60", "-video_size", "102x58", "-draw_mouse", "1",
                               "-probesize", "32", "-i", ":99+10,21", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt",
                               "yuv420p", "-movflags", "+faststart", "/tmp/qa/20250131_142503_video.mp4"};
    EXPECT_EQ(VideoRecordingService::buildFfmpegArgs("/tmp/qa/20250131_142503_video.mp4",
                                                     areaTarget(QRectF(10.4, 20.5, 101.6, 57.4))),
              expected);
}

TEST(VideoRecordingRulesTest, TakesTheFirstNameThatNeitherAFileNorLeftoverPartsHold) {
    QTemporaryDir folder;
    // The name carries the current second: tried again when the second turned meanwhile.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Built with the same generator the service uses, so the expected names share its prefix.
        const QString base = folder.path() + "/" + FileSystemService::generateDefaultFileName() + "_video";
        // Occupies the plain name and _(1), so the next free one is _(2).
        for (const QString& taken : {base + ".mp4", base + "_(1).mp4"}) QFile(taken).open(QIODevice::WriteOnly);
        const QString second = VideoRecordingService::_buildOutputPath(folder.path());
        // A crash leaves parts and no final file: that name is taken too.
        QFile(base + "_(2).part1.mp4").open(QIODevice::WriteOnly);
        const QString third = VideoRecordingService::_buildOutputPath(folder.path());
        // A base that no longer prefixes the result means the second turned between building it
        // and the call. The files made so far stay behind, but the next attempt uses a new base.
        if (!third.startsWith(base)) continue;
        EXPECT_EQ(second, base + "_(2).mp4");
        EXPECT_EQ(third, base + "_(3).mp4");
        return;
    }
    FAIL() << "the clock never held still for a second";
}

TEST(VideoRecordingRulesTest, QuotesAConcatListEntryWithAQuote) {
    // The quote closes the single-quoted text, is escaped, and reopens it, as the shell reads it:
    // it's becomes 'it'\''s'. The entry starts with "file " and ends in a newline.
    EXPECT_EQ(platform::concatListEntry("it's a part.mp4"), "file 'it'\\''s a part.mp4'\n");
}

// --- failures with stand-ins -----------------------------------------------------------------

TEST(VideoRecordingServiceTest, WithoutFfmpegFailsBeforeAnyFolderIsMade) {
    QTemporaryDir root;
    // PATH holds only an empty folder, and the working directory is the bare temporary root, so no
    // ffmpeg can be found anywhere.
    QDir().mkpath(root.path() + "/empty");
    const ScopedEnv path("PATH", (root.path() + "/empty").toUtf8());
    const ScopedCurrentDir here(root.path());
    FileSystemService files;
    VideoRecordingService service(files);
    const QString folder = root.path() + "/qa/nueva";
    EXPECT_EQ(failureOf(service.startRecording(projectAt(folder), areaTarget(QRectF(0, 0, 100, 100)))),
              "No se encontró ffmpeg empaquetado para iniciar la grabación.");
    // The lookup fails before the project folder would be made, so not even its parent exists.
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/qa"));
}

TEST(VideoRecordingServiceTest, FindsFfmpegInTheBundledPlaceFirstThenOnTheSearchPath) {
    QTemporaryDir root;
    // A file without execute permission is passed over.
    writeScript(root.path() + "/notexec/ffmpeg", "exit 0\n");
    QFile::setPermissions(root.path() + "/notexec/ffmpeg", QFileDevice::ReadOwner);
    // A directory named ffmpeg is passed over too.
    QDir().mkpath(root.path() + "/dironly/ffmpeg");
    const QString onPath = writeScript(root.path() + "/bin/ffmpeg", "exit 0\n");
    // Empty entries would mean the working directory, which holds an ffmpeg of its own.
    writeScript(root.path() + "/ffmpeg", "exit 0\n");
    // PATH starts, ends and has a gap with empty entries. Of its real entries, only bin holds an
    // executable ffmpeg file.
    const ScopedEnv path("PATH", (":" + root.path() + "/notexec::" + root.path() + "/dironly:" + root.path() + "/bin:")
                                     .toUtf8());
    const ScopedCurrentDir here(root.path());
    FileSystemService files;
    VideoRecordingService service(files);
    // The working directory's own ffmpeg is not chosen, so empty entries are skipped rather than
    // read as the working directory.
    EXPECT_EQ(service._resolveFfmpegExecutable(), onPath);

    // Written under the folder that is also the working directory, the bundled copy now wins over
    // the one on the search path.
    const QString bundled = writeScript(root.path() + "/third_party/ffmpeg/bin/ffmpeg", "exit 0\n");
    EXPECT_EQ(service._resolveFfmpegExecutable(), bundled);
}

TEST(VideoRecordingServiceTest, AFolderOfBlanksIsRefused) {
    QTemporaryDir root;
    FileSystemService files;
    // The script would start fine, so the refusal comes from the folder check, which treats a name
    // of spaces and tabs as no folder.
    FixedFfmpegService service(files, fakeFfmpeg(root.path() + "/tool", "exec sleep 60", "exit 0"));
    EXPECT_EQ(failureOf(service.startRecording(projectAt("  \t "), areaTarget(QRectF(0, 0, 100, 100)))),
              "La carpeta activa del proyecto no es válida.");
}

TEST(VideoRecordingServiceTest, AnFfmpegThatEndsAtOnceGivesItsCodeAndLastSixLines) {
    QTemporaryDir root;
    // Eight stderr lines, each ending in a byte that is not valid UTF-8, then exit code 3.
    const QString ffmpeg = writeScript(root.path() + "/tool/ffmpeg", R"(for i in 1 2 3 4 5 6 7 8; do echo "línea $i: \377" >&2; done
exit 3
)");
    FileSystemService files;
    FixedFfmpegService service(files, ffmpeg);
    const QString folder = root.path() + "/qa/nueva";
    EXPECT_EQ(failureOf(service.startRecording(projectAt(folder), areaTarget(QRectF(0, 0, 100, 100)))),
              QString("ffmpeg falló al arrancar (Código 3).\nLogs recientes:\n"
                      "línea 3: \uFFFD\nlínea 4: \uFFFD\nlínea 5: \uFFFD\nlínea 6: \uFFFD\nlínea 7: \uFFFD\nlínea 8: \uFFFD"));
    // The folder was made for the file; a start that failed leaves nothing in it.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(filesIn(folder), QStringList());
}

// True when /proc has no entry for the pid or its state is Z, exited but not yet reaped. The state
// is the field after the ") " that ends the command name; lastIndexOf finds that bracket even when
// the name holds one.
bool processGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// The pid the script wrote when it started recording. It is 0 when the file is missing or
// unreadable, which the callers' ASSERT_GT catches.
qint64 recorderPid(const QString& toolDir) {
    QFile file(toolDir + "/recorder.pid");
    file.open(QIODevice::ReadOnly);
    return file.readAll().trimmed().toLongLong();
}

TEST(VideoRecordingServiceTest, AnFfmpegThatIgnoresQuitIsKilledAndItsFileReported) {
    QTemporaryDir root;
    const QString tool = root.path() + "/tool";
    FileSystemService files;
    // exec hands the script's pid to sleep, so the pid read below is the process that ignores the
    // q and has to be killed.
    FixedFfmpegService service(files, fakeFfmpeg(tool, "exec sleep 60", "printf joined > \"$last\"; exit 0"));
    const QString folder = root.path() + "/qa";
    auto session = test::await(service.startRecording(projectAt(folder), areaTarget(QRectF(0, 0, 100, 100))));
    const qint64 pid = recorderPid(tool);
    ASSERT_GT(pid, 0);

    const VideoRecordingStopResult result = test::await(session->stop());
    EXPECT_TRUE(processGone(pid));
    // Six bytes: the join's "joined", not the recorder's part.
    EXPECT_EQ(result, (VideoRecordingStopResult{true, 6}));
    // The part and the join's list are gone; only the final file stays.
    EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(session->outputPath()).fileName()});
}

TEST(VideoRecordingServiceTest, AJoinThatFailsReportsNoFileAndKeepsTheParts) {
    QTemporaryDir root;
    const QString tool = root.path() + "/tool";
    FileSystemService files;
    // The recorder finishes on "q"; the join leaves half a file and fails.
    FixedFfmpegService service(files, fakeFfmpeg(tool, "read command; exit 0", "printf half > \"$last\"; exit 1"));
    const QString folder = root.path() + "/qa";
    auto session = test::await(service.startRecording(projectAt(folder), areaTarget(QRectF(0, 0, 100, 100))));
    // A pause followed by a resume starts a second recorder, hence two parts.
    test::await(session->togglePause());
    EXPECT_TRUE(session->isPaused());
    test::await(session->togglePause());
    EXPECT_FALSE(session->isPaused());

    const VideoRecordingStopResult result = test::await(session->stop());
    EXPECT_EQ(result, (VideoRecordingStopResult{false, 0}));
    // chopped(4) drops ".mp4", leaving the stem the parts' and list's names are built on.
    const QString stem = session->outputPath().chopped(4);
    const QString name = QFileInfo(stem).fileName();
    // The parts stay, and neither the list nor the .joining file is left behind.
    EXPECT_EQ(filesIn(folder), (QStringList{name + ".part1.mp4", name + ".part2.mp4"}));

    // The parts were joined by copying their streams, named relative to the list beside them,
    // the join running in their folder, into a file of its own that a failure removes.
    QFile args(tool + "/join.args"), list(tool + "/join.list");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The seventh argument is the list's bare name, which the script copied as "$7" from the
    // folder it ran in.
    EXPECT_EQ(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"-y", "-f", "concat", "-safe", "0", "-i", name + ".parts.txt", "-c", "copy", "-movflags",
                           "+faststart", stem + ".joining.mp4"}));
    EXPECT_EQ(list.readAll(), QByteArray::fromStdString(platform::concatListEntry((name + ".part1.mp4").toStdString()) +
                                                        platform::concatListEntry((name + ".part2.mp4").toStdString())));
}

TEST(VideoRecordingServiceTest, AnFfmpegThatEndsByItselfIsReportedAndCannotBePaused) {
    QTemporaryDir root;
    const QString tool = root.path() + "/tool";
    FileSystemService files;
    // The recorder exits by itself after 0.3 s with code 0.
    FixedFfmpegService service(files, fakeFfmpeg(tool, "sleep 0.3; exit 0", "printf joined > \"$last\"; exit 0"));
    auto session = test::await(service.startRecording(projectAt(root.path() + "/qa"), areaTarget(QRectF(0, 0, 100, 100))));
    bool ended = false;
    // Connected before waiting so the end is not missed; waitUntil runs events until the flag is
    // set.
    QObject::connect(session.get(), &VideoRecordingSession::recorderEnded, [&ended] { ended = true; });
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));

    QString failure;
    try {
        test::await(session->togglePause());
    } catch (const Failure& f) {
        failure = f.message();
    }
    EXPECT_EQ(failure, "ffmpeg ya no está grabando: la grabación no se puede pausar.");
    EXPECT_FALSE(session->isPaused());
    // What it recorded is still made into the file.
    EXPECT_EQ(test::await(session->stop()), (VideoRecordingStopResult{true, 6}));
}

// --- real recordings -------------------------------------------------------------------------

std::map<QString, QString> probe(const QString& file) {
    // Asks ffprobe for the first video stream's codec, size and counted packets and for the
    // container's duration, one key=value per line.
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                              "stream=codec_name,width,height,nb_read_packets:format=duration", "-of",
                              "default=noprint_wrappers=1", file});
    // Waits up to 30 s. If ffprobe is missing or times out, the output is empty and every lookup
    // below gives an empty string.
    ffprobe.waitForFinished(30000);
    std::map<QString, QString> values;
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // section with start 1 and no end keeps all the text after the first '=', even if it holds
        // more.
        values[line.section('=', 0, 0)] = line.section('=', 1);
    }
    return values;
}

// The types of the file's top-level boxes, in order.
QStringList topLevelBoxes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QStringList boxes;
    qint64 at = 0;
    // Each box starts with a 32-bit big-endian size and four type characters; a size of 1 means a
    // 64-bit size follows in the next eight bytes. For a 32-byte ftyp at 0, the next box is read
    // at 32.
    while (at + 8 <= file.size()) {
        file.seek(at);
        const QByteArray header = file.read(16);
        quint64 size = qFromBigEndian<quint32>(header.constData());
        if (size == 1 && header.size() == 16) size = qFromBigEndian<quint64>(header.constData() + 8);
        // A size below 8, 0 included, would not move the offset past the header, so the walk stops
        // there.
        if (size < 8) break;
        boxes.append(QString::fromLatin1(header.mid(4, 4)));
        at += static_cast<qint64>(size);
    }
    return boxes;
}

// The ffmpeg children of a process.
QList<qint64> ffmpegChildrenOf(qint64 parent) {
    QList<qint64> found;
    // Each numeric entry in /proc is a process; its stat line holds the pid, the command name in
    // brackets, the state, the parent pid and more.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < 0) continue;
        // rest[0] is the state and rest[1] the parent pid; zombies are left out since they no
        // longer record.
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (text.mid(open + 1, close - open - 1) == "ffmpeg" && rest.size() > 1 && rest[1].toLongLong() == parent &&
            rest[0] != "Z") {
            found.append(pid);
        }
    }
    return found;
}

// Each test gets a 640 x 480 X server with DISPLAY pointing at it. Members are destroyed in
// reverse order: the service first, then the folder, then DISPLAY is put back, and the server
// stops last.
class VideoRecordingX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_xvfb.ok());
        // Set only once the server is known to run; a failed ASSERT in SetUp skips the test body.
        _display = std::make_unique<ScopedEnv>("DISPLAY", _xvfb.display().toUtf8());
    }

    test::ScopedXvfb _xvfb{640, 480};
    std::unique_ptr<ScopedEnv> _display;
    QTemporaryDir _root;
    FileSystemService _files;
    VideoRecordingService _service{_files};
};

TEST_F(VideoRecordingX11Test, PausedSpansAreLeftOutOfTheFileWhoseIndexComesFirst) {
    // A folder name that ffmpeg would read as a URL's fragment and query if it read it at all.
    const QString folder = _root.path() + "/Bug #12? (ñ) -x";
    // At the screen's right edge, 101 pixels wide: made even, the area is moved one pixel left.
    auto session = test::await(_service.startRecording(projectAt(folder), areaTarget(QRectF(539, 100, 101, 80))));
    // 1.5 s recorded, 1 s paused, 1.5 s recorded: the file should last about 3 s, not 4.
    test::pump(1500);
    test::await(session->togglePause());
    test::pump(1000);
    test::await(session->togglePause());
    test::pump(1500);
    const VideoRecordingStopResult result = test::await(session->stop());

    // On failure, the last 2000 characters of the recorder's log are printed.
    ASSERT_TRUE(result.fileExists) << session->log().right(2000).toStdString();
    EXPECT_EQ(result.fileSizeBytes, QFileInfo(session->outputPath()).size());
    EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(session->outputPath()).fileName()});
    auto info = probe(session->outputPath());
    EXPECT_EQ(info["codec_name"], "h264");
    // 101 made even is 102; the height of 80 is already even.
    EXPECT_EQ(info["width"], "102");
    EXPECT_EQ(info["height"], "80");
    EXPECT_NEAR(info["duration"].toDouble(), 3.0, 0.5);
    const QStringList boxes = topLevelBoxes(session->outputPath());
    ASSERT_TRUE(boxes.contains("moov") && boxes.contains("mdat")) << boxes.join(' ').toStdString();
    // moov before mdat is the layout +faststart asks for.
    EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat")) << boxes.join(' ').toStdString();
}

TEST_F(VideoRecordingX11Test, APartOfAKilledFfmpegStaysReadable) {
    const QString folder = _root.path() + "/qa";
    auto session = test::await(_service.startRecording(projectAt(folder), areaTarget(QRectF(0, 0, 320, 240))));
    bool ended = false;
    QObject::connect(session.get(), &VideoRecordingSession::recorderEnded, [&ended] { ended = true; });
    // 2.5 s at 60 frames a second leaves room for the 90 packets asked for below.
    test::pump(2500);
    // Exactly one ffmpeg of this process: the live recorder.
    const auto children = ffmpegChildrenOf(QCoreApplication::applicationPid());
    ASSERT_EQ(children.size(), 1);
    ::kill(static_cast<pid_t>(children.first()), SIGKILL);
    // Killed with SIGKILL, ffmpeg had no chance to finish its file, so the part must be readable
    // as it stands.
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));

    // The first part carries the final name with .part1 before .mp4.
    auto info = probe(session->outputPath().chopped(4) + ".part1.mp4");
    EXPECT_EQ(info["codec_name"], "h264");
    EXPECT_GE(info["nb_read_packets"].toInt(), 90) << "at least 1.5 s at 60 frames a second";
    // The stop still makes a final file out of the part.
    EXPECT_TRUE(test::await(session->stop()).fileExists);
}

TEST_F(VideoRecordingX11Test, TheRecorderEndsWithItsKilledProcessAndLeavesAReadablePart) {
    const QString folder = _root.path() + "/qa";
    // The helper program starts recording into the folder and prints a line starting with
    // "recording". Its stderr is shown if that line never comes.
    test::ChildProcess helper(ZENTROVA_RECORDING_HELPER, {folder}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(helper.waitForLineStartingWith("recording", 10000)) << helper.standardError().toStdString();
    test::pump(2000);
    const auto children = ffmpegChildrenOf(helper.pid());
    ASSERT_EQ(children.size(), 1);
    ::kill(static_cast<pid_t>(helper.pid()), SIGKILL);
    // The helper was killed outright, so none of its own shutdown ran. Its ffmpeg child must still
    // end within 5 s.
    EXPECT_TRUE(test::waitUntil([&] { return processGone(children.first()); }, 5000));

    // The one part left behind, found by its suffix since the name carries the time.
    const QStringList parts = QDir(folder).entryList({"*.part1.mp4"}, QDir::Files);
    ASSERT_EQ(parts.size(), 1);
    auto info = probe(folder + "/" + parts.first());
    EXPECT_EQ(info["codec_name"], "h264");
    EXPECT_GE(info["nb_read_packets"].toInt(), 90) << "at least 1.5 s at 60 frames a second";
}

TEST_F(VideoRecordingX11Test, ASessionDroppedWhileRecordingIsFinishedIntoItsFinalFile) {
    // The process quitting mid-recording (the system closed) drops the session without a stop.
    const QString folder = _root.path() + "/qa";
    QString output;
    {
        // Leaving this block destroys the session without a stop.
        auto session = test::await(_service.startRecording(projectAt(folder), areaTarget(QRectF(0, 0, 320, 240))));
        output = session->outputPath();
        test::pump(1000);
        test::await(session->togglePause());
        // Resumed at once, so the second second goes into a second part and the file lasts about 2
        // s.
        test::await(session->togglePause());
        test::pump(1000);
    }
    EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(output).fileName()});
    auto info = probe(output);
    EXPECT_EQ(info["codec_name"], "h264");
    EXPECT_NEAR(info["duration"].toDouble(), 2.0, 0.5);
    // No ffmpeg of this process is left running once the session is gone.
    EXPECT_TRUE(ffmpegChildrenOf(QCoreApplication::applicationPid()).isEmpty());
}

}  // namespace
}  // namespace zentrova
