/*
 * Builds a floating error banner: a wrapping, selectable plain-text label and a close button in a
 * row, over a painted dark red rounded box. showMessage sets the text, places the banner in the
 * last area given to placeIn, raises it and restarts a single-shot timer. The close button or the
 * timer's timeout only hides it; the text stays until the next message. placeIn may run before any
 * message, and the area it keeps is used by later calls to showMessage.
 */
#include "features/viewer/presentation/page/ViewerErrorNotice.h"

#include "features/viewer/presentation/toolbar/ViewerIcons.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace zentrova {

ViewerErrorNotice::ViewerErrorNotice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewerErrorNotice"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(10);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("viewerErrorNoticeText"));
    _label->setWordWrap(true);
    _label->setTextFormat(Qt::PlainText);  // a path or a system message, never markup
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _label->setStyleSheet(QStringLiteral("color: white; font-size: 13px; font-weight: 600;"));
    row->addWidget(_label, 1);
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("viewerErrorNoticeClose"));
    _close->setToolTip(QStringLiteral("Cerrar"));
    _close->setFocusPolicy(Qt::NoFocus);
    _close->setIcon(ViewerIcons::icon(ViewerIcon::close, Qt::white, 14));
    _close->setFixedSize(24, 24);
    _close->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border-radius: 12px; }"
                                         "QToolButton:hover { background: rgba(255,255,255,40); }"));
    row->addWidget(_close, 0, Qt::AlignTop);
    connect(_close, &QToolButton::clicked, this, &QWidget::hide);
    _hideTimer.setSingleShot(true);
    _hideTimer.setInterval(kShownMs);
    connect(&_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    // Hidden until the first message arrives.
    hide();
}

void ViewerErrorNotice::showMessage(const QString& message) {
    _label->setText(message);
    // Placed again after the text is set, so the height fits the newly wrapped lines.
    placeIn(_area);
    show();
    raise();
    _hideTimer.start();
}

QString ViewerErrorNotice::message() const { return _label->text(); }

void ViewerErrorNotice::placeIn(const QRect& area) {
    _area = area;
    // An empty area is still remembered, but the geometry is left as it was.
    if (area.isEmpty()) return;
    // An area 1000 wide gives min(640, 952) = 640; one 300 wide gives 252; one 150 wide gives 160,
    // wider than the area itself.
    const int width = std::min(kMaxWidth, std::max(area.width() - 48, 160));
    // The height follows the label's wrapping at that width and never drops below the layout's
    // minimum.
    const int height = std::max(layout()->heightForWidth(width), layout()->minimumSize().height());
    setGeometry(area.left() + (area.width() - width) / 2, area.top() + 16, width, height);
}

void ViewerErrorNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 164, 173, 120), 1));
    painter.setBrush(QColor::fromRgba(0xF03A1E22));
    // The half-pixel inset keeps the 1-pixel border on whole pixels inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace zentrova
