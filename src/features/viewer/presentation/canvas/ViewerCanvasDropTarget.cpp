/*
 * Accepts drags whose payload names a readable image and turns a drop into a ViewerImageAdded
 * event on the bloc. On enter the payload is checked through imagePathOf, and only when it passes
 * is the outline shown over the content's box. Moves are accepted only while that hover flag is
 * set, and leaving or dropping clears it. The drop checks the payload again, then places the image
 * by subtracting the grab anchor and the content's offset from the drop position.
 */
#include "features/viewer/presentation/canvas/ViewerCanvasDropTarget.h"

#include "features/viewer/presentation/ViewerBloc.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace zentrova {

namespace {

// The accent outline drawn over the canvas while a drag hovers.
class DropOutline : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(0xFF40C4FF), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

// Reads the anchor payload as "x,y". Anything but exactly two comma-separated parts gives (0,0),
// so a drag from another program puts the preview corner at the pointer. A part that fails to
// parse also reads as 0.
QPointF dragAnchor(const QMimeData* data) {
    const QList<QByteArray> parts = data->data(ViewerCanvasDropTarget::kAnchorMimeType).split(',');
    if (parts.size() != 2) return {};
    return {parts[0].toDouble(), parts[1].toDouble()};
}

}  // namespace

ViewerCanvasDropTarget::ViewerCanvasDropTarget(ViewerBloc& bloc, QWidget* content, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _content(content) {
    setObjectName(QStringLiteral("viewerCanvasDropTarget"));
    setAcceptDrops(true);
    // Reparenting puts the content inside this widget so the outline can sit above it; resizeEvent
    // and _setHovering both keep the outline on the content's geometry.
    _content->setParent(this);
    _content->move(0, 0);  // the target is exactly the canvas box
    _border = new DropOutline(this);
    _border->setAttribute(Qt::WA_TransparentForMouseEvents);
    _border->hide();
}

std::optional<QString> ViewerCanvasDropTarget::imagePathOf(const QMimeData* data) {
    if (!data) return std::nullopt;
    QStringList candidates;
    // The strip's own type wins: when it is present, the payload's file URLs are not looked at,
    // and its single path is only trimmed.
    if (data->hasFormat(kCaptureMimeType)) {
        candidates << QString::fromUtf8(data->data(kCaptureMimeType)).trimmed();
    } else {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) candidates << url.toLocalFile();
        }
    }
    for (const QString& path : candidates) {
        if (path.isEmpty()) continue;
        const QFileInfo info(path);
        // Directories, missing files and unreadable files are skipped, so a later candidate URL
        // can still match.
        if (!info.isFile() || !info.isReadable()) continue;
        // Only the header is read: a file whose pixels turn out broken fails when added,
        // with the editor's own message.
        QImageReader reader(path);
        if (reader.canRead()) return path;
    }
    return std::nullopt;
}

void ViewerCanvasDropTarget::resizeEvent(QResizeEvent*) { _border->setGeometry(_content->geometry()); }

void ViewerCanvasDropTarget::_setHovering(bool hovering) {
    _hovering = hovering;
    _border->setGeometry(_content->geometry());
    _border->setVisible(hovering);
    // Raising puts the outline above the content, which shares this widget as parent, so the
    // outline is painted over the canvas.
    if (hovering) _border->raise();
}

void ViewerCanvasDropTarget::dragEnterEvent(QDragEnterEvent* event) {
    if (imagePathOf(event->mimeData())) {
        event->acceptProposedAction();
        _setHovering(true);
        return;
    }
    event->ignore();
}

void ViewerCanvasDropTarget::dragMoveEvent(QDragMoveEvent* event) {
    // A drag refused at enter stays refused here because _hovering is still false.
    if (_hovering) event->acceptProposedAction();
}

void ViewerCanvasDropTarget::dragLeaveEvent(QDragLeaveEvent*) { _setHovering(false); }

void ViewerCanvasDropTarget::dropEvent(QDropEvent* event) {
    _setHovering(false);
    const std::optional<QString> path = imagePathOf(event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Where the preview's top-left corner lies, in canvas units.
    const QPointF dropPoint = event->position() - dragAnchor(event->mimeData()) - QPointF(_content->pos());
    // The event's own frame style is the fixed one a dropped capture gets.
    _bloc.add(ViewerImageAdded{.imagePath = *path, .dropPoint = dropPoint});
}

}  // namespace zentrova
