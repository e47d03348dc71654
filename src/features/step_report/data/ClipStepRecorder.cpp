#include "features/step_report/data/ClipStepRecorder.h"

#include "core/utils/Background.h"
#include "core/utils/Failure.h"
#include "features/step_report/data/ClickMarkerDocument.h"
#include "features/step_report/data/ClipSessionFiles.h"

#include <QStringList>

namespace zentrova {

QCoro::Task<> ClipStepRecorder::record(ClipStep step, QString projectName, bool markClick) {
    auto write = [&persistence = _persistence, step, projectName, markClick] {
        // Each file on its own: a session file that cannot be added to still lets the marker
        // asked for be written, and the other way round.
        QStringList failures;
        try {
            ClipSessionFiles::appendStep(step, projectName);
        } catch (const std::exception& e) {
            failures << QString::fromUtf8(e.what());
        }
        try {
            // The editor opens the capture with its default document when the click lay outside
            // it, or when the capture has a document of the user's already.
            if (markClick) (void)ClickMarkerDocument::write(persistence, step.imagePath, step.click, step.number, {});
        } catch (const std::exception& e) {
            failures << QString::fromUtf8(e.what());
        }
        if (!failures.isEmpty()) throw Failure(failures.join(QStringLiteral("; ")));
    };
    co_await async::inBackground(std::move(write));
}

}  // namespace zentrova
