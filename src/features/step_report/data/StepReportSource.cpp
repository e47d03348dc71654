#include "features/step_report/data/StepReportSource.h"

#include "features/step_report/data/ClipSessionFiles.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"

#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace zentrova {

QString StepReportSource::shownPicture(const QString& imagePath) {
    // The latest save wins: a composed one, or one made in place over the capture after it.
    const QString base = ViewerDocumentPersistenceService::composedOutputNoExt(imagePath);
    QString shown = imagePath;
    QDateTime newest = QFileInfo(imagePath).lastModified();
    for (const char* extension : {".png", ".jpg"}) {
        const QFileInfo composed(base + QLatin1String(extension));
        if (composed.isFile() && composed.absoluteFilePath() != QFileInfo(imagePath).absoluteFilePath() &&
            !(composed.lastModified() < newest)) {
            shown = composed.filePath();
            newest = composed.lastModified();
        }
    }
    return shown;
}

std::vector<StepReportStep> StepReportSource::stepsFor(const QStringList& imagePaths, const std::vector<ClipStep>& known) {
    QHash<QString, ClipStep> clips = ClipSessionFiles::stepsForImages(imagePaths);
    for (const ClipStep& step : known) clips.insert(ClipSessionFiles::key(step.imagePath), step);
    std::vector<StepReportStep> steps;
    for (const QString& path : imagePaths) {
        const QFileInfo file(path);
        if (!file.isFile()) continue;
        StepReportStep step;
        step.number = static_cast<int>(steps.size()) + 1;
        step.capturePath = path;
        step.fileName = file.fileName();
        step.imagePath = shownPicture(path);
        step.time = file.lastModified();
        if (const auto clip = clips.constFind(ClipSessionFiles::key(path)); clip != clips.constEnd()) {
            step.time = clip->clickedAt;
            step.sessionId = clip->sessionId;
            // A composed save lays the capture out anew: where the click falls in it is not
            // known. A capture annotated in place keeps its pixels, maybe at another size; a
            // mark reaching past its edge widens the picture on one side, and then the click's
            // place is not known either.
            const QSize shown = QImageReader(step.imagePath).size();
            const QSize taken = clip->imageSize;
            const bool sameShape = shown.isValid() && taken.isValid() &&
                                   std::abs(double(shown.width()) * taken.height() -
                                            double(shown.height()) * taken.width()) <
                                       0.005 * double(shown.width()) * taken.height();
            if (step.imagePath == path && clip->clickInside() && sameShape) {
                step.click = QPoint(int(qint64(clip->click.x()) * shown.width() / clip->imageSize.width()),
                                    int(qint64(clip->click.y()) * shown.height() / clip->imageSize.height()));
            }
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace zentrova
