/*
 * Grabs the screen as PNG bytes, then writes them under a chosen name into the project's trimmed
 * folder and checks the written file. Any Failure from the grab, the folder check, the folder
 * creation or the save is logged and turned into an empty result. Exceptions of other types
 * propagate to the awaiting caller.
 */
#include "core/services/CaptureService.h"

#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "core/utils/Diagnostics.h"
#include "core/utils/Failure.h"

#include <QFileInfo>

namespace zentrova {

QCoro::Task<std::optional<QString>> CaptureService::captureAndSave(std::optional<QRectF> region,
                                                                    std::optional<QString> fileName,
                                                                    ProjectEntity project) {
    try {
        const QByteArray png = co_await _screen.capturePngBytes(region);
        const QString folder = project.folderPath.trimmed();
        // Checked after the grab, so a blank folder still costs one capture, though nothing is
        // written.
        if (folder.isEmpty()) throw Failure("Proyecto sin carpeta valida para guardar");
        const QString requested = fileName ? fileName->trimmed() : QString();
        // A missing or whitespace-only name gets a generated default; any other name is sanitized
        // first.
        const QString name = requested.isEmpty() ? FileSystemService::generateDefaultFileName()
                                                 : FileSystemService::sanitizeFileName(requested);
        co_await _files.createDirectory(folder);
        const QString path = co_await _files.saveRawPngBytes(png, folder + QStringLiteral("/") + name);
        const QFileInfo written(path);
        // A save that reports a path but leaves no file, or an empty one, counts as a failure.
        if (!written.exists() || written.size() == 0) throw Failure("No se guardo la captura en disco");
        co_return path;
    } catch (const Failure& e) {
        writeDiagnostic(QStringLiteral("Error en CaptureService: ") + e.message());
    }
    co_return std::nullopt;
}

}  // namespace zentrova
