#include "features/viewer/presentation/ViewerRichTextPanelDocuments.h"

#include "core/utils/Background.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QTextDocument>
#include <QThreadPool>

#include <atomic>
#include <bit>
#include <mutex>

namespace zentrova {

namespace {

// Every thread's documents, so that the application's end can let go of all of them while the
// fonts they hold still exist. Never destroyed: threads may end after static destruction.
struct Registry {
    std::mutex mutex;
    std::vector<ViewerRichTextPanelDocuments*> all;
    std::atomic<bool> releaseRegistered = false;  // with the application that exists now
};
Registry& registry() {
    static auto* const kept = new Registry;
    return *kept;
}

}  // namespace

ViewerRichTextPanelDocuments::ViewerRichTextPanelDocuments(qsizetype maxCharacters)
    : _maxCharacters(maxCharacters) {
    const std::lock_guard lock(registry().mutex);
    registry().all.push_back(this);
}

ViewerRichTextPanelDocuments::~ViewerRichTextPanelDocuments() {
    {
        const std::lock_guard lock(registry().mutex);
        std::erase(registry().all, this);
    }
    // Past the application's end the fonts the documents hold are gone: leave them be. (The
    // application's end empties every thread's documents first; see releaseAll.)
    if (!QCoreApplication::instance()) {
        for (auto& entry : _entries) static_cast<void>(entry.document.release());
    }
}

void ViewerRichTextPanelDocuments::releaseAll() {
    // The painting threads are idle once their pools are: only then may their documents go.
    // Background work (an export) may still hand painting to the global pool, so it ends first.
    if (QThreadPool* background = async::existingBackgroundPool()) background->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    const std::lock_guard lock(registry().mutex);
    for (ViewerRichTextPanelDocuments* documents : registry().all) documents->clear();
    registry().releaseRegistered = false;
}

ViewerRichTextPanelDocuments& ViewerRichTextPanelDocuments::ofThisThread() {
    thread_local ViewerRichTextPanelDocuments documents;
    // Thread-local documents outlive main() and the application's fonts; they are let go as
    // the application ends instead, while its fonts still exist.
    // Once for each application object: a process (a test) may make one after another, and
    // an application's end runs its routines once (releaseAll then asks for the next one).
    if (!registry().releaseRegistered.load() && QCoreApplication::instance()) {
        const std::lock_guard lock(registry().mutex);
        if (!registry().releaseRegistered) {
            registry().releaseRegistered = true;
            qAddPostRoutine(&ViewerRichTextPanelDocuments::releaseAll);
        }
    }
    return documents;
}

void ViewerRichTextPanelDocuments::clear() {
    _index.clear();
    _entries.clear();
    _characters = 0;
}

// The text is known by its lengths and two 64-bit hashes under different seeds, both drawn
// from the process's random hash seed: two texts of the same lengths meet by chance about once
// in 2^128 pairs, and a file cannot be made to meet another panel's key without knowing the
// seed of the run that reads it. Keeping the text itself to compare would keep megabytes per
// panel alive after the panel has changed, which is what the bound is there to prevent.
ViewerRichTextPanelDocuments::Key ViewerRichTextPanelDocuments::keyOf(const AnnotationElement& a) {
    const std::size_t seed = QHashSeed::globalSeed();
    const std::size_t otherSeed = seed ^ std::size_t(0x9E3779B97F4A7C15ull);
    const QStringView delta = a.richTextDelta ? QStringView(*a.richTextDelta) : QStringView();
    Key key;
    key.contentHash = qHash(a.text, qHash(delta, seed));
    key.contentCheck = qHash(a.text, qHash(delta, otherSeed));
    key.deltaLength = a.richTextDelta ? a.richTextDelta->size() : -1;
    key.textLength = a.text.size();
    key.color = a.color;
    key.textSizeBits = std::bit_cast<quint64>(a.textSize);
    key.bold = a.isBold;
    key.italic = a.isItalic;
    key.alignment = a.panelAlignment;
    key.family = a.fontFamily;
    return key;
}

QTextDocument& ViewerRichTextPanelDocuments::of(const AnnotationElement& a, double scale, double width) {
    const Key key = keyOf(a);
    const RichTextBase base = ViewerRichTextCodec::baseOf(a, scale);
    if (auto found = _index.find(key); found != _index.end()) {
        _entries.splice(_entries.begin(), _entries, found->second);
        Entry& entry = _entries.front();
        if (entry.base != base) {
            ViewerRichTextCodec::restyle(*entry.document, base);
            entry.base = base;
        }
        entry.document->setTextWidth(width);
        return *entry.document;
    }
    auto document = ViewerRichTextCodec::documentFromOperations(
        ViewerCompositionHelper::_decodeRichTextOperations(a.richTextDelta, a.text), base);
    // Restyling would otherwise keep every change of every zoom to undo.
    document->setUndoRedoEnabled(false);
    document->setTextWidth(width);
    const qsizetype characters = document->characterCount();
    _entries.push_front(Entry{key, base, std::move(document), characters});
    _index.emplace(key, _entries.begin());
    _characters += characters;
    evictBeyondBounds();
    return *_entries.front().document;
}

void ViewerRichTextPanelDocuments::evictBeyondBounds() {
    // The panel being painted stays, however big.
    while (_entries.size() > 1 && (_characters > _maxCharacters || _entries.size() > kMaxDocuments)) {
        _characters -= _entries.back().characters;
        _index.erase(_entries.back().key);
        _entries.pop_back();
    }
}

}  // namespace zentrova
