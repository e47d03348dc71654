/*
 * Shows a small card for a successful capture, driven only by the capture machine's state changes:
 * a CaptureSuccessViewer state places the card beside the panel, pops it in and starts a
 * background read of its image, while CaptureInProgress or CaptureIdle drop it at once. The card
 * closes after kAutoCloseMs or from its close button by running the pop backwards, whose end sends
 * CaptureResetRequested; Abrir Editor resets at once and opens the viewer. A generation counter
 * ties each image read to the card it began for, so a read that finishes late is thrown away.
 */
#include "features/capture/presentation/CaptureThumbnailOverlay.h"

#include "core/navigation/AppRouter.h"
#include "core/utils/Background.h"
#include "core/utils/Detached.h"
#include "features/capture/presentation/CaptureBloc.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace zentrova {

// Has no parent, so it is a top-level window; with WA_ShowWithoutActivating and the no-focus
// button, these flags keep it from taking the keyboard from whatever the user is working in.
CaptureThumbnailOverlay::CaptureThumbnailOverlay(CaptureBloc& capture, QWidget* panel)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                  Qt::NoDropShadowWindowHint),
      _capture(capture),
      _panel(panel) {
    setObjectName(QStringLiteral("captureThumbnailOverlay"));
    setWindowTitle(QStringLiteral("Zentrova - Captura"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kCardWidth, kImageHeight + kButtonHeight);
    _openButton = new QPushButton(QStringLiteral("Abrir Editor"), this);
    _openButton->setObjectName(QStringLiteral("openEditorButton"));
    _openButton->setFocusPolicy(Qt::NoFocus);
    _openButton->setGeometry(0, kImageHeight, kCardWidth, kButtonHeight);
    _openButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #2F78E0; color: white; border: none; font-weight: 600;"
        " border-bottom-left-radius: 10px; border-bottom-right-radius: 10px; }"
        "QPushButton:pressed { background: #245FB3; }"));
    connect(_openButton, &QPushButton::clicked, this, &CaptureThumbnailOverlay::_openEditor);

    _pop.setStartValue(0.0);
    _pop.setEndValue(1.0);
    // The pop value runs from 0 to 1 in 400 ms; each step repaints, and paintEvent uses the value
    // as both opacity and scale.
    _pop.setDuration(kPopMs);
    connect(&_pop, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&_pop, &QVariantAnimation::finished, this, [this] {
        // A finished reverse run ends the card, and only while the capture it shows is still
        // the machine's state: never a capture that has started since.
        if (_closing && _shown && _capture.state() == CaptureState{*_shown}) _capture.add(CaptureResetRequested{});
    });
    _autoClose.setSingleShot(true);
    _autoClose.setInterval(kAutoCloseMs);
    connect(&_autoClose, &QTimer::timeout, this, [this] {
        if (_shown) _close();
    });
    connect(&_capture, &BlocBase::stateChanged, this, &CaptureThumbnailOverlay::_onCaptureState);
}

CaptureThumbnailOverlay::~CaptureThumbnailOverlay() { _autoClose.stop(); }

QRect CaptureThumbnailOverlay::_cardGeometry(const QRect& panel, const QRect& display) {
    QRect card(0, 0, kCardWidth, kImageHeight + kButtonHeight);
    // Example: a panel whose right is 1000 and bottom 800 puts the 160 x 132 card's bottom-right
    // at (980, 700), so its top-left is (821, 569).
    card.moveBottomRight(QPoint(panel.right() - 20, panel.bottom() - 100));
    if (display.isEmpty()) return card;
    // Keeps the whole card on the display; std::max keeps the clamp range valid when the display
    // is narrower than the card. On a display from 0 to 1919, a left of 1900 becomes 1760.
    card.moveLeft(std::clamp(card.left(), display.left(), std::max(display.left(), display.right() - card.width() + 1)));
    card.moveTop(std::clamp(card.top(), display.top(), std::max(display.top(), display.bottom() - card.height() + 1)));
    return card;
}

void CaptureThumbnailOverlay::_place() {
    if (!_panel) return;
    const QRect panel = _panel->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(panel.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    setGeometry(_cardGeometry(panel, screen ? screen->availableGeometry() : QRect()));
}

void CaptureThumbnailOverlay::setSuppressed(bool suppressed) {
    _suppressed = suppressed;
    // Turning suppression on drops a card that is already showing, along with its timer and
    // animation; turning it off does not bring the card back.
    if (suppressed && _shown) {
        _forget();
        hide();
    }
}

void CaptureThumbnailOverlay::_onCaptureState() {
    const CaptureState& state = _capture.state();
    // A capture that began while cards were held back shows none, even when the session that
    // held them back has ended before the capture did.
    if (std::holds_alternative<CaptureInProgress>(state)) _currentSuppressed = _suppressed;
    // A CaptureError, or a success that arrives while cards are held back, matches neither branch
    // and leaves any card as it is.
    if (const auto* success = std::get_if<CaptureSuccessViewer>(&state);
        success && !_suppressed && !_currentSuppressed) {
        // The same success arriving again leaves the running card, its animation and its timer
        // untouched.
        if (_shown == *success) return;
        _shown = *success;
        _image = QImage();
        _closing = false;
        _pop.stop();
        _pop.setDirection(QAbstractAnimation::Forward);
        _pop.setEasingCurve(QEasingCurve::OutElastic);
        _place();
        show();
        raise();
        _pop.start();
        _autoClose.start();
        update();
        // The bumped generation tags this read; any later show or _forget bumps it again, so this
        // read's result is dropped.
        runDetached(_loadImage(success->capture.path, ++_generation), "CaptureThumbnailOverlay::_loadImage");
    } else if (std::holds_alternative<CaptureInProgress>(state) || std::holds_alternative<CaptureIdle>(state)) {
        // A new capture ends the card at once (it is never part of a capture): its timer and
        // its closing run would otherwise reset the machine in the middle of that capture.
        _forget();
        hide();
    }
}

void CaptureThumbnailOverlay::_forget() {
    _shown.reset();
    _image = QImage();
    ++_generation;
    _closing = false;
    // A stopped animation never emits finished, and _closing is false anyway, so no reset is sent
    // for a card dropped here.
    _pop.stop();
    _autoClose.stop();
}

QImage CaptureThumbnailOverlay::_readAtCardSize(const QString& path, QSize box) {
    QImageReader reader(path);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty() && !box.isEmpty()) {
        // Decodes straight at the fitting size: 3840 x 2160 into a 320 x 200 box reads at 320 x
        // 180. expandedTo keeps a very thin image, such as 8000 x 10, whose height would round to
        // 0, at one pixel. A format that reports no size is read whole.
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

QCoro::Task<> CaptureThumbnailOverlay::_loadImage(QString path, quint64 generation) {
    QPointer<CaptureThumbnailOverlay> self(this);
    // Read away from the interface thread: a full desktop capture takes a while to decode.
    const QSize box = (QSizeF(kCardWidth, kImageHeight) * devicePixelRatioF()).toSize();
    auto read = [path, box] { return _readAtCardSize(path, box); };
    const QImage image = co_await async::inBackground(std::move(read));
    if (!self || generation != _generation) co_return;  // the card has moved on meanwhile
    _image = image;
    update();
}

void CaptureThumbnailOverlay::_close() {
    // Stops the timer so it cannot start a second close, then replays the pop from 1 back to 0
    // with a plain ease-in; its finished handler then sends the reset.
    _autoClose.stop();
    _closing = true;
    _pop.stop();
    _pop.setDirection(QAbstractAnimation::Backward);
    _pop.setEasingCurve(QEasingCurve::InQuad);
    _pop.start();
}

void CaptureThumbnailOverlay::_openEditor() {
    if (!_shown) return;
    _autoClose.stop();
    // Copied before the reset, because the reset's state change can reach _onCaptureState and
    // clear _shown.
    const QString path = _shown->capture.path;
    _capture.add(CaptureResetRequested{});
    runDetached(AppRouter::openViewer(path), "openViewer");
}

QRectF CaptureThumbnailOverlay::_closeButtonRect() const { return QRectF(kCardWidth - 26, 6, 20, 20); }

void CaptureThumbnailOverlay::mousePressEvent(QMouseEvent* event) {
    if (_shown && event->button() == Qt::LeftButton && _closeButtonRect().contains(event->position())) _close();
}

void CaptureThumbnailOverlay::paintEvent(QPaintEvent*) {
    if (!_shown) return;
    // Outside a run the card is drawn at full size, except once it is closing: then the last value
    // of the backward run is kept, down to 0.
    const double v = _pop.state() == QAbstractAnimation::Running || _closing ? _pop.currentValue().toDouble() : 1.0;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Opacity is capped at 1 while the elastic curve overshoots; the scale is only kept from going
    // negative.
    painter.setOpacity(std::clamp(v, 0.0, 1.0));
    // Scaled by the animation value itself: it grows a little past its size as it settles.
    const QPointF centre(width() / 2.0, height() / 2.0);
    painter.translate(centre);
    painter.scale(std::max(v, 0.0), std::max(v, 0.0));
    painter.translate(-centre);
    const QRectF imageBox(0, 0, kCardWidth, kImageHeight);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 10, 10);
    painter.setClipPath(card);
    painter.fillRect(imageBox, QColor(0x16, 0x19, 0x1F));
    if (!_image.isNull()) {
        const QSizeF fitted = QSizeF(_image.size()).scaled(imageBox.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(imageBox.center());
        painter.drawImage(target, _image);
    }
    const QRectF x = _closeButtonRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawEllipse(x);
    painter.setPen(QPen(Qt::white, 1.6));
    painter.drawLine(x.center() + QPointF(-4, -4), x.center() + QPointF(4, 4));
    painter.drawLine(x.center() + QPointF(-4, 4), x.center() + QPointF(4, -4));
}

}  // namespace zentrova
