// A process that records for tests which kill it: it starts a recording of a 320 x 240 area
// into the folder given as its argument, prints "recording" once frames are being written
// (or "failed TEXT"), and then records until it is ended from outside.
#include "core/services/FileSystemService.h"
#include "core/services/VideoRecordingService.h"
#include "core/utils/Failure.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace zentrova;

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        say(QStringLiteral("failed usage: zentrova_recording_helper FOLDER"));
        return 2;
    }
    FileSystemService files;
    VideoRecordingService service(files);
    ProjectEntity project;
    project.folderPath = QString::fromLocal8Bit(argv[1]);
    const VideoRecordingTarget target{QStringLiteral("Área personalizada"), QRectF(0, 0, 320, 240)};
    std::shared_ptr<VideoRecordingSession> session;
    const auto record = [&]() -> QCoro::Task<> {
        try {
            auto started = co_await service.startRecording(project, target);
            session = std::move(started);
            say(QStringLiteral("recording"));
        } catch (const Failure& failure) {
            say(QStringLiteral("failed ") + failure.message());
            QCoreApplication::exit(1);
        }
    };
    record();
    return app.exec();
}
