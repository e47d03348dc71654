// A stand-in role process for multi-process tests and benchmarks: it opens the shared
// store (and, with --projects, runs the project state machine as a role does) and obeys
// one command per line on standard input, reporting on standard output.
//   set KEY JSON      write the value            -> "done"
//   append KEY N      N read-modify-write appends -> "done" or "error TEXT"
//   get KEY           the cached value           -> "value JSON"
//   select FOLDER     (--projects) the user picks a project folder
//   capture [X Y W H] (--capture FOLDER) one capture through CaptureBloc into FOLDER
//                     -> "captured PATH" or "capture-failed STATE"
//   copy FILE         (--capture FOLDER) puts the image file on the clipboard -> "copied"
// Every announced change prints "changed <ms since the epoch>"; with --projects every
// published list prints "projects <ms since the epoch> NAME,NAME,..." and then
// "default <ms since the epoch> NAME" (no name when none is the default).
#include "core/services/CaptureService.h"
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "core/storage/StorageService.h"
#include "core/utils/Failure.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDateTime>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

using namespace zentrova;

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

ProjectBloc* projectBloc = nullptr;
CaptureBloc* captureBloc = nullptr;
QString captureFolder;

void obey(StorageService& storage, const std::string& line) {
    const auto firstSpace = line.find(' ');
    const std::string verb = line.substr(0, firstSpace);
    const std::string rest = firstSpace == std::string::npos ? "" : line.substr(firstSpace + 1);
    const auto secondSpace = rest.find(' ');
    const std::string key = rest.substr(0, secondSpace);
    const std::string argument = secondSpace == std::string::npos ? "" : rest.substr(secondSpace + 1);
    try {
        if (verb == "set") {
            storage.setValue(key, StorageService::Json::parse(argument));
            say("done");
        } else if (verb == "append") {
            const int count = std::stoi(argument);
            for (int i = 0; i < count; ++i) {
                storage.update(key, [i](const std::optional<StorageService::Json>& current) {
                    auto list = current && current->is_array() ? *current : StorageService::Json::array();
                    list.push_back({{"pid", ::getpid()}, {"n", i}});
                    return list;
                });
            }
            say("done");
        } else if (verb == "get") {
            auto value = storage.getValue(key);
            say("value " + (value ? value->dump() : std::string("null")));
        } else if (verb == "select" && projectBloc) {
            projectBloc->add(ProjectFolderSelected{QString::fromStdString(rest)});
            say("done");
        } else if (verb == "capture" && captureBloc) {
            ProjectEntity project;
            project.name = QStringLiteral("Probe");
            project.folderPath = captureFolder;
            std::optional<QRectF> region;
            const QStringList numbers = QString::fromStdString(rest).split(' ', Qt::SkipEmptyParts);
            if (numbers.size() == 4) {
                region = QRectF(numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble(),
                                numbers[3].toDouble());
            }
            captureBloc->add(CaptureRequested{project, region, std::nullopt, true, false});
        } else if (verb == "copy" && captureBloc) {
            [](QString path) -> QCoro::Task<> {
                try {
                    ClipboardService clipboard;
                    co_await clipboard.copyImageFileToClipboard(path);
                    say("copied");
                } catch (const std::exception& e) {
                    say(std::string("error ") + e.what());
                }
            }(QString::fromStdString(rest));
        } else if (verb == "quit") {
            QCoreApplication::quit();
        }
    } catch (const std::exception& e) {
        say(std::string("error ") + e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A capture needs the display (grab, clipboard); the other modes run without one.
    bool gui = false;
    for (int i = 1; i < argc; ++i) gui = gui || std::string(argv[i]) == "--capture";
    std::unique_ptr<QCoreApplication> application =
        gui ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    StorageService storage;
    storage.init();
    QObject::connect(&storage, &StorageService::changed,
                     [] { say("changed " + std::to_string(QDateTime::currentMSecsSinceEpoch())); });

    FileSystemService files;
    ProjectRepository repository(storage, files);
    ProjectFolderWatchService watcher;
    std::unique_ptr<ProjectBloc> bloc;
    if (app.arguments().contains(QStringLiteral("--projects"))) {
        bloc = std::make_unique<ProjectBloc>(repository, storage, watcher);
        projectBloc = bloc.get();
        QObject::connect(bloc.get(), &BlocBase::stateChanged, [&bloc] {
            const ProjectList* list = bloc->projects();
            if (!list) return;
            QStringList names;
            QString defaultName;
            for (const auto& p : *list) {
                names << p.name;
                if (p.isDefault) defaultName = p.name;
            }
            const std::string now = std::to_string(QDateTime::currentMSecsSinceEpoch());
            say("projects " + now + " " + names.join(',').toStdString());
            say("default " + now + " " + defaultName.toStdString());
        });
        bloc->add(ProjectsLoaded{});
    }
    NativeScreenCaptureService screen;
    CaptureService captureService(files, screen);
    ClipboardService clipboard;
    CaptureRepository history(storage);
    std::unique_ptr<CaptureBloc> capture;
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--capture")); at >= 0) {
        captureFolder = app.arguments().value(at + 1);
        capture = std::make_unique<CaptureBloc>(history, captureService, clipboard);
        captureBloc = capture.get();
        QObject::connect(capture.get(), &BlocBase::stateChanged, [&capture] {
            const CaptureState& state = capture->state();
            if (const auto* success = std::get_if<CaptureSuccessViewer>(&state)) {
                say("captured " + success->capture.path.toStdString());
            } else if (const auto* error = std::get_if<CaptureError>(&state)) {
                say("capture-failed " + error->message.toStdString());
            } else if (std::holds_alternative<CaptureIdle>(state)) {
                say("capture-failed idle");
            }
        });
    }

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            obey(storage, line);
        }
    });
    say("ready");
    return app.exec();
}
