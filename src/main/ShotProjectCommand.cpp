#include "main/ShotProjectCommand.h"

#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "core/utils/BlockingWait.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/projects/data/PanelProjectChoice.h"
#include "features/projects/data/ProjectRepository.h"
#include "main/ShotCapture.h"
#include "platform/Clipboard.h"
#include "platform/Displays.h"
#include "platform/Process.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace zentrova {

using shot::fail;
using shot::kFailed;
using shot::kNoProject;
using shot::kNotOnClipboard;
using shot::kNotRecorded;
using shot::kOk;

namespace {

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
    if (wanted == "active") return PanelProjectChoice::choose(projects, panelChoice);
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
    // Nobody reads further: the command that started us has gone on. Should the reopening
    // fail, nothing more is printed anyway (the result is tested only because it must be).
    if (!std::freopen("/dev/null", "w", stdout)) std::clearerr(stdout);
    return app.exec();
}

int runShotProjectCommand(const std::vector<std::string>& args) {
    // An abort would end with a code of its own that reads as one of ours (3 on Windows).
    std::set_terminate([] {
        fail("error interno");
        std::_Exit(kFailed);
    });
    const auto parsed = shot::parseArguments(args);
    if (const int* code = std::get_if<int>(&parsed)) return *code;
    const shot::Arguments& arguments = std::get<shot::Arguments>(parsed);
    if (!arguments.project) return fail("zentrova --shot solo captura con --project; en una carpeta: zentrova-shot CARPETA");
    std::string why;
    if (!platform::graphicalSessionAvailable(&why)) return fail("no hay pantalla disponible (" + why + ")");

    // The store is read before anything is captured, so that a wrong name writes nothing.
    static int qtArgc = 1;
    static char qtName[] = "zentrova-shot";
    static char* qtArgv[] = {qtName, nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<FileSystemService> files;
    std::unique_ptr<ProjectRepository> projects;
    std::optional<ProjectEntity> chosen;
    try {
        storage = std::make_unique<StorageService>();
        storage->init();
        files = std::make_unique<FileSystemService>();
        projects = std::make_unique<ProjectRepository>(*storage, *files);
        const ProjectList list = async::blockingWait(projects->getProjects());
        chosen = chooseProject(list, *arguments.project, PanelProjectChoice::readLive(), &why);
    } catch (const std::exception& e) {
        return fail(std::string("no se pudo leer la lista de proyectos: ") + e.what(), kNoProject);
    }
    if (!chosen) return fail(why, kNoProject);

    const auto captured = shot::captureInto(text(chosen->folderPath), arguments);
    if (const int* code = std::get_if<int>(&captured)) return *code;
    const shot::Captured& capture = std::get<shot::Captured>(captured);
    return fileAway(capture.path, capture.png, *chosen, *storage, *projects);
}

}  // namespace zentrova
