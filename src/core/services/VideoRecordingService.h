#pragma once

#include "core/services/VideoRecordingSession.h"
#include "core/services/VideoRecordingTypes.h"
#include "features/projects/domain/ProjectEntity.h"

#include <QRect>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zentrova {

class FileSystemService;

// Records an area of the screen into an MP4 in the project's folder through an ffmpeg child
// process: the platform's desktop grabber, H.264 at constant quality 18, 60 frames a second.
class VideoRecordingService {
public:
    explicit VideoRecordingService(FileSystemService& files);
    virtual ~VideoRecordingService() = default;

    // Starts ffmpeg and gives the running session once frames are being recorded. Throws
    // Failure with the user's message ("No se encontró ffmpeg empaquetado...", "La carpeta
    // activa del proyecto no es válida.", "ffmpeg falló al arrancar (Código N)...").
    virtual QCoro::Task<std::shared_ptr<VideoRecordingSession>> startRecording(ProjectEntity project,
                                                                               VideoRecordingTarget target);

    // The argument list for one recording into `outputPath` (the final MP4's form: index at
    // the start of the file).
    static QStringList buildFfmpegArgs(const QString& outputPath, const VideoRecordingTarget& target);
    // The area as recorded: rounded offsets, even sizes of at least 16.
    static QRect _normalizeRect(const QRectF& rect);
    // The first free "YYYYMMDD_HHMMSS_video[_(n)].mp4" in the folder.
    static QString _buildOutputPath(const QString& folder);

    // Makes the floating window invisible to screen capture where the window system can.
    virtual bool excludeFloatingWindowFromCapture();

    // The ffmpeg to run: the bundled locations first, then the search path.
    virtual std::optional<QString> _resolveFfmpegExecutable() const;

private:
    FileSystemService& _files;
};

}  // namespace zentrova
