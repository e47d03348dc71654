/*
 * Builds the fixed 440 x 52 recording bar: the dot placeholder, the time, the stretched title, and
 * the pause and stop buttons in one row. setValues is the one way in for state: it rewrites the
 * time, swaps the pause icon and its name between pause and resume, enables or disables both
 * buttons, and recolours the title. paintEvent draws the bar and the dot from that same state.
 * Button clicks are passed on as pauseClicked and stopClicked.
 */
#include "features/video/presentation/VideoRecordingHud.h"

#include "features/video/presentation/RecordingHudButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace zentrova {

VideoRecordingHud::VideoRecordingHud(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("videoRecordingHud"));
    setAttribute(Qt::WA_TranslucentBackground);  // the rounded bar is painted over the window's surface
    setFixedSize(kWidth, kHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 11, 0);
    row->setSpacing(10);
    // A placeholder the dot is painted into, so that the layout gives it its room.
    _dot = new QWidget(this);
    _dot->setFixedSize(kDotSize, kDotSize);
    // The dot and both labels let mouse events through, so presses on them reach the HUD's own
    // handlers.
    _dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_dot);

    _time = new QLabel(formatDuration(0), this);
    _time->setObjectName(QStringLiteral("videoHudTime"));
    QFont timeFont = _time->font();
    timeFont.setPixelSize(15);
    timeFont.setBold(true);
    _time->setFont(timeFont);
    // Held at the width of the widest time, so that the title does not shift as digits change.
    _time->setMinimumWidth(QFontMetrics(timeFont).horizontalAdvance(QStringLiteral("00:00")) + 2);
    row->addWidget(_time);

    _title = new QLabel(QStringLiteral("GRABANDO VIDEO"), this);
    _title->setObjectName(QStringLiteral("videoHudTitle"));
    _title->setAlignment(Qt::AlignCenter);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(12);
    titleFont.setBold(true);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    _title->setFont(titleFont);
    // Stretch 1 gives the title all the spare width of the row, and AlignCenter centres it within
    // that width.
    row->addWidget(_title, 1);

    _pause = new RecordingHudButton(RecordingHudButton::Icon::pause, false, this);
    _pause->setObjectName(QStringLiteral("videoHudPause"));
    _stop = new RecordingHudButton(RecordingHudButton::Icon::stop, true, this);
    _stop->setObjectName(QStringLiteral("videoHudStop"));
    _stop->setAccessibleName(QStringLiteral("Detener grabación"));
    _stop->setToolTip(_stop->accessibleName());
    row->addWidget(_pause);
    // The negative spacing takes 2 px off the row's 10 px spacing, so the stop button sits 8 px
    // from pause.
    row->addSpacing(-2);
    row->addWidget(_stop);
    // Signal-to-signal connections: the HUD passes the buttons' clicks on without handling them
    // itself.
    connect(_pause, &QAbstractButton::clicked, this, &VideoRecordingHud::pauseClicked);
    connect(_stop, &QAbstractButton::clicked, this, &VideoRecordingHud::stopClicked);

    for (QLabel* label : {_time, _title}) {
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Runs setValues once, so that the icon, names, tooltips and colours are set before the first
    // paint.
    setValues(0, false, false);
}

QString VideoRecordingHud::formatDuration(qint64 ms) {
    // Negative times show as 00:00. For example, 3725000 ms is 3725 s: minutes are 62 % 60 = 2 and
    // seconds are 5, which gives "02:05", so the hour is dropped.
    const qint64 totalSeconds = ms > 0 ? ms / 1000 : 0;
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

void VideoRecordingHud::setValues(qint64 elapsedMs, bool paused, bool busy) {
    _time->setText(formatDuration(elapsedMs));
    _paused = paused;
    _busy = busy;
    _pause->setIcon(paused ? RecordingHudButton::Icon::play : RecordingHudButton::Icon::pause);
    _pause->setAccessibleName(paused ? QStringLiteral("Reanudar grabación") : QStringLiteral("Pausar grabación"));
    _pause->setToolTip(_pause->accessibleName());
    // A disabled button takes no press; the press then reaches the HUD, which keeps it.
    _pause->setEnabled(!busy);
    _stop->setEnabled(!busy);
    // _paused must already be set at this point, because the title's alpha is read from it.
    _applyTitleColour();
    update();
}

void VideoRecordingHud::_applyTitleColour() {
    QPalette time = _time->palette();
    time.setColor(QPalette::WindowText, Qt::white);
    _time->setPalette(time);
    QPalette title = _title->palette();
    // While paused the title is dimmed, with alpha 110 against 215 while recording.
    title.setColor(QPalette::WindowText, QColor(255, 255, 255, _paused ? 110 : 215));
    _title->setPalette(title);
}

QColor VideoRecordingHud::dotColor() const { return QColor::fromRgba(_paused ? kPausedDot : kRecordingDot); }

QRectF VideoRecordingHud::dotRect() const { return QRectF(_dot->geometry()); }

void VideoRecordingHud::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(255, 255, 255, 30), 1));
    painter.setBrush(QColor::fromRgba(0xF0161B22));
    // A radius of half the height makes both ends full semicircles.
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    // The placeholder is a direct child, so its layout geometry is already in the HUD's
    // coordinates.
    painter.drawEllipse(dotRect());
}

// Each handler accepts the event so that it goes no further up to the parent. This also covers
// presses that pass through the labels and the dot.
void VideoRecordingHud::mousePressEvent(QMouseEvent* event) { event->accept(); }
void VideoRecordingHud::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void VideoRecordingHud::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void VideoRecordingHud::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace zentrova
