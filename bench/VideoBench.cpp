// Screen recording with the real ffmpeg on a private X server whose screen keeps changing (a
// moving pointer and a band of text-like pixels redrawn 30 times a second, as a tester's
// steps give): frames kept against the nominal 60 a second, the start until the first frame,
// and the stop until the final file. The anchor is ffmpeg alone grabbing one frame.
#include "core/services/FileSystemService.h"
#include "core/services/VideoRecordingService.h"
#include "features/floating_button/presentation/VideoRecordingFlow.h"
#include "support/Await.h"
#include "support/ScopedXvfb.h"
#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using namespace zentrova;

// A 1920 x 1080 display, named in DISPLAY for the recorder, with a thread that keeps its
// content moving while it lives.
struct MovingDesktop {
    test::ScopedXvfb server{1920, 1080};
    QByteArray oldDisplay = qgetenv("DISPLAY");
    std::atomic<bool> running{true};
    std::thread painter;

    MovingDesktop() {
        qputenv("DISPLAY", server.display().toUtf8());
        painter = std::thread([this, display = server.display().toStdString()] {
            test::X11Desktop x(display);
            std::vector<std::uint32_t> band(1280 * 40);
            for (int tick = 0; running; ++tick) {
                for (int y = 0; y < 40; ++y) {
                    for (int i = 0; i < 1280; ++i) {
                        const bool ink = ((i + tick * 7) / 6 + y / 5) % 5 == 0 && y % 10 < 8;
                        band[static_cast<size_t>(y) * 1280 + i] = ink ? 0xff202020u : 0xfff4f4f4u;
                    }
                }
                x.paint(0, 100 + (tick % 12) * 40, 1280, 40, band);
                x.warpPointer(100 + (tick * 13) % 1000, 300 + (tick * 7) % 300);
                std::this_thread::sleep_for(std::chrono::milliseconds(33));
            }
        });
    }
    ~MovingDesktop() {
        running = false;
        painter.join();
        qputenv("DISPLAY", oldDisplay);
    }
};

ProjectEntity projectAt(const QString& folder) {
    ProjectEntity project;
    project.folderPath = folder;
    return project;
}

const VideoRecordingTarget k720p{QStringLiteral("Área personalizada"), QRectF(0, 0, 1280, 720)};

int countFrames(const QString& file) {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_packets", "-of", "csv=p=0", file});
    ffprobe.waitForFinished(60000);
    return ffprobe.readAllStandardOutput().trimmed().toInt();
}

// The CPU seconds the process has used so far.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    if (fields.size() < 13) return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

qint64 ffmpegChild() {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (text.contains("(ffmpeg)") && rest.size() > 1 && rest[1].toLongLong() == QCoreApplication::applicationPid() &&
            rest[0] != "Z") {
            return entry.toLongLong();
        }
    }
    return 0;
}

// What each recording benchmark records from: a desktop that keeps changing and a folder.
struct RecordingSetup {
    MovingDesktop desktop;
    QTemporaryDir folder;
    FileSystemService files;
    VideoRecordingService service{files};
};

// 10 s of a changing 1280 x 720 area: frames in the file against 60 a second of the time
// between the start's return and the stop, and how much of a core ffmpeg took meanwhile.
void BM_RecordingFramesAt60(benchmark::State& state) {
    RecordingSetup setup;
    for (auto _ : state) {
        auto session = test::await(setup.service.startRecording(projectAt(setup.folder.path()), k720p));
        QElapsedTimer wall;
        wall.start();
        const qint64 pid = ffmpegChild();
        const double cpuBefore = cpuSeconds(pid);
        test::pump(10000);
        const double cpu = cpuSeconds(pid) - cpuBefore;
        const double seconds = wall.nsecsElapsed() / 1e9;
        const auto result = test::await(session->stop());
        state.SetIterationTime(seconds);
        if (!result.fileExists) {
            state.SkipWithError("no file");
            return;
        }
        const int frames = countFrames(session->outputPath());
        state.counters["frames"] = frames;
        state.counters["ratio_to_60fps"] = frames / (60.0 * seconds);
        // The file is padded to a constant 60 a second with copies of earlier frames, and frames
        // arriving too close together are dropped: what the grabber delivered is the count in
        // the file less the copies plus the drops. ffmpeg leaves both out of its line when 0.
        const auto stats = QRegularExpression(R"(frame=\s*(\d+)[^\r\n]*?(?:dup=(\d+))?[^\r\n]*?(?:drop=(\d+))?[^\r\n]*speed)");
        QRegularExpressionMatch last;
        for (auto it = stats.globalMatch(session->log()); it.hasNext();) last = it.next();
        if (last.hasMatch()) {
            const double dup = last.captured(2).toDouble(), drop = last.captured(3).toDouble();
            const double delivered = last.captured(1).toDouble() - dup + drop;
            state.counters["delivered_ratio_to_60fps"] = delivered / (60.0 * seconds);
            state.counters["dup"] = dup;
            state.counters["drop"] = drop;
        }
        state.counters["ffmpeg_cores"] = cpu / seconds;
        state.counters["MB"] = result.fileSizeBytes / 1e6;
    }
}

// From the call of startRecording until it returns with frames being recorded, and until the
// first frame ffmpeg kept was grabbed (its wall-clock time, printed as the input's start).
void BM_StartRecordingToFirstFrame(benchmark::State& state) {
    RecordingSetup setup;
    double firstFrameMs = 0;
    for (auto _ : state) {
        const double calledAt = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        QElapsedTimer timer;
        timer.start();
        auto session = test::await(setup.service.startRecording(projectAt(setup.folder.path()), k720p));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        const auto start = QRegularExpression(R"(start: ([0-9.]+))").match(session->log());
        firstFrameMs += (start.captured(1).toDouble() - calledAt) * 1000;
        test::await(session->stop());
    }
    state.counters["first_frame_grabbed_ms"] = firstFrameMs / static_cast<double>(state.iterations());
    // The panel starts the recording once the HUD has settled (100 ms) after the countdown: an
    // estimate of the user's wait, the settle added to what was measured.
    state.counters["est_countdown_end_to_first_frame_ms"] =
        firstFrameMs / static_cast<double>(state.iterations()) + VideoRecordingFlow::kHudSettleMs;
}

// A 60 s recording paused twice (20 s, pause, 20 s, pause, 20 s): the stop, which ends the
// running part and joins the three, until the final file is there.
void BM_StopAfterTwoPauses(benchmark::State& state) {
    RecordingSetup setup;
    for (auto _ : state) {
        auto session = test::await(setup.service.startRecording(projectAt(setup.folder.path()), k720p));
        for (int span = 0; span < 2; ++span) {
            test::pump(20000);
            test::await(session->togglePause());
            test::pump(1000);
            test::await(session->togglePause());
        }
        test::pump(20000);
        QElapsedTimer timer;
        timer.start();
        const auto result = test::await(session->stop());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!result.fileExists) {
            state.SkipWithError("no file");
            return;
        }
        state.counters["MB"] = result.fileSizeBytes / 1e6;
        state.counters["frames"] = countFrames(session->outputPath());
    }
}

// The anchor: the ffmpeg process alone, grabbing one frame of the same display into a PNG.
void BM_FfmpegGrabsOneFrame(benchmark::State& state) {
    MovingDesktop desktop;
    QTemporaryDir folder;
    for (auto _ : state) {
        QProcess ffmpeg;
        QElapsedTimer timer;
        timer.start();
        ffmpeg.start("ffmpeg", {"-y", "-loglevel", "error", "-f", "x11grab", "-video_size", "1920x1080", "-i",
                                desktop.server.display() + "+0,0", "-frames:v", "1", folder.path() + "/frame.png"});
        ffmpeg.waitForFinished(30000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (ffmpeg.exitCode() != 0) state.SkipWithError(ffmpeg.readAllStandardError().constData());
    }
}

}  // namespace

BENCHMARK(BM_RecordingFramesAt60)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StartRecordingToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StopAfterTwoPauses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FfmpegGrabsOneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
