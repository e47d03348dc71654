/*
 * Paints one history cell and turns its clicks into the open and remove callbacks. Each paint asks
 * the shared thumbnail loader for this path, and the cell repaints whenever the loader announces
 * that path. No entry leaves the plain background, a null image draws the broken-image icon, and
 * any other image fills the cell. A private round button, moved to the top right on each resize,
 * calls remove; a left press and release inside the cell calls open.
 */
#include "features/history/presentation/HistoryGridItem.h"

#include "core/controls/AppColorScheme.h"
#include "core/controls/AppTextTheme.h"
#include "features/history/presentation/HistoryIcons.h"
#include "features/history/presentation/HistoryPaths.h"
#include "features/history/presentation/HistoryThumbnailLoader.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QAbstractButton>

#include <algorithm>
#include <utility>

namespace zentrova {

namespace {

constexpr int kCornerRadius = 12;
constexpr int kDeleteSize = 28;
constexpr int kDeleteMargin = 6;

// The part of the picture that fills the box without distortion, cut evenly on both sides.
QRectF coverSource(QSize image, QSizeF box) {
    // The larger ratio makes the image cover the box both ways; e.g. a 400x200 image in a 150x100
    // box gives scale max(0.375, 0.5) = 0.5, so 300x200 is shown from x 50, cutting 50 px off each
    // side.
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    return {QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown};
}

// The small round delete button, painted by itself: fifty cells of style-sheeted buttons
// would cost the first frame of the grid tens of milliseconds.
class RoundDeleteButton : public QAbstractButton {
public:
    RoundDeleteButton(const QString& fileName, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("historyDelete"));
        // Told apart from the other cells' buttons by a screen reader.
        setAccessibleName(QStringLiteral("Eliminar ") + fileName);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(kDeleteSize, kDeleteSize);
        // Makes Qt repaint the button when the mouse enters or leaves, so underMouse() below
        // switches the colour.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(underMouse() ? QColor(211, 47, 47, 220) : QColor(0, 0, 0, 140));
        painter.drawEllipse(QRectF(rect()));
        // Inset 6 on each side: a 16-unit trash icon inside the 28-unit circle.
        HistoryIcons::paint(painter, HistoryIcon::trash, QRectF(rect()).adjusted(6, 6, -6, -6), Qt::white);
    }
};

}  // namespace

_HistoryGridItem::_HistoryGridItem(QString path, HistoryThumbnailLoader& thumbnails, std::function<void()> open,
                                   std::function<void()> remove, QWidget* parent)
    : QWidget(parent),
      _path(std::move(path)),
      _fileName(captureFileName(_path)),
      _thumbnails(thumbnails),
      _open(std::move(open)),
      _remove(std::move(remove)) {
    setObjectName(QStringLiteral("historyGridItem"));
    setCursor(Qt::PointingHandCursor);
    // As plain text: Qt takes a tooltip that looks like markup for rich text and would load
    // the pictures a path like "<img src=...>" names, on the interface thread.
    setToolTip(Qt::convertFromPlainText(_path));
    setAccessibleName(_fileName);
    _deleteButton = new RoundDeleteButton(_fileName, this);
    connect(_deleteButton, &QAbstractButton::clicked, this, [this] { _remove(); });
    // The loader signals for every path it decodes; each cell repaints only for its own.
    connect(&_thumbnails, &HistoryThumbnailLoader::thumbnailReady, this, [this](const QString& decoded) {
        if (decoded == _path) update();
    });
}

// True once the cache has any entry, including the null image of an unreadable file.
bool _HistoryGridItem::hasPicture() const { return _thumbnails.thumbnail(_path).has_value(); }

bool _HistoryGridItem::isBroken() const {
    const auto picture = _thumbnails.thumbnail(_path);
    return picture && picture->isNull();
}

void _HistoryGridItem::resizeEvent(QResizeEvent*) {
    // Kept 6 px from the top and right edges; e.g. a cell 300 wide puts the button at x 266.
    _deleteButton->move(width() - kDeleteMargin - kDeleteSize, kDeleteMargin);
}

void _HistoryGridItem::paintEvent(QPaintEvent*) {
    const AppColorScheme& scheme = appColorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF body = rect();
    QPainterPath clip;
    clip.addRoundedRect(body, kCornerRadius, kCornerRadius);
    // Background, picture and shade all share the rounded corners through this clip.
    painter.setClipPath(clip);
    painter.fillRect(body, scheme.surfaceVariant);

    const auto picture = _thumbnails.thumbnail(_path);
    if (picture && !picture->isNull()) {
        painter.drawImage(body, *picture, coverSource(picture->size(), body.size()));
    } else if (picture) {
        // At most 48, smaller in short cells; e.g. a height of 100 gives 40.
        const double side = std::min(48.0, body.height() / 2.5);
        // Raised a quarter of its side above the centre, away from the name at the bottom.
        const QRectF icon(body.center().x() - side / 2, body.center().y() - side / 2 - side / 4, side, side);
        HistoryIcons::paint(painter, HistoryIcon::brokenImage, icon, scheme.onSurfaceVariant);
    }
    // True only on the first paint that finds a cache entry; _picturePainted then stays true, so
    // the signal is emitted once.
    const bool firstPicture = picture && !_picturePainted;
    _picturePainted = _picturePainted || picture.has_value();

    // Darker towards the bottom, so the white file name reads over any picture.
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0.0, QColor(0, 0, 0, 0));
    // The upper 55% stays clear; the shade ramps from there to alpha 178 at the bottom.
    shade.setColorAt(0.55, QColor(0, 0, 0, 0));
    shade.setColorAt(1.0, QColor(0, 0, 0, 178));
    painter.fillRect(body, shade);

    const QFont font = appTextStyle(TextVariant::bodySmall);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QFontMetricsF metrics(font);
    // One line high, 10 px in from each side, its bottom 8 px above the cell's bottom.
    const QRectF nameBox(body.left() + 10, body.bottom() - 8 - metrics.height(), body.width() - 20, metrics.height());
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(_fileName, Qt::ElideRight, nameBox.width()));
    // Painting is finished before the signal, whose directly connected slots run inside this paint
    // event.
    painter.end();
    if (firstPicture) Q_EMIT picturePainted();
}

void _HistoryGridItem::mousePressEvent(QMouseEvent* event) {
    // Any other button clears the press, so its release opens nothing.
    _pressed = event->button() == Qt::LeftButton;
}

void _HistoryGridItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_pressed) return;
    _pressed = false;
    // A release outside the cell, after dragging off it, cancels the open.
    if (rect().contains(event->position().toPoint())) _open();
}

}  // namespace zentrova
