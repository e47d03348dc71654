/*
 * Runs the report flow as a coroutine: reads the steps for the requested captures on a background
 * thread, in the editor's case reorders them by time and preselects the latest clip session, shows
 * StepReportDialog and waits for it to finish, then writes the report on a background thread. A
 * read failure, an empty result, a cancel or a write failure ends the flow with no files, and all
 * but the cancel are reported through a message box that does not block. Success shows the
 * report's folder with a button that opens its HTML page.
 */
#include "features/step_report/presentation/StepReportFlow.h"

#include "core/utils/Await.h"
#include "core/utils/Background.h"
#include "features/step_report/data/StepReportSource.h"
#include "features/step_report/presentation/StepReportDialog.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace zentrova {

namespace {

// Told without holding anything up: the flow has ended by the time the user reads it.
void tell(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
          const QString& openPath = {}) {
    // The box deletes itself on close and is opened rather than exec'd, so tell returns at once
    // and the coroutine can co_return right after it.
    auto* box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("stepReportMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Plain text so an exception message or a folder path is shown exactly as written, never read
    // as rich text.
    box->setTextFormat(Qt::PlainText);
    if (!openPath.isEmpty()) {
        QPushButton* open = box->addButton(QStringLiteral("Abrir informe"), QMessageBox::AcceptRole);
        open->setObjectName(QStringLiteral("stepReportOpen"));
        // The box is the connection's context, so the handler goes with it; the path is held by
        // value since the caller's string is gone by the time the button is clicked.
        QObject::connect(open, &QPushButton::clicked, box,
                         [openPath] { QDesktopServices::openUrl(QUrl::fromLocalFile(openPath)); });
    }
    box->addButton(QStringLiteral("Cerrar"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("stepReportClose"));
    box->open();
}

}  // namespace

QCoro::Task<std::optional<StepReportFiles>> StepReportFlow::run(QPointer<QWidget> parent, Request request) {
    // The paths and known steps are copied into the lambda so the background work owns them while
    // run is suspended.
    auto gather = [paths = request.imagePaths, known = request.knownSteps] {
        return StepReportSource::stepsFor(paths, known);
    };
    std::vector<StepReportStep> steps;
    try {
        steps = co_await async::inBackground(std::move(gather));
    } catch (const std::exception& e) {
        tell(parent, QMessageBox::Warning, QStringLiteral("Crear informe"),
             QStringLiteral("No se pudieron leer las capturas: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    if (steps.empty()) {
        tell(parent, QMessageBox::Warning, QStringLiteral("Crear informe"),
             QStringLiteral("No hay capturas para el informe: ya no están en la carpeta del proyecto."));
        co_return std::nullopt;
    }
    std::vector<bool> included;
    if (request.chooseRun) {
        // A stable sort keeps steps of equal time in the order given; the numbers are then
        // rewritten 1..n to match the new order.
        std::stable_sort(steps.begin(), steps.end(),
                         [](const StepReportStep& a, const StepReportStep& b) { return a.time < b.time; });
        for (std::size_t i = 0; i < steps.size(); ++i) steps[i].number = static_cast<int>(i) + 1;
        const StepReportStep* latest = nullptr;
        for (const StepReportStep& step : steps) {
            // Only steps with a session id compete; on equal times the first one found stays,
            // since only a strictly later time replaces it.
            if (!step.sessionId.isEmpty() && (!latest || latest->time < step.time)) latest = &step;
        }
        // With no session among the steps `included` stays empty, which the dialog reads as all
        // checked.
        if (latest) {
            const QString session = latest->sessionId;
            for (const StepReportStep& step : steps) included.push_back(step.sessionId == session);
        }
    }

    // Held by QPointer so the later check sees null if the dialog was destroyed along with its
    // parent during the wait.
    QPointer<StepReportDialog> dialog = new StepReportDialog(steps, request.projectName, included, parent);
    // Shared between the accepted handler, which fills it, and the coroutine, which reads it after
    // the wait; it stays empty when the dialog is rejected.
    auto report = std::make_shared<std::optional<StepReport>>();
    // The report is read in the accepted handler, while the dialog and its widgets surely exist,
    // before deleteLater.
    QObject::connect(dialog, &QDialog::accepted, dialog, [report, dialog] { *report = dialog->report(); });
    dialog->open();
    // Only that the dialog finished matters here; whether it was accepted is told by `report`.
    const int outcome = co_await async::waitForAny(dialog.data(), -1, &QDialog::finished);
    Q_UNUSED(outcome);
    if (dialog) dialog->deleteLater();
    if (!*report) co_return std::nullopt;

    // The report is copied into the lambda so the writing thread works on its own copy.
    auto write = [report = **report, folder = request.projectFolder] { return StepReportWriter::write(report, folder); };
    try {
        StepReportFiles files = co_await async::inBackground(std::move(write));
        // The HTML page's path becomes the target of the message's open button.
        tell(parent, QMessageBox::Information, QStringLiteral("Informe creado"),
             QStringLiteral("El informe está en ") + files.folder, files.html);
        co_return files;
    } catch (const std::exception& e) {
        tell(parent, QMessageBox::Warning, QStringLiteral("Crear informe"),
             QStringLiteral("No se pudo crear el informe: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

}  // namespace zentrova
