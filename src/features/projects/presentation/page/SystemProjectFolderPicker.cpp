#include "core/utils/Await.h"
#include "features/projects/presentation/page/ProjectFolderPicker.h"

#include <QFileDialog>
#include <QPointer>

namespace zentrova {

QCoro::Task<std::optional<QString>> SystemProjectFolderPicker::pickFolder(QWidget* parent) {
    // The same dialog QFileDialog::getExistingDirectory shows, but awaited rather than run in a
    // nested event loop: a shutdown or a second open-create request arriving meanwhile is
    // handled by the process's own loop, not from inside the dialog's.
    auto* dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int outcome = co_await async::waitForAny(dialog, -1, &QDialog::finished);
    if (outcome < 0 || !guard) co_return std::nullopt;
    std::optional<QString> folder;
    if (guard->result() == QDialog::Accepted && !guard->selectedFiles().isEmpty()) folder = guard->selectedFiles().front();
    guard->deleteLater();
    co_return folder;
}

}  // namespace zentrova
