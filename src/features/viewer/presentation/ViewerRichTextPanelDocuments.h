#pragma once

#include "features/viewer/domain/FrameState.h"
#include "features/viewer/presentation/ViewerRichTextCodec.h"

#include <QString>

#include <list>
#include <memory>
#include <unordered_map>

class QTextDocument;

namespace zentrova {

// A panel's text laid out at its content width. Repaints mostly show the same panels, so the
// documents are kept, one per text and style: a new zoom restyles the kept document and a new
// width lays it out again (lazily, down to what is drawn), both far cheaper than reading the
// Delta again. What is kept is bounded by characters, the least recently painted panel going
// first. A document is not shared between threads (its layout is built lazily), so every
// painting thread keeps its own.
class ViewerRichTextPanelDocuments {
public:
    // Room for every panel of a busy capture, or for one read from a 3 MB file; a single panel
    // bigger than that is still kept, alone.
    static constexpr qsizetype kMaxCharacters = qsizetype(1) << 20;
    // Many tiny panels cost more than their characters say.
    static constexpr std::size_t kMaxDocuments = 256;

    explicit ViewerRichTextPanelDocuments(qsizetype maxCharacters = kMaxCharacters);
    ~ViewerRichTextPanelDocuments();
    ViewerRichTextPanelDocuments(const ViewerRichTextPanelDocuments&) = delete;
    ViewerRichTextPanelDocuments& operator=(const ViewerRichTextPanelDocuments&) = delete;

    // The documents the calling thread paints with.
    static ViewerRichTextPanelDocuments& ofThisThread();

    // The panel's document at scale s (display width over stored width), laid out at the
    // content box's width. It stays valid until the next call.
    QTextDocument& of(const AnnotationElement& panel, double scale, double width);

    // How many documents are kept, and how many characters they hold.
    std::size_t count() const { return _entries.size(); }
    qsizetype characters() const { return _characters; }

private:
    // What a document is built from. The text is not copied: it is known by two keyed 64-bit
    // hashes and its lengths (see the .cpp for why that is enough).
    struct Key {
        std::size_t contentHash = 0;
        std::size_t contentCheck = 0;
        qsizetype deltaLength = -1;  // -1: no Delta
        qsizetype textLength = 0;
        // The panel's own text style; the display scale is given by restyling.
        quint32 color = 0;
        quint64 textSizeBits = 0;  // compared as bits: a size that is not a number still meets itself
        bool bold = false;
        bool italic = false;
        ViewerTextPanelAlignment alignment = ViewerTextPanelAlignment::left;
        QString family;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept { return key.contentHash; }
    };
    struct Entry {
        Key key;
        RichTextBase base;  // what the document is styled with now
        std::unique_ptr<QTextDocument> document;
        qsizetype characters = 0;
    };
    using Entries = std::list<Entry>;  // the most recently painted first

    static Key keyOf(const AnnotationElement& panel);
    void evictBeyondBounds();
    void clear();
    static void releaseAll();

    qsizetype _maxCharacters;
    qsizetype _characters = 0;
    Entries _entries;
    std::unordered_map<Key, Entries::iterator, KeyHash> _index;
};

}  // namespace zentrova
