#pragma once

#include "features/viewer/domain/FrameState.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace zentrova {

enum class ViewerDocumentNodeKind { imageFrame, annotation };

struct ViewerDocumentNode {
    QString id;
    ViewerDocumentNodeKind kind = ViewerDocumentNodeKind::annotation;
    CanvasElement element;
    std::optional<QString> parentId;  // nesting for images, attachment for annotations
    QStringList childIds;             // ascending z
};

// A read-only index over one frame: nodes by id and ids back to front. Built when
// needed, never cached.
class ViewerDocument {
public:
    ViewerDocument(FramePtr frame, QHash<QString, ViewerDocumentNode> nodes, QStringList orderedIds)
        : _frame(std::move(frame)), _nodesById(std::move(nodes)), _orderedIds(std::move(orderedIds)) {}

    const FramePtr& frame() const { return _frame; }
    const QHash<QString, ViewerDocumentNode>& nodesById() const { return _nodesById; }
    const QStringList& orderedIds() const { return _orderedIds; }

    std::vector<CanvasElement> orderedElements(bool frontToBack = false) const;
    std::vector<ImageFrameComponent> orderedImages(bool frontToBack = false) const;
    const ViewerDocumentNode* nodeById(const QString& id) const;
    std::optional<CanvasElement> elementById(const QString& id) const;
    std::optional<ImageFrameComponent> imageById(const QString& id) const;

private:
    FramePtr _frame;
    QHash<QString, ViewerDocumentNode> _nodesById;
    QStringList _orderedIds;
};

}  // namespace zentrova
