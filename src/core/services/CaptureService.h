#pragma once

#include "features/projects/domain/ProjectEntity.h"

#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zentrova {

class FileSystemService;
class NativeScreenCaptureService;

// Grabs the desktop (or a region of it) and writes it as a new PNG into a project's folder.
class CaptureService {
public:
    CaptureService(FileSystemService& files, NativeScreenCaptureService& screen) : _files(files), _screen(screen) {}
    virtual ~CaptureService() = default;

    // The written path, or nothing after a diagnostic line "Error en CaptureService: ...".
    virtual QCoro::Task<std::optional<QString>> captureAndSave(std::optional<QRectF> region,
                                                               std::optional<QString> fileName,
                                                               ProjectEntity project);

private:
    FileSystemService& _files;
    NativeScreenCaptureService& _screen;
};

}  // namespace zentrova
