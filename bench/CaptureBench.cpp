// The capture path at three desktop sizes, on private X servers showing a screenshot-like
// scene (windows, text, panels, a photo), against what users would run instead.
#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "platform/ScreenGrabber.h"
#include "support/ChildProcess.h"
#include "support/ScopedXvfb.h"
#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

namespace {

using namespace zentrova;

// A desktop as a tester has it: a photo wallpaper, application windows with title bars,
// toolbars, text and tables, some coloured panels.
QImage scene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(210, 160, 110));
    p.fillRect(image.rect(), sky);
    // Fixed seed 11 keeps the blobs and the numbers in the text the same on every run.
    std::mt19937 random(11);
    // The blob count scales with area: 1920x1080 gives 518 blobs and 3840x2160 gives 2073.
    for (int i = 0; i < width * height / 4000; ++i) {  // photo-like texture: soft blobs
        QRadialGradient blob(random() % width, random() % height, 20 + random() % 80);
        blob.setColorAt(0, QColor(random() % 256, random() % 256, random() % 256, 90));
        blob.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(image.rect(), blob);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    p.setFont(font);
    // One window per 900 pixels of width, with at least two: 1920 gives 2, 3840 gives 4 and 7680
    // gives 8.
    const int windows = std::max(2, width / 900);
    for (int w = 0; w < windows; ++w) {
        const QRect frame(w * width / windows + 20, 40 + (w % 2) * 60, width / windows - 40, height - 160);
        p.fillRect(frame, QColor(250, 250, 250));
        p.fillRect(QRect(frame.topLeft(), QSize(frame.width(), 32)), QColor(30, 136, 229));
        p.setPen(Qt::white);
        p.drawText(frame.adjusted(12, 8, 0, 0), QStringLiteral("Zentrova QA - caso de prueba %1").arg(w + 1));
        p.fillRect(QRect(frame.left(), frame.top() + 32, 180, frame.height() - 32), QColor(236, 239, 241));
        p.setPen(QColor(40, 40, 40));
        // Rows are 18 pixels apart and stop 10 pixels above the frame's bottom edge.
        for (int line = 0; frame.top() + 60 + line * 18 < frame.bottom() - 10; ++line) {
            p.drawText(frame.left() + 12, frame.top() + 60 + line * 18, QStringLiteral("Elemento %1").arg(line));
            p.drawText(frame.left() + 200, frame.top() + 60 + line * 18,
                       QStringLiteral("Paso %1: abrir el formulario, escribir el valor %2 y guardar; resultado OK")
                           .arg(line)
                           .arg(random() % 100000));
            if (line % 7 == 0) p.fillRect(frame.left() + 200, frame.top() + 64 + line * 18, 300, 1, Qt::lightGray);
        }
        p.fillRect(QRect(frame.right() - 260, frame.top() + 60, 220, 120), QColor(255, 193, 7));
    }
    p.fillRect(QRect(0, height - 40, width, 40), QColor(33, 33, 33));
    return image;
}

// A private X server together with the picture painted onto it; the server lives as long as this
// entry.
struct Desktop {
    std::unique_ptr<test::ScopedXvfb> server;
    QImage picture;
};

// Caches one Desktop per size in a function-level static map, so each resolution's server is
// started and painted once and then shared by every benchmark that asks for that size. Nothing
// here erases an entry, so the servers stay up until the program exits.
Desktop& desktopOf(int width, int height) {
    static std::map<std::pair<int, int>, Desktop> desktops;
    Desktop& d = desktops[{width, height}];
    // A freshly inserted map entry has no server yet, which marks the first request for this size.
    if (!d.server) {
        d.server = std::make_unique<test::ScopedXvfb>(width, height);
        d.picture = scene(width, height);
        test::X11Desktop x(d.server->display().toStdString());
        // Copies each RGB32 row, 4 bytes per pixel, into one packed buffer of width*height 32-bit
        // pixels for X11Desktop::paint.
        std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            std::memcpy(&pixels[static_cast<size_t>(y) * width], d.picture.constScanLine(y), static_cast<size_t>(width) * 4);
        }
        x.paint(0, 0, width, height, pixels);
        // Centres the pointer, for example at (960, 540) on 1920x1080.
        x.warpPointer(width / 2, height / 2);
    }
    return d;
}

// Grab with cursor, encode, write and flush, in a resident process (buffers warm).
void BM_CaptureToFile(benchmark::State& state) {
    // The width and height come from the Args pairs given at registration.
    Desktop& desktop = desktopOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QTemporaryDir folder;
    NativeScreenCaptureService screen(
        platform::ScreenGrabber::create(desktop.server->display().toLocal8Bit().constData()));
    FileSystemService files;
    // This first capture runs before the timed loop, so one-time setup is not counted in the
    // timings.
    QByteArray png = test::await(screen.capturePngBytes(std::nullopt));  // warm up
    for (auto _ : state) {
        png = test::await(screen.capturePngBytes(std::nullopt));
        test::await(files.saveRawPngBytes(png, folder.path() + "/capture"));
    }
    QByteArray reference;
    QBuffer buffer(&reference);
    buffer.open(QIODevice::WriteOnly);
    // Re-encodes the last capture with Qt's PNG writer. A size_vs_qt_png below 1 means the
    // captured PNG is smaller; for example, 3 MB against 4 MB gives 0.75.
    QImage::fromData(png).save(&buffer, "PNG");
    state.counters["png_MB"] = png.size() / 1e6;
    state.counters["size_vs_qt_png"] = static_cast<double>(png.size()) / reference.size();
}

// Runs one process to its end, timing it as one iteration; gives its standard output.
QByteArray timedRun(benchmark::State& state, const QProcessEnvironment& env, const QString& program,
                    const QStringList& args) {
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    // The timer starts before start(), so process launch and start-up are part of each iteration.
    process.start(program, args);
    // Waits up to 60 seconds; the elapsed time goes to SetIterationTime, which the UseManualTime
    // registrations report.
    process.waitForFinished(60000);
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    // A nonzero exit code marks the benchmark as failed, using the process's stderr as the
    // message.
    if (process.exitCode() != 0) state.SkipWithError(process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

// One whole process that captures the desktop into a folder.
void wholeProcess(benchmark::State& state, const QString& program, const std::function<QStringList(QString)>& args) {
    Desktop& desktop = desktopOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QTemporaryDir folder;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", desktop.server->display());
    // n numbers the outputs shot0.png, shot1.png, and so on, so each run is given a new file name.
    int n = 0;
    for (auto _ : state) timedRun(state, env, program, args(folder.path() + QStringLiteral("/shot%1.png").arg(n++)));
}

void BM_ZentrovaShotProcess(benchmark::State& state) {
    // Passes only the folder: section('/', 0, -2) drops the last path component, so .../shot3.png
    // becomes the temporary folder.
    wholeProcess(state, ZENTROVA_SHOT, [](const QString& file) { return QStringList{file.section('/', 0, -2)}; });
}
void BM_ScrotProcess(benchmark::State& state) {
    wholeProcess(state, QStringLiteral("scrot"), [](const QString& file) { return QStringList{"-o", file}; });
}

// A panel process that has captured the 3840x2160 desktop (and so put it on the clipboard).
struct CapturingPanel {
    // The members are built in declaration order, so folders already exists when env is
    // initialised from it.
    test::ScopedUserFolders folders;
    QProcessEnvironment env;
    std::unique_ptr<test::ChildProcess> process;
    bool ready = false;

    explicit CapturingPanel(const Desktop& desktop) : env(folders.environment()) {
        env.insert("DISPLAY", desktop.server->display());
        process = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_PROBE),
                                                       QStringList{"--capture", folders.root() + "/qa"}, env);
        // Waits for the probe's "ready" line before it sends the capture command.
        process->waitForLineStartingWith("ready");
        process->write("capture\n");
        // ready is true only if a "captured" line arrives within 20 seconds; both paste benchmarks
        // skip otherwise.
        ready = process->waitForLineStartingWith("captured", 20000);
    }
};

// A capture of 3840x2160 put on the clipboard by the panel, pasted by another process:
// a running program (request, answer, whole property read), and the xclip command
// (which adds its own start-up).
void BM_PasteOf4KCaptureIntoRunningProgram(benchmark::State& state) {
    Desktop& desktop = desktopOf(3840, 2160);
    // The panel object stays alive through the loop because its process answers the paste
    // requests.
    CapturingPanel panel(desktop);
    if (!panel.ready) {
        state.SkipWithError("no capture");
        return;
    }
    test::X11Desktop program(desktop.server->display().toStdString());
    size_t bytes = 0;
    for (auto _ : state) {
        // The owner answers from its event loop, which runs in its own process.
        bytes = program.paste("image/png").size();
        if (bytes == 0) state.SkipWithError("nothing pasted");
    }
    // Reports the size of the last paste only.
    state.counters["png_MB"] = bytes / 1e6;
}

void BM_PasteOf4KCaptureWithXclip(benchmark::State& state) {
    Desktop& desktop = desktopOf(3840, 2160);
    CapturingPanel panel(desktop);
    if (!panel.ready) {
        state.SkipWithError("no capture");
        return;
    }
    // Reuses the panel's environment, so xclip talks to the same display.
    const QProcessEnvironment& env = panel.env;
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = timedRun(state, env, QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"}).size();
    }
    state.counters["png_MB"] = bytes / 1e6;
}

}  // namespace

// MinTime(1) runs each size for at least one second; each Args pair supplies the width and height
// for desktopOf.
BENCHMARK(BM_CaptureToFile)->Args({1920, 1080})->Args({3840, 2160})->Args({7680, 2160})->Unit(benchmark::kMillisecond)->MinTime(1);
// Whole-process runs report the manual time from timedRun, over a fixed ten iterations per size.
BENCHMARK(BM_ZentrovaShotProcess)->Args({1920, 1080})->Args({3840, 2160})->Args({7680, 2160})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ScrotProcess)->Args({1920, 1080})->Args({3840, 2160})->Args({7680, 2160})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PasteOf4KCaptureIntoRunningProgram)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PasteOf4KCaptureWithXclip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
