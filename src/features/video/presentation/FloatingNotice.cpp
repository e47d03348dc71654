/*
 * Shows a short-lived, frameless, click-through notice beside a floating window, sized to its
 * wrapped text but capped at kMaxLines lines. showNotice replaces any earlier notice on the same
 * window, places the new one and starts a single-shot timer that closes it, which with
 * WA_DeleteOnClose also deletes it. _place picks the screen holding most of the window, and
 * placement() puts the box beside a tall window or below or above a wide one, then clamps it into
 * that screen's available area. An event filter on the window places the notice again whenever the
 * window moves or resizes.
 */
#include "features/video/presentation/FloatingNotice.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>

namespace zentrova {

namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 11;

// Takes the widget's font by value and keeps its family, changing only size and weight.
QFont noticeFont(QFont font) {
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The display that holds most of the window; the nearest one when none holds any of it.
QScreen* screenOf(const QRect& window) {
    QScreen* best = nullptr;
    // Starting at 0 means a screen wins only with a non-empty overlap; otherwise the nearest
    // screen is searched below.
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->geometry() & window;
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (best) return best;
    double bestDistance = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const QPointF c = QRectF(window).center();
        // Distance from the window's centre to the screen on each axis, zero when the centre lies
        // within it on that axis; a centre at x 2100 against a screen spanning 0 to 1919 gives dx
        // 181.
        const double dx = std::max({double(g.left()) - c.x(), 0.0, c.x() - g.right()});
        const double dy = std::max({double(g.top()) - c.y(), 0.0, c.y() - g.bottom()});
        const double distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = screen;
            bestDistance = distance;
        }
    }
    // The primary screen is used only when there are no screens to search.
    return best ? best : QGuiApplication::primaryScreen();
}

}  // namespace

// Parented to the floating window so showNotice can find it by findChildren; the Tool and
// frameless flags keep it its own top-level window on top.
FloatingNotice::FloatingNotice(QWidget* floatingWindow, const QString& text)
    : QWidget(floatingWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                  Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                  Qt::NoDropShadowWindowHint),
      _floatingWindow(floatingWindow),
      _text(text) {
    setObjectName(QStringLiteral("floatingNotice"));
    setWindowTitle(QStringLiteral("Zentrova - Aviso"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(noticeFont(font()));
    setAccessibleName(text);

    const QFontMetrics metrics(font());
    // The width bound leaves the padding inside kMaxWidth; the tall height is only room for the
    // text to wrap into.
    const QRect textBox = metrics.boundingRect(QRect(0, 0, kMaxWidth - 2 * kPaddingX, 10000),
                                               Qt::TextWordWrap | Qt::AlignLeft, text);
    // A failure's text can run long: the notice shows its first lines, never a wall over the desktop.
    const int textHeight = std::clamp(textBox.height(), metrics.height(), kMaxLines * metrics.lineSpacing());
    setFixedSize(textBox.width() + 2 * kPaddingX + 1, textHeight + 2 * kPaddingY);

    _hideTimer.setSingleShot(true);
    _hideTimer.setInterval(kDisplayMs);
    connect(&_hideTimer, &QTimer::timeout, this, &QWidget::close);
    // Watching the floating window lets eventFilter follow its moves and resizes.
    if (floatingWindow) floatingWindow->installEventFilter(this);
}

FloatingNotice* FloatingNotice::showNotice(QWidget* floatingWindow, const QString& text) {
    // Works on the top-level window, so a child widget passed in still places the notice by its
    // whole window and finds the notices already on it.
    QWidget* window = floatingWindow ? floatingWindow->window() : nullptr;
    if (window) {
        // Earlier notices stop following the window and vanish at once, and are deleted later, so
        // only the newest one shows.
        for (FloatingNotice* previous : window->findChildren<FloatingNotice*>()) {
            window->removeEventFilter(previous);
            previous->hide();
            previous->deleteLater();
        }
    }
    auto* notice = new FloatingNotice(window, text);
    // Placed before show so it first appears where it belongs; the size used is the one fixed in
    // the constructor.
    notice->_place();
    notice->show();
    notice->raise();
    notice->_hideTimer.start();
    return notice;
}

void FloatingNotice::setDisplayTime(int ms) {
    // A negative time counts as 0; restarting means the new time is counted from now, not from
    // when the notice appeared.
    _hideTimer.setInterval(std::max(ms, 0));
    _hideTimer.start();
}

QRect FloatingNotice::placement(const QRect& shown, const QRect& usable, const QSize& size) {
    QRect box(QPoint(0, 0), size);
    // A strip along a side edge (docked left or right) gets the notice beside it; a strip along
    // the top or bottom, or a window shown whole, gets it below or above.
    if (shown.height() > shown.width()) {
        // Free space on each side within the usable area; a tie goes to the right.
        const int roomRight = usable.right() - shown.right();
        const int roomLeft = shown.left() - usable.left();
        // Centred on the window vertically; the clamp at the end keeps it on the screen.
        box.moveTop(shown.center().y() - size.height() / 2);
        if (roomRight >= roomLeft) {
            box.moveLeft(shown.right() + 1 + kGap);
        } else {
            box.moveRight(shown.left() - 1 - kGap);
        }
    } else {
        const int roomBelow = usable.bottom() - shown.bottom();
        const int roomAbove = shown.top() - usable.top();
        box.moveLeft(shown.center().x() - size.width() / 2);
        // Below whenever the notice fits there, or when there is at least as much room below as
        // above: 30 px below for a 40 px notice with 20 px above still goes below.
        if (roomBelow >= size.height() + kGap || roomBelow >= roomAbove) {
            box.moveTop(shown.bottom() + 1 + kGap);
        } else {
            box.moveBottom(shown.top() - 1 - kGap);
        }
    }
    // Kept inside the usable area, with right() + 1 because QRect's right edge is inclusive; the
    // max keeps the range valid when the notice is wider than the area, pinning it to the left
    // edge then.
    box.moveLeft(std::clamp(box.left(), usable.left(), std::max(usable.left(), usable.right() + 1 - box.width())));
    box.moveTop(std::clamp(box.top(), usable.top(), std::max(usable.top(), usable.bottom() + 1 - box.height())));
    return box;
}

void FloatingNotice::_place() {
    if (!_floatingWindow) return;
    // The frame geometry, so the notice keeps clear of the window's frame too.
    const QRect window = _floatingWindow->frameGeometry();
    QScreen* screen = screenOf(window);
    if (!screen) return;
    const QRect usable = screen->availableGeometry();
    // Only the part of the window on the usable area counts, so a window half off screen gets the
    // notice beside its visible part.
    QRect shown = window & usable;
    if (shown.isEmpty()) {
        // Nothing of the window is on the usable area: the notice goes to the nearest edge of it.
        shown = QRect(QPoint(std::clamp(window.center().x(), usable.left(), usable.right()),
                             std::clamp(window.center().y(), usable.top(), usable.bottom())),
                      QSize(1, 1));
    }
    setGeometry(placement(shown, usable, size()));
}

bool FloatingNotice::eventFilter(QObject* watched, QEvent* event) {
    // The floating window changes shape after a recording (the HUD becomes the panel again):
    // the notice keeps beside it.
    if (watched == _floatingWindow && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) _place();
    // The base result is returned, so the event still reaches the floating window.
    return QWidget::eventFilter(watched, event);
}

void FloatingNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel border falls on whole pixels inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(255, 255, 255, 36), 1));
    painter.setBrush(QColor::fromRgba(0xF2202630));
    painter.drawRoundedRect(box, 10, 10);
    painter.setPen(Qt::white);
    // The text is drawn inside the same padding the constructor added to its measured size.
    painter.drawText(rect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, _text);
}

}  // namespace zentrova
