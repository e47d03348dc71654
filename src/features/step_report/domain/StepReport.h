#pragma once

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace zentrova {

// One step of a report: a capture as the tester will read it.
struct StepReportStep {
    int number = 0;
    QString capturePath;
    QString fileName;   // the capture's own name, as it lies in the project
    QString imagePath;  // the picture shown: the saved annotated version when there is one
    QDateTime time;     // of the click, or of the file when no click is known
    // The click in the shown picture's pixels; none when not known or outside it.
    std::optional<QPoint> click;
    QString caption;  // the tester's words for the step; empty by default
    QString sessionId;  // of the clip session that took it; empty for other captures

    bool operator==(const StepReportStep&) const = default;
};

// A report of steps to attach to a bug: title, date and project, then the steps in order.
struct StepReport {
    QString title;
    QDateTime createdAt;
    QString projectName;
    std::vector<StepReportStep> steps;
};

}  // namespace zentrova
