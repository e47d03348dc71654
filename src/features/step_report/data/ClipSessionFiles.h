#pragma once

#include "features/step_report/domain/ClipStep.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace zentrova {

// The file of each clip session, in the hidden ".zentrova/clip-sessions" folder beside its
// captures: {"kind", "version", "sessionId", "projectName", "steps": [...]}. Readers skip the
// keys and steps they do not understand, so later versions may add to it.
class ClipSessionFiles {
public:
    static constexpr int kFormatVersion = 1;

    static QString pathFor(const QString& captureFolder, const QString& sessionId);

    // Adds the step to its session's file in the capture's folder, making the file when it is
    // the session's first there. The file is replaced whole: a kill leaves the old one or the
    // new one. Throws Failure with the reason.
    static void appendStep(const ClipStep& step, const QString& projectName);

    // The steps of a session file, in their order; none when it cannot be read.
    static std::vector<ClipStep> readSession(const QString& path);

    // The steps recorded for these captures, keyed by `key` of each capture's path. A capture
    // taken in several sessions (a name used again) has the step of the latest click.
    static QHash<QString, ClipStep> stepsForImages(const QStringList& imagePaths);
    static QString key(const QString& imagePath);
};

}  // namespace zentrova
