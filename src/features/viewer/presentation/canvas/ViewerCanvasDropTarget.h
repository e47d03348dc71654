#pragma once

#include <QWidget>

namespace zentrova {

class ViewerBloc;

// Takes a recent capture dragged from the strip and adds it to the document where the
// drag preview's top-left corner lies. The payload is the file path as text; the strip
// also says where in the preview the tile was grabbed.
class ViewerCanvasDropTarget : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAnchorMimeType = "application/x-zentrova-drag-anchor";

    ViewerCanvasDropTarget(ViewerBloc& bloc, QWidget* content, QWidget* parent = nullptr);

    bool isHovering() const { return _hovering; }
    static bool acceptsPayload(const QString& text);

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
