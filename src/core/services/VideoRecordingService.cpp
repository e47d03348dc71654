/*
 * Starts screen recordings through ffmpeg. startRecording finds an ffmpeg executable, checks the
 * project folder and creates it if missing, and turns the requested rectangle into a normalized
 * area fitted to the desktop. It then picks an unused output path and begins a shared
 * FfmpegRecordingSession. The other members are helpers over the platform layer: building
 * arguments, normalizing rectangles, choosing paths and excluding the foreground window from
 * capture.
 */
#include "core/services/VideoRecordingService.h"

#include "core/services/FfmpegRecordingSession.h"
#include "core/services/FileSystemService.h"
#include "core/utils/Failure.h"
#include "platform/ScreenRecording.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zentrova {

namespace {

platform::RecordingArea normalizedArea(const QRectF& rect) {
    return platform::normalizeRecordingArea(rect.left(), rect.top(), rect.right(), rect.bottom());
}

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

VideoRecordingService::VideoRecordingService(FileSystemService& files) : _files(files) {}

// Casts each field of the platform's normalized area to int.
QRect VideoRecordingService::_normalizeRect(const QRectF& rect) {
    const auto area = normalizedArea(rect);
    return QRect(static_cast<int>(area.left), static_cast<int>(area.top), static_cast<int>(area.width),
                 static_cast<int>(area.height));
}

QStringList VideoRecordingService::buildFfmpegArgs(const QString& outputPath, const VideoRecordingTarget& target) {
    QStringList list;
    for (const auto& a : platform::recorderArguments(normalizedArea(target.rect), outputPath.toStdString())) {
        list.append(QString::fromStdString(a));
    }
    return list;
}

QString VideoRecordingService::_buildOutputPath(const QString& folder) {
    const QString base = QDir(folder).filePath(FileSystemService::generateDefaultFileName() + QStringLiteral("_video"));
    // A recording that never reached its join (a crash) left its parts under the name.
    const auto taken = [](const std::string& candidate) {
        const QString path = QString::fromStdString(candidate);
        return QFileInfo::exists(path) ||
               QFileInfo::exists(FfmpegRecordingSession::stemOf(path) + QStringLiteral(".part1.mp4"));
    };
    return QString::fromStdString(platform::firstFreeRecordingPath(base.toStdString(), taken));
}

bool VideoRecordingService::excludeFloatingWindowFromCapture() { return platform::excludeForegroundWindowFromCapture(); }

// Bundled candidates are tried in the order the platform gives, and the first executable file
// wins; the search path is consulted only after all of them fail.
std::optional<QString> VideoRecordingService::_resolveFfmpegExecutable() const {
    const auto candidates = platform::bundledFfmpegCandidates(QDir::currentPath().toStdString(),
                                                              QCoreApplication::applicationDirPath().toStdString());
    for (const auto& candidate : candidates) {
        const QString path = QString::fromStdString(candidate);
        if (isExecutableFile(path)) return path;
    }
    if (const auto found = platform::findFfmpegOnSearchPath()) return QString::fromStdString(*found);
    return std::nullopt;
}

QCoro::Task<std::shared_ptr<VideoRecordingSession>> VideoRecordingService::startRecording(ProjectEntity project,
                                                                                          VideoRecordingTarget target) {
    const std::optional<QString> ffmpeg = _resolveFfmpegExecutable();
    // Both checks throw before any folder is created.
    if (!ffmpeg) throw Failure("No se encontró ffmpeg empaquetado para iniciar la grabación.");
    const QString folder = project.folderPath.trimmed();
    if (folder.isEmpty()) throw Failure("La carpeta activa del proyecto no es válida.");
    // The created path is unused; later steps go on with folder.
    if (!_files.directoryExists(folder)) {
        const QString created = co_await _files.createDirectory(folder);
        (void)created;
    }

    // An area made even at the desktop's edge may reach one pixel past it, which the grabber
    // refuses: it is moved back inside.
    platform::RecordingArea area = normalizedArea(target.rect);
    if (const auto desktop = platform::recordableDesktop()) area = platform::fitRecordingAreaToDesktop(area, *desktop);

    // ffmpeg takes a relative path as relative to its own working directory, and a name
    // with a colon as a protocol: the path is made absolute.
    const QString outputPath = _buildOutputPath(QDir(folder).absolutePath());
    auto session = std::make_shared<FfmpegRecordingSession>(*ffmpeg, area, outputPath);
    // begin is awaited before returning, so a failure to start surfaces as an exception rather
    // than as a returned session.
    co_await session->begin();
    co_return session;
}

}  // namespace zentrova
