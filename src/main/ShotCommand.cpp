#include "main/ShotCommand.h"

#include "core/services/ClipboardService.h"
#include "core/services/FileNaming.h"
#include "core/services/FileSystemService.h"
#include "core/services/PngEncoder.h"
#include "core/storage/StorageService.h"
#include "core/utils/BlockingWait.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/projects/data/ActiveProjectStore.h"
#include "features/projects/data/ProjectRepository.h"
#include "platform/Clipboard.h"
#include "platform/Displays.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Process.h"
#include "platform/ScreenGrabber.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>

// A capture into a folder is plain C++ on purpose: it makes no toolkit objects and opens no
// display connection of the toolkit's. Only --project, which reads the shared store as the
// panel does, starts the toolkit's core (and its display connection only in the clipboard's
// holder).
namespace zentrova {
namespace {

constexpr const char* kUsage =
    "uso: zentrova-shot (CARPETA | --project=active|PROYECTO) [--region=X,Y,W,H] [--name=NOMBRE]";

enum Exit { kOk = 0, kFailed = 1, kNoProject = 2, kNotRecorded = 3, kNotOnClipboard = 4 };

// One line, whatever the message holds (a project's name, a system's reason).
int fail(std::string message, int code = kFailed) {
    for (char& c : message) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    std::fprintf(stderr, "zentrova-shot: %s\n", message.c_str());
    return code;
}

std::string text(const QString& value) { return value.toStdString(); }

// The project a capture with --project goes to: "active" is the panel's choice (without one,
// the project captured into last); any other value names a project, exactly or else in any
// letter case when only one matches.
std::optional<ProjectEntity> chooseProject(const ProjectList& projects, const std::string& wanted,
                                          const std::optional<QString>& panelChoice, std::string* why) {
    if (projects.empty()) {
        *why = "no hay ningún proyecto; crea uno desde el panel de Zentrova";
        return std::nullopt;
    }
    if (wanted == "active") return ActiveProjectStore::choose(projects, panelChoice);
    const QString name = QString::fromStdString(wanted).trimmed();
    std::vector<ProjectEntity> folded;
    for (const ProjectEntity& p : projects) {
        if (p.name == name) return p;
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) folded.push_back(p);
    }
    if (folded.size() == 1) return folded.front();
    QStringList names;
    for (const ProjectEntity& p : projects) names << p.name;
    *why = (folded.empty() ? "no hay ningún proyecto llamado \"" : "hay varios proyectos llamados \"") + wanted +
           "\" (proyectos: " + text(names.join(QStringLiteral(", "))) + ")";
    return std::nullopt;
}

// Anything holding the name counts, a link to nothing included: the no-replace write
// would refuse it, and the same name would be tried for ever.
bool taken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

struct Region {
    double x, y, w, h;
};

std::optional<Region> parseRegion(const std::string& text) {
    Region r{};
    char extra = 0;
    if (std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf%c", &r.x, &r.y, &r.w, &r.h, &extra) != 4) return std::nullopt;
    return r;
}

// Every number a whole-pixel rectangle can come from: finite, and within what a desktop
// coordinate can be, so that no rounding or sum below can overflow.
bool plausible(const Region& r) {
    constexpr double limit = 1 << 30;
    for (const double v : {r.x, r.y, r.w, r.h}) {
        if (!std::isfinite(v) || std::fabs(v) > limit) return false;
    }
    return true;
}

struct Crop {
    int x = 0, y = 0, w = 0, h = 0;  // relative to the desktop's corner
    bool clipped = false;            // part of the region lay off the desktop
};

// The panel's rounding (half away from zero) of the corner and the size; what lies off
// the desktop is left out. Empty when nothing of the region is on the desktop.
std::optional<Crop> cropFor(const Region& region, const platform::GrabbedFrame& frame) {
    const double left = std::round(region.x - frame.left), top = std::round(region.y - frame.top);
    const double right = left + std::round(region.w), bottom = top + std::round(region.h);
    const double x0 = std::max(left, 0.0), y0 = std::max(top, 0.0);
    const double x1 = std::min(right, static_cast<double>(frame.width));
    const double y1 = std::min(bottom, static_cast<double>(frame.height));
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    Crop crop{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    crop.clipped = x0 != left || y0 != top || x1 != right || y1 != bottom;
    return crop;
}

// What the panel does with a capture after writing it: the project counts as used, the
// capture is recorded in the history and put on the clipboard.
int fileAway(const std::string& path, const std::string& png, const ProjectEntity& project, StorageService& storage,
             ProjectRepository& projects) {
    try {
        CaptureRepository history(storage);
        const CaptureEntity capture{QUuid::createUuid().toString(QUuid::WithoutBraces), QString::fromStdString(path),
                                    QDateTime::currentDateTime(), project.name};
        async::blockingWait(history.saveCapture(capture));
    } catch (const std::exception& e) {
        return fail(std::string("la captura se guardó pero no se pudo anotar en el historial: ") + e.what(),
                    kNotRecorded);
    }
    try {
        async::blockingWait(projects.markProjectUsed(project.id));
    } catch (const std::exception& e) {
        return fail(std::string("la captura se guardó y se anotó, pero no se pudo marcar el proyecto como usado: ") +
                        e.what(),
                    kNotRecorded);
    }
    try {
        const std::vector<std::string> holder = {platform::executablePath(), "--hold-clipboard"};
        const QByteArray bytes = QByteArray::fromStdString(png);
        auto makeDib = [bytes] { return ClipboardService::buildWindowsClipboardDib(QImage::fromData(bytes)).toStdString(); };
        platform::keepClipboardImage(makeDib, png, path, holder);
    } catch (const std::exception& e) {
        return fail(std::string("la captura se guardó y se anotó, pero no se pudo copiar al portapapeles: ") + e.what(),
                    kNotOnClipboard);
    }
    return kOk;
}

}  // namespace

int runClipboardHolder(int argc, char** argv, const std::string& pngPath) {
    QGuiApplication app(argc, argv);
    ClipboardService clipboard;
    try {
        async::blockingWait(clipboard.copyImageFileToClipboard(QString::fromStdString(pngPath)));
    } catch (const std::exception& e) {
        // The reason goes to the command that waits for our answer.
        std::string reason = e.what();
        for (char& c : reason) {
            if (c == '\n') c = ' ';
        }
        std::printf("error %s\n", reason.c_str());
        return kFailed;
    }
    QClipboard* board = QGuiApplication::clipboard();
    // Until another program takes the clipboard, or a working day has passed.
    QObject::connect(board, &QClipboard::changed, &app, [board](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !board->ownsClipboard()) QCoreApplication::quit();
    });
    QTimer::singleShot(std::chrono::hours(12), &app, &QCoreApplication::quit);
    std::printf("ready\n");
    std::fflush(stdout);
    // Nobody reads further: the command that started us has gone on.
    if (!std::freopen("/dev/null", "w", stdout)) return app.exec();
    return app.exec();
}

int runShotCommand(int argc, char** argv) {
    std::string folder, name;
    std::optional<std::string> project;
    std::optional<Region> region;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--project=", 0) == 0) {
            if (project || arg.size() == 10) return fail(kUsage);
            project = arg.substr(10);
        } else if (arg.rfind("--region=", 0) == 0) {
            region = parseRegion(arg.substr(9));
            if (!region) return fail(kUsage);
            if (!plausible(*region)) {
                return fail("región no válida: " + arg.substr(9) + " (números finitos, de valor absoluto hasta 2^30)");
            }
            if (std::round(region->w) < 1 || std::round(region->h) < 1) {
                return fail("la región está vacía: " + arg.substr(9) + " (ancho y alto de al menos un píxel)");
            }
        } else if (arg.rfind("--name=", 0) == 0) {
            name = arg.substr(7);
        } else if (folder.empty() && arg.rfind("--", 0) != 0) {
            folder = arg;
        } else {
            return fail(kUsage);
        }
    }
    if (folder.empty() == !project) return fail(kUsage);  // a folder or a project, never both
    std::string why;
    if (!platform::graphicalSessionAvailable(&why)) return fail("no hay pantalla disponible (" + why + ")");

    // With --project: the store, read before anything is captured, so that a wrong name
    // writes nothing.
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<FileSystemService> files;
    std::unique_ptr<ProjectRepository> projects;
    std::optional<ProjectEntity> chosen;
    if (project) {
        static int qtArgc = 1;
        static char qtName[] = "zentrova-shot";
        static char* qtArgv[] = {qtName, nullptr};
        app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
        try {
            storage = std::make_unique<StorageService>();
            storage->init();
            files = std::make_unique<FileSystemService>();
            projects = std::make_unique<ProjectRepository>(*storage, *files);
            chosen = chooseProject(async::blockingWait(projects->getProjects()), *project,
                                   ActiveProjectStore::read(*storage), &why);
        } catch (const std::exception& e) {
            return fail(std::string("no se pudo leer la lista de proyectos: ") + e.what(), kNoProject);
        }
        if (!chosen) return fail(why, kNoProject);
        folder = text(chosen->folderPath);
    }

    try {
        auto grabber = platform::ScreenGrabber::create();
        const platform::GrabbedFrame frame = grabber->geometry();
        Crop crop{0, 0, frame.width, frame.height};
        if (region) {
            const std::optional<Crop> onDesktop = cropFor(*region, frame);
            if (!onDesktop) {
                return fail("la región queda fuera del escritorio (" + std::to_string(frame.width) + "x" +
                            std::to_string(frame.height) + " en " + std::to_string(frame.left) + "," +
                            std::to_string(frame.top) + "); no se guardó nada");
            }
            crop = *onDesktop;
        }
        const int x = crop.x, y = crop.y, w = crop.w, h = crop.h;
        // Each strip is encoded as soon as it is grabbed, from one small reused buffer.
        PngEncoder encoder;
        encoder.begin(w, h);
        grabber->grabStrips(x, y, w, h, [&](const std::uint8_t* pixels, int rows, int stride) {
            encoder.addRows(pixels, rows, stride);
        });
        const std::string png = encoder.finish();

        platform::createDirectories(folder);
        std::string trimmed = name;
        trimmed.erase(0, trimmed.find_first_not_of(" \t"));
        trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
        const std::string base = folder + "/" + (trimmed.empty() ? FileNaming::defaultFileNameNow()
                                                                 : FileNaming::sanitize(trimmed));
        // A name taken between the check and the write moves on to the next number.
        const auto claim = [&png](const std::string& candidate) {
            return platform::writeFileAtomically(candidate, png, false) == platform::WriteOutcome::Written;
        };
        const std::string path = FileNaming::claimFreePath(base + ".png", taken, claim);
        if (crop.clipped) {
            std::fprintf(stderr,
                         "zentrova-shot: la región sale del escritorio; se guardó solo su parte visible: %d,%d,%d,%d\n",
                         frame.left + x, frame.top + y, w, h);
        }
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
        if (!chosen) return kOk;
        return fileAway(path, png, *chosen, *storage, *projects);
    } catch (const platform::PlatformError& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace zentrova
