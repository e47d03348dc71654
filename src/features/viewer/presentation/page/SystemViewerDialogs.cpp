/*
 * Implements the viewer's dialogs with Qt widgets. Text prompts go through ViewerTextDialog. Each
 * file picker builds a QFileDialog, and runFileDialog opens it window-modally, awaits its finished
 * signal, reads the choice and then schedules the dialog for deletion.
 */
#include "core/utils/Await.h"
#include "features/viewer/presentation/canvas/ViewerTextDialog.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"

#include <QFileDialog>
#include <QPointer>

namespace zentrova {

namespace {

QCoro::Task<std::optional<QString>> runFileDialog(QFileDialog* dialog) {
    // The guard lets a dialog destroyed during the wait end the prompt with nothing, without the
    // dialog being touched again.
    QPointer<QFileDialog> guard(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int outcome = co_await async::waitForAny(dialog, -1, &QDialog::finished);
    if (outcome < 0 || !guard) co_return std::nullopt;
    std::optional<QString> path;
    // Only the first selected path is returned; a cancel or an empty selection gives nothing.
    if (guard->result() == QDialog::Accepted && !guard->selectedFiles().isEmpty()) path = guard->selectedFiles().front();
    guard->deleteLater();
    co_return path;
}

}  // namespace

QCoro::Task<std::optional<QString>> SystemViewerDialogs::promptText(QWidget* parent, QString initialValue,
                                                                    QString title) {
    return ViewerTextDialog::prompt(parent, std::move(initialValue), std::move(title));
}

QCoro::Task<std::optional<QString>> SystemViewerDialogs::pickImageFile(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Agregar imagen"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Imagenes (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    return runFileDialog(dialog);
}

QCoro::Task<std::optional<QString>> SystemViewerDialogs::pickFolder(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Seleccionar carpeta"));
    dialog->setFileMode(QFileDialog::Directory);
    // Files are left out of the listing, so only folders can be chosen.
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    return runFileDialog(dialog);
}

}  // namespace zentrova
