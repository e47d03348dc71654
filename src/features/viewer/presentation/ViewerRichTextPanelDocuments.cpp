#include "features/viewer/presentation/ViewerRichTextPanelDocuments.h"

#include "features/viewer/presentation/ViewerRichTextCodec.h"

#include <QCoreApplication>
#include <QTextDocument>

namespace zentrova {

ViewerRichTextPanelDocuments::~ViewerRichTextPanelDocuments() {
    // Past the application's end the fonts the documents hold are gone: leave them be.
    if (!QCoreApplication::instance()) {
        for (auto& entry : _documents) static_cast<void>(entry.second.release());
    }
}

ViewerRichTextPanelDocuments& ViewerRichTextPanelDocuments::ofThisThread() {
    thread_local ViewerRichTextPanelDocuments documents;
    return documents;
}

QTextDocument& ViewerRichTextPanelDocuments::of(const AnnotationElement& a, double scale, double width) {
    // The lengths keep a family or a text holding the separator from meeting another key.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|")
                            .arg(a.fontFamily.size())
                            .arg(a.text.size())
                            .arg(scale)
                            .arg(width)
                            .arg(a.textSize)
                            .arg(a.color)
                            .arg(a.isBold)
                            .arg(a.isItalic)
                            .arg(static_cast<int>(a.panelAlignment)) +
                        a.fontFamily + a.text + a.richTextDelta.value_or(QStringLiteral("-"));
    if (auto it = _documents.find(key); it != _documents.end()) return *it->second;
    if (_documents.size() > 256) _documents.clear();
    auto document = ViewerRichTextCodec::documentFromOperations(
        ViewerCompositionHelper::_decodeRichTextOperations(a.richTextDelta, a.text),
        ViewerRichTextCodec::baseOf(a, scale));
    document->setTextWidth(width);
    return *_documents.emplace(key, std::move(document)).first->second;
}

qsizetype ViewerRichTextPanelDocuments::characters() const {
    qsizetype total = 0;
    for (const auto& entry : _documents) total += entry.second->characterCount();
    return total;
}

}  // namespace zentrova
