// A clip session's file as it lies beside the captures (it travels with a shared project):
// read as a report reads it, each step written back and read again unchanged, and a step
// added to it as the next capture of the session would.
#include "FuzzSupport.h"

#include "core/utils/Failure.h"
#include "features/step_report/data/ClipSessionFiles.h"
#include "features/step_report/data/StepReportSource.h"

using namespace zentrova;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString folder = fuzz::scratchPath(QStringLiteral("project/x")).section(QLatin1Char('/'), 0, -2);
    static const QString capture = [] {
        const QString path = folder + QStringLiteral("/paso-1.png");
        fuzz::testPicture(16, 12).save(path, "PNG");
        return path;
    }();
    const QString file = ClipSessionFiles::pathFor(folder, QStringLiteral("s"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    fuzz::writeFile(file, fuzz::bytesOf(data, size));

    for (const ClipStep& step : ClipSessionFiles::readSession(file)) {
        if (QFileInfo(step.imagePath).absolutePath() != QFileInfo(capture).absolutePath()) {
            fuzz::fail("a step names a file outside its session's folder");
        }
        const auto again = ClipStep::fromJson(step.toJson(), folder, step.sessionId);
        if (!again || *again != step) fuzz::fail("a step written back reads as another");
    }
    (void)StepReportSource::stepsFor({capture});
    try {
        ClipSessionFiles::appendStep({QStringLiteral("s"), 2, capture, QPoint(3, 4), QDateTime::currentDateTime(),
                                      QSize(16, 12)},
                                     QStringLiteral("P"));
    } catch (const Failure&) {
        // a file that cannot be read is left as it is, and said so
    }
    return 0;
}
