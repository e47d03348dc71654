#pragma once

#include <QWidget>

#include <optional>

class QMimeData;

namespace zentrova {

class ViewerBloc;

// Takes a recent capture dragged from the strip, or an image file dragged from another
// program, and adds it to the document where the drag preview's top-left corner lies.
// The strip's payload is the capture's path under a type of our own, with where in the
// preview the tile was grabbed; from elsewhere only local file URLs count. Plain text is
// never taken for a path: any program can drag text.
class ViewerCanvasDropTarget : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAnchorMimeType = "application/x-zentrova-drag-anchor";
    static constexpr const char* kCaptureMimeType = "application/x-zentrova-capture-path";

    ViewerCanvasDropTarget(ViewerBloc& bloc, QWidget* content, QWidget* parent = nullptr);

    bool isHovering() const { return _hovering; }
    // The readable image file a payload names, or nothing.
    static std::optional<QString> imagePathOf(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _setHovering(bool hovering);

    ViewerBloc& _bloc;
    QWidget* _content;
    QWidget* _border;
    bool _hovering = false;
};

}  // namespace zentrova
