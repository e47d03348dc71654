#pragma once

#include "features/step_report/data/StepReportWriter.h"
#include "features/step_report/domain/ClipStep.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace zentrova {

// Makes a report of steps from captures of a project: reads what each capture has (its
// annotated picture, its click), asks for the title and the captions, and writes the report
// into the project folder, telling the user where it went or why it could not be written.
class StepReportFlow {
public:
    struct Request {
        QStringList imagePaths;  // in the order of the steps
        QString projectName;
        QString projectFolder;  // where the report's folder goes
        // Captures of a folder as the editor lists them: put in the order they were taken, and
        // only those of the latest clip session among them checked at first (all when none
        // is of a session). Otherwise the order given, all checked.
        bool chooseRun = false;
        // Steps the caller holds for these captures (a session just ended), over those of the
        // session files.
        std::vector<ClipStep> knownSteps;
    };

    // None when the user cancelled or the report could not be written (the user has been told).
    static QCoro::Task<std::optional<StepReportFiles>> run(QPointer<QWidget> parent, Request request);
};

}  // namespace zentrova
