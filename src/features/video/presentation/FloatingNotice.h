#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zentrova {

// A short message of the floating window that goes away by itself. The floating window is
// mostly off its display while docked, so the notice is a small window of its own beside the
// part of it that shows, and never takes the focus or a click.
class FloatingNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDisplayMs = 4000;
    static constexpr int kMaxWidth = 360;
    static constexpr int kGap = 10;
    static constexpr int kMaxLines = 6;

    // Shows `text` beside `floatingWindow`, in place of any notice it shows already.
    static FloatingNotice* showNotice(QWidget* floatingWindow, const QString& text);

    QString text() const { return _text; }
    // Restarts the time before the notice goes away.
    void setDisplayTime(int ms);
    int displayTime() const { return _hideTimer.interval(); }

    // Where a notice of `size` goes: on the display, beside the part of the floating window on
    // it (`shown`), inside the display's usable area.
    static QRect placement(const QRect& shown, const QRect& usable, const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FloatingNotice(QWidget* floatingWindow, const QString& text);
    void _place();

    QPointer<QWidget> _floatingWindow;
    QString _text;
    QTimer _hideTimer;
};

}  // namespace zentrova
