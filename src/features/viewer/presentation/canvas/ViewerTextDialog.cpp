/*
 * Builds the text prompt dialog and runs it without blocking. The constructor lays out a
 * plain-text field and two buttons, and an event filter on the field turns a bare Enter into
 * accept. prompt opens the dialog, awaits its finished signal, reads the text only when the dialog
 * was accepted, and then schedules the dialog for deletion.
 */
#include "features/viewer/presentation/canvas/ViewerTextDialog.h"

#include "core/utils/Await.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace zentrova {

ViewerTextDialog::ViewerTextDialog(QWidget* parent, const QString& initialValue, const QString& title)
    : QDialog(parent) {
    setWindowTitle(title);
    setObjectName(QStringLiteral("viewerTextDialog"));
    auto* layout = new QVBoxLayout(this);
    _field = new QPlainTextEdit(initialValue, this);
    _field->setObjectName(QStringLiteral("viewerTextField"));
    _field->setPlaceholderText(QStringLiteral("Escribe aqui"));
    // Tab moves focus on to the buttons instead of inserting a tab character.
    _field->setTabChangesFocus(true);
    const QFontMetrics metrics(_field->font());
    // Four lines of the field's font plus its frame and a 4-unit margin at the top and at the
    // bottom; longer text scrolls.
    _field->setFixedHeight(metrics.lineSpacing() * 4 + 2 * (_field->frameWidth() + 4));
    _field->setMinimumWidth(360);
    _field->installEventFilter(this);
    layout->addWidget(_field);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    auto* apply = new QPushButton(QStringLiteral("Aplicar"), this);
    apply->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    _field->setFocus();
    // With focus in the field and the cursor after the initial value, typing continues the
    // existing text.
    _field->moveCursor(QTextCursor::End);
}

QString ViewerTextDialog::text() const { return _field->toPlainText(); }

bool ViewerTextDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the keypad counts too. Shift+Enter is not swallowed, so the field inserts the
        // line break.
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            accept();  // submitting the field
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QCoro::Task<std::optional<QString>> ViewerTextDialog::prompt(QWidget* context, QString initialValue, QString title) {
    QPointer<ViewerTextDialog> dialog = new ViewerTextDialog(context, initialValue, title);
    // Deletion is left to prompt, after the text is read, rather than to closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // With no context there is no window to block, so the whole application is blocked instead.
    dialog->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    const int outcome = co_await async::waitForAny(dialog.data(), -1, &QDialog::finished);
    // A negative outcome, or a dialog already destroyed, gives nothing, just like a cancel.
    if (outcome < 0 || !dialog) co_return std::nullopt;
    std::optional<QString> result;
    if (dialog->result() == QDialog::Accepted) result = dialog->text();
    dialog->deleteLater();  // the field goes with it
    co_return result;
}

}  // namespace zentrova
