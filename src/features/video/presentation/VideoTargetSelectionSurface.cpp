#include "features/video/presentation/VideoTargetSelectionSurface.h"

#include "features/video/presentation/VideoTargetOptionTile.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace zentrova {

namespace {

const QString kStyle = QStringLiteral(
    "QLabel { background: transparent; }"
    "QLabel#videoTargetTitle { color: white; font-size: 19px; font-weight: 700; }"
    "QLabel#videoTargetText { color: rgba(255,255,255,180); font-size: 13px; }"
    "QLabel#videoTargetFooter { color: rgba(255,255,255,130); font-size: 12px; }"
    "QPushButton { background: rgba(255,255,255,18); color: white; border: 1px solid rgba(255,255,255,45);"
    " border-radius: 8px; padding: 6px 14px; font-size: 13px; font-weight: 600; }"
    "QPushButton:hover { background: rgba(255,255,255,32); }"
    "QPushButton:pressed { background: rgba(255,255,255,48); }");

// A cross drawn at several densities, so that the icon stays sharp at any scale.
QIcon closeIcon() {
    QIcon icon;
    for (const int scale : {1, 2, 3}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(4, 12), QPointF(12, 4));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

VideoTargetSelectionSurface::VideoTargetSelectionSurface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("videoTargetSelectionSurface"));
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(kStyle);

    _card = new QWidget(this);
    _card->setObjectName(QStringLiteral("videoTargetCard"));
    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(18, 20, 18, 16);
    column->setSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("Grabar video"), QStringLiteral("videoTargetTitle"), _card));
    auto* text = plainLabel(QStringLiteral("Elige si vas a grabar una región o una pantalla completa."),
                            QStringLiteral("videoTargetText"), _card);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(6);
    _tileColumn = new QVBoxLayout();
    _tileColumn->setSpacing(8);
    column->addLayout(_tileColumn);
    column->addSpacing(6);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(10);
    auto* hint = plainLabel(QStringLiteral("Clic derecho para cancelar"), QStringLiteral("videoTargetFooter"), _card);
    hint->setWordWrap(true);  // on the narrowest card it goes to a second line rather than being cut
    footer->addWidget(hint, 1);
    _cancel = new QPushButton(closeIcon(), QStringLiteral("Cancelar"), _card);
    _cancel->setObjectName(QStringLiteral("videoTargetCancel"));
    _cancel->setAccessibleName(_cancel->text());
    _cancel->setCursor(Qt::PointingHandCursor);
    _cancel->setFocusPolicy(Qt::NoFocus);
    footer->addWidget(_cancel);
    column->addLayout(footer);
    connect(_cancel, &QPushButton::clicked, this, [this] { _finish(std::nullopt); });
    for (QWidget* part : _card->findChildren<QWidget*>()) part->installEventFilter(this);
}

QString VideoTargetSelectionSurface::displaySubtitle(const platform::DisplayInfo& display) {
    // The display's own pixels: the resolution its settings name, and the size a recording of
    // the whole display would have. The bounds are logical units.
    const auto width = std::lround(display.bounds.width * display.scale);
    const auto height = std::lround(display.bounds.height * display.scale);
    return QStringLiteral("%1 x %2 · Próximamente").arg(width).arg(height);
}

void VideoTargetSelectionSurface::setOptions(const std::vector<platform::DisplayInfo>& displays, const QRectF& anchor) {
    _anchor = anchor;
    _finished = false;
    // Let go of later: a new choice may be set up from inside a tile's own click.
    for (VideoTargetOptionTile* tile : _tiles) {
        _tileColumn->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
    }
    _tiles.clear();

    auto* region = new VideoTargetOptionTile(VideoTargetOptionTile::Icon::crop, QStringLiteral("Área personalizada"),
                                             QStringLiteral("Selecciona manualmente la zona a grabar"), {}, true, _card);
    region->setObjectName(QStringLiteral("videoTargetRegion"));
    connect(region, &QAbstractButton::clicked, this, [this] { _finish(VideoTargetChoice::region()); });
    _tiles.append(region);
    int number = 0;
    for (const auto& display : displays) {
        // Recording a whole display is not built yet: its tile is shown so that the choice is
        // known to come, and takes no taps.
        auto* tile = new VideoTargetOptionTile(VideoTargetOptionTile::Icon::monitor,
                                               QStringLiteral("Pantalla %1").arg(++number), displaySubtitle(display),
                                               QStringLiteral("En construcción"), false, _card);
        tile->setObjectName(QStringLiteral("videoTargetDisplay%1").arg(number));
        _tiles.append(tile);
    }
    for (VideoTargetOptionTile* tile : _tiles) {
        _tileColumn->addWidget(tile);
        tile->installEventFilter(this);
        // A child made after its window is showing stays hidden unless told, and the layout
        // would then leave it no room.
        tile->show();
    }
    _placeCard();
    update();
}

QRectF VideoTargetSelectionSurface::cardRect(const QRectF& anchor, double cardHeight) {
    const double width = std::clamp(anchor.width(), kMinCardWidth, kMaxCardWidth);
    const double top = std::clamp((anchor.height() - 420) / 2, 24.0, 220.0);
    return {anchor.center().x() - width / 2, anchor.top() + top, width, cardHeight};
}

void VideoTargetSelectionSurface::_placeCard() {
    const double width = cardRect(_anchor, 0).width();
    QLayout* layout = _card->layout();
    layout->activate();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(int(width)) : layout->sizeHint().height();
    _card->setGeometry(cardRect(_anchor, height).toAlignedRect());
}

QRect VideoTargetSelectionSurface::cardGeometry() const { return _card->geometry(); }

void VideoTargetSelectionSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeCard();
}

void VideoTargetSelectionSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 46));  // black at 18 %
    const QRectF card = QRectF(_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1));
    painter.setBrush(QColor::fromRgba(0xF519212A));
    painter.drawRoundedRect(card, 18, 18);
}

bool VideoTargetSelectionSurface::eventFilter(QObject* watched, QEvent* event) {
    // Seen before the card's parts see it: a disabled tile keeps its presses from the surface.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            _finish(std::nullopt);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VideoTargetSelectionSurface::mousePressEvent(QMouseEvent* event) {
    // A right click on the dimmed desktop or the card's background cancels; a left click
    // there does nothing.
    event->accept();
    if (event->button() == Qt::RightButton) _finish(std::nullopt);
}

void VideoTargetSelectionSurface::_finish(std::optional<VideoTargetChoice> choice) {
    if (_finished) return;
    _finished = true;
    Q_EMIT chosen(std::move(choice));
}

}  // namespace zentrova
