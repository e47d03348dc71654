#include "features/viewer/presentation/page/ViewerRichTextEditorView.h"

#include "core/controls/ControlCallback.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QWheelEvent>

namespace zentrova {

namespace {

bool isHistoryKey(const QKeyEvent* key) {
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
           (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Y);
}

}  // namespace

ViewerRichTextEditorView::ViewerRichTextEditorView(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("richTextInlineEditor"));
    // Every change already reaches the editor's own history as a document change; a second
    // history inside the view would undo behind its back.
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
}

bool ViewerRichTextEditorView::event(QEvent* event) {
    // Undo and redo are the window's shortcuts even while typing: the view would take the keys
    // and do nothing with them.
    if (event->type() == QEvent::ShortcutOverride && isHistoryKey(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QTextEdit::event(event);
}

void ViewerRichTextEditorView::keyPressEvent(QKeyEvent* event) {
    const auto run = [event](const std::function<void()>& callback) {
        event->accept();
        invokeControlCallback(callback, "panel editor key");
    };
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_B) return run(_callbacks.toggleBold);
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_I) return run(_callbacks.toggleItalic);
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return run(_callbacks.finish);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ShiftModifier)) {
        // A panel's lines are paragraphs; a soft break inside one has no form in the stored
        // document, so Shift+Enter starts a new line as Enter does.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), event->count());
        QTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ViewerRichTextEditorView::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    invokeControlCallback(_callbacks.focusLost, "panel editor focus", event->reason());
}

void ViewerRichTextEditorView::wheelEvent(QWheelEvent* event) {
    // Up to the page, which scrolls the panel or zooms.
    event->ignore();
}

}  // namespace zentrova
