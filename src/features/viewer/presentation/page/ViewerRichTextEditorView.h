#pragma once

#include <QTextEdit>

#include <functional>

namespace zentrova {

// The text view of the inline panel editor. It edits the panel's document as laid out by the
// painter and leaves to the page what the page owns: undo and redo (the editor's history is
// the document's), the wheel (the page decides between scrolling the panel and zooming) and
// what losing the keyboard means.
class ViewerRichTextEditorView : public QTextEdit {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(Qt::FocusReason)> focusLost;
        std::function<void()> toggleBold;
        std::function<void()> toggleItalic;
        std::function<void()> finish;  // Escape: done typing
    };

    explicit ViewerRichTextEditorView(QWidget* parent = nullptr);
    void setCallbacks(Callbacks callbacks) { _callbacks = std::move(callbacks); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    Callbacks _callbacks;
};

}  // namespace zentrova
