#pragma once

#include "features/viewer/domain/FrameState.h"

#include <QString>

#include <memory>
#include <unordered_map>

class QTextDocument;

namespace zentrova {

// A panel's text laid out at its content width. Repaints mostly show the same panels, so the
// laid-out documents are kept, keyed by everything they depend on. A document is not shared
// between threads (its layout is built lazily), so every painting thread keeps its own.
class ViewerRichTextPanelDocuments {
public:
    ViewerRichTextPanelDocuments() = default;
    ~ViewerRichTextPanelDocuments();
    ViewerRichTextPanelDocuments(const ViewerRichTextPanelDocuments&) = delete;
    ViewerRichTextPanelDocuments& operator=(const ViewerRichTextPanelDocuments&) = delete;

    // The documents the calling thread paints with.
    static ViewerRichTextPanelDocuments& ofThisThread();

    // The panel's document at scale s (display width over stored width), laid out at the
    // content box's width.
    QTextDocument& of(const AnnotationElement& panel, double scale, double width);

    // How many documents are kept, and how many characters they hold.
    std::size_t count() const { return _documents.size(); }
    qsizetype characters() const;

private:
    std::unordered_map<QString, std::unique_ptr<QTextDocument>> _documents;
};

}  // namespace zentrova
