/*
 * Builds a dark rounded card with a title, a message, a countdown line, an optional "Crear
 * informe" button and an "OK" button, and closes it exactly once. The close can come from "OK",
 * from "Crear informe", from Escape, Return or Enter, or from a single-shot timer that starts on
 * the first show only. All of these paths go through `_close`, which the `_closed` flag makes
 * idempotent, so `closed` is emitted once. `reportRequested` is emitted only on the report path,
 * before `closed`. The entrance animation also starts on the first show.
 */
#include "features/floating_button/presentation/ClipSessionFinishedDialog.h"

#include "features/floating_button/presentation/ClipDialogEntrance.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace zentrova {

ClipSessionFinishedDialog::ClipSessionFinishedDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("clipSessionFinishedDialog"));
    setAccessibleName(QStringLiteral("Captura continua finalizada"));
    setAttribute(Qt::WA_TranslucentBackground);  // the rounded card is painted over the window's surface
    setStyleSheet(QStringLiteral(
        "QLabel { background: transparent; color: rgba(255,255,255,200); font-size: 13px; }"
        "QLabel#clipFinishedTitle { color: white; font-size: 18px; font-weight: 700; }"
        "QLabel#clipFinishedCountdown { color: rgba(255,255,255,140); font-size: 12px; }"
        "QPushButton { background: #2F78E0; color: white; border: none; border-radius: 8px; padding: 8px 26px;"
        " font-size: 13px; font-weight: 600; }"
        "QPushButton:hover { background: #3D86EE; }"
        "QPushButton#clipFinishedReport { background: rgba(255,255,255,24); }"
        "QPushButton#clipFinishedReport:hover { background: rgba(255,255,255,40); }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 22, 26, 20);
    layout->setSpacing(10);
    // Plain text format keeps the fixed strings from being read as rich text. Word wrap lets the
    // long message break inside the card's margins.
    const auto addLabel = [this, layout](const QString& text, const QString& objectName) {
        auto* label = new QLabel(text, this);
        label->setObjectName(objectName);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
    };
    addLabel(QStringLiteral("Captura continua finalizada"), QStringLiteral("clipFinishedTitle"));
    addLabel(QStringLiteral("El proceso de toma de capturas en modo clip se ha detenido correctamente."),
             QStringLiteral("clipFinishedText"));
    addLabel(QStringLiteral("La ventana se cerrara automaticamente en 3 segundos."),
             QStringLiteral("clipFinishedCountdown"));
    layout->addStretch(1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    _report = new QPushButton(QStringLiteral("Crear informe"), this);
    _report->setObjectName(QStringLiteral("clipFinishedReport"));
    _report->setAccessibleName(_report->text());
    _report->setCursor(Qt::PointingHandCursor);
    _report->setAutoDefault(true);
    // Hidden until `setReportAvailable(true)`, so a session without captures offers only "OK".
    _report->hide();
    row->addWidget(_report);
    _ok = new QPushButton(QStringLiteral("OK"), this);
    _ok->setObjectName(QStringLiteral("clipFinishedOk"));
    _ok->setAccessibleName(_ok->text());
    _ok->setCursor(Qt::PointingHandCursor);
    _ok->setAutoDefault(true);
    _ok->setDefault(true);
    row->addWidget(_ok);
    layout->addLayout(row);

    _autoClose.setSingleShot(true);
    _autoClose.setInterval(kAutoCloseMs);
    connect(&_autoClose, &QTimer::timeout, this, &ClipSessionFinishedDialog::_close);
    connect(_ok, &QPushButton::clicked, this, &ClipSessionFinishedDialog::_close);
    connect(_report, &QPushButton::clicked, this, [this] {
        // A click that arrives after the dialog has already closed, for example just after the
        // timer fired, neither asks for a report nor closes a second time.
        if (_closed) return;
        Q_EMIT reportRequested();
        _close();
    });
    _entrance = new ClipDialogEntrance(this);
}

// Sets the interval of the timer that `showEvent` starts. It should be called before the dialog
// first appears.
void ClipSessionFinishedDialog::setAutoCloseDelay(int milliseconds) { _autoClose.setInterval(milliseconds); }

void ClipSessionFinishedDialog::setReportAvailable(bool available) { _report->setVisible(available); }

void ClipSessionFinishedDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Counted from the first time it appears: hiding and showing the window again does not
    // put the closing off.
    if (_shown || _closed) return;
    // `_shown` keeps the entrance animation, the timer and the focus change to the first show
    // only.
    _shown = true;
    _entrance->start();
    _autoClose.start();
    // Gives "OK" the keyboard focus, so a key press lands on the dialog rather than on whatever
    // had focus before.
    _ok->setFocus(Qt::OtherFocusReason);
}

void ClipSessionFinishedDialog::keyPressEvent(QKeyEvent* event) {
    // These keys close the dialog the way "OK" does; none of them asks for the report.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        _close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClipSessionFinishedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1));
    painter.setBrush(QColor::fromRgba(0xFF19212A));
    // Insetting by half a pixel puts the 1 px border fully inside the widget, so its edges are not
    // clipped. The corners use a 14 px radius.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void ClipSessionFinishedDialog::_close() {
    if (_closed) return;
    _closed = true;
    _autoClose.stop();
    Q_EMIT closed();
}

}  // namespace zentrova
