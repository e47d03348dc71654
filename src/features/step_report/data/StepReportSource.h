#pragma once

#include "features/step_report/domain/ClipStep.h"
#include "features/step_report/domain/StepReport.h"

#include <QStringList>

namespace zentrova {

// Gathers what a report shows of each capture: the picture (the saved annotated version when
// there is one), the click and its time from the capture's clip session, else the file's time.
// Reads files: for a worker thread.
class StepReportSource {
public:
    // The steps for these captures, numbered from 1 in the order given. Captures that no
    // longer exist are left out. `known` are steps the caller holds (a session that has just
    // ended keeps its clicks, also those whose session file could not be written); they win
    // over the session files for their captures.
    static std::vector<StepReportStep> stepsFor(const QStringList& imagePaths, const std::vector<ClipStep>& known = {});

    // The picture a report shows for a capture: its composed save when there is one, else
    // the capture itself (which a single save has annotated in place).
    static QString shownPicture(const QString& imagePath);
};

}  // namespace zentrova
