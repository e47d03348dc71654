#pragma once

#include "features/step_report/domain/StepReport.h"

#include <QString>

namespace zentrova {

struct StepReportFiles {
    QString folder;
    QString html;
    QString pdf;
};

// Writes a report into a folder of its own in the project: "informe.html", self-contained
// with the pictures beside it (relative links, so the folder can be zipped and attached), and
// "informe.pdf" made by the toolkit's own PDF writer. Reads and writes files: for a worker
// thread. Throws Failure with the reason; a report that fails leaves no folder behind.
class StepReportWriter {
public:
    static StepReportFiles write(const StepReport& report, const QString& projectFolder);

    // The page for pictures already beside it (by name).
    static QString html(const StepReport& report, const QStringList& pictureNames);
    // The pictures and the page into `folder`, which exists; gives the page's path.
    static QString writeHtml(const StepReport& report, const QString& folder);
    static void writePdf(const StepReport& report, const QString& path);
};

}  // namespace zentrova
