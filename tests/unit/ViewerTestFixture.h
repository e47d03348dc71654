#pragma once

#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/ShareService.h"
#include "core/utils/Failure.h"
#include "features/settings/domain/ISettingsRepository.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include <atomic>

namespace zentrova::test {

// The real file system, except that reading a path the test holds waits until the test lets it
// go with the bytes to read, as a slow disk would, and that a JPEG write can be made to fail
// before the file is written or after it (as a process killed right after the write would
// leave things).
class HeldReads : public FileSystemService {
public:
    enum class JpegFault { none, beforeWriting, afterWriting };
    std::atomic<JpegFault> jpegFault = JpegFault::none;

    QString encodeJpegOnWorker(const QByteArray& bytes, const QString& path, int quality) override {
        const JpegFault fault = jpegFault;
        if (fault == JpegFault::beforeWriting) return QStringLiteral("disco lleno");
        const QString error = FileSystemService::encodeJpegOnWorker(bytes, path, quality);
        return fault == JpegFault::afterWriting && error.isEmpty() ? QStringLiteral("proceso terminado") : error;
    }

    ~HeldReads() override {
        std::lock_guard lock(_mutex);
        _held.clear();
        _cv.notify_all();
    }
    void hold(const QString& path) {
        std::lock_guard lock(_mutex);
        _held.insert(path);
    }
    void release(const QString& path, const QByteArray& bytes) {
        {
            std::lock_guard lock(_mutex);
            _held.remove(path);
            _given.insert(path, bytes);
        }
        _cv.notify_all();
    }
    QByteArray readFile(const QString& path) const override {
        std::unique_lock lock(_mutex);
        if (!_held.contains(path) && !_given.contains(path)) {
            lock.unlock();
            return FileSystemService::readFile(path);
        }
        _cv.wait(lock, [&] { return !_held.contains(path); });
        return _given.value(path);
    }
    bool holding() const {
        std::lock_guard lock(_mutex);
        return !_held.isEmpty();
    }

private:
    mutable std::mutex _mutex;
    mutable std::condition_variable _cv;
    QSet<QString> _held;
    QHash<QString, QByteArray> _given;
};

// A file's bytes; none when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Settings as a test sets them.
class FixedSettings : public ISettingsRepository {
public:
    QCoro::Task<SettingsEntity> loadSettings() override { co_return value; }
    SettingsEntity value;
};

// The share facility would open a desktop program: keep what it is given instead.
class RecordingShare : public ShareService {
public:
    QCoro::Task<> shareImageBytes(QByteArray bytes) override {
        if (fail) throw Failure("sin destino");
        shared.push_back(bytes);
        co_return;
    }
    std::vector<QByteArray> shared;
    bool fail = false;
};

// A ViewerBloc over real files in a private folder, with the real clipboard.
class ViewerFixture : public ::testing::Test {
protected:
    ViewerFixture() { QDir().mkpath(folder()); }
    // A draft or save still on a worker thread when the test ends would outlive the editor
    // and the folder it writes to. A read the test still holds keeps its turn for good, so
    // nothing queued behind it can end: those tests are not waited for.
    void TearDown() override {
        if (!files.holding()) waitUntil([&] { return !s().isAutoSaving; }, 30000);
    }

    const ViewerState& s() const { return bloc.state(); }
    const std::vector<CanvasElement>& elements() const { return s().frame->elements(); }
    const AnnotationElement& last() const { return std::get<AnnotationElement>(elements().back()); }
    QString folder() const { return folders.root() + QStringLiteral("/project"); }

    template <typename T>
    const T& element(const QString& id) const {
        for (const auto& e : elements()) {
            if (elementId(e) == id) return std::get<T>(e);
        }
        throw std::runtime_error("no such element: " + id.toStdString());
    }
    const ImageFrameComponent& image(const QString& id) const { return element<ImageFrameComponent>(id); }
    const AnnotationElement& annotation(const QString& id) const { return element<AnnotationElement>(id); }

    // An image file of one colour, `format` "PNG" or "JPG".
    QString writeImage(const QString& name, QSize size, QColor colour = Qt::white, const char* format = "PNG") {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodeImage(image, format));
        return path;
    }

    // Opens the image and waits for the editor to show it; a 400 x 300 image lands at
    // (550, 300) on the 1500 x 900 workspace.
    QString open(const QString& path) {
        bloc.add(ViewerStarted{path});
        EXPECT_TRUE(waitUntil([&] { return !s().isLoading; }));
        return s().selectedElementId.value_or(QString());
    }
    // Adds an image and gives its id.
    QString addImage(const QString& path, std::optional<QPointF> drop) {
        bloc.add(ViewerImageAdded{.imagePath = path, .dropPoint = drop});
        EXPECT_TRUE(waitUntil([&] { return !s().isLoading; }));
        return s().selectedElementId.value_or(QString());
    }
    QString place(AnnotationType tool, QPointF at, std::optional<QPointF> to = std::nullopt) {
        bloc.add(ViewerToolChanged{tool});
        bloc.add(ViewerAnnotationStarted{at});
        if (to) bloc.add(ViewerAnnotationUpdated{*to});
        bloc.add(ViewerAnnotationFinished{});
        return s().selectedElementId.value_or(QString());
    }
    // Writes `elements` as the image's sidecar, then opens the image: a document exactly as
    // the test lays it out. Images must name existing files.
    QString openDocument(const QString& imagePath, std::vector<CanvasElement> list, QSizeF canvas = {1500, 900}) {
        await(persistence.saveEditableFrame(FrameState::create(canvas, std::move(list), 0xFF111111), imagePath, 1.0));
        return open(imagePath);
    }
    static ImageFrameComponent frameAt(const QString& id, const QString& path, QRectF rect,
                                       std::optional<QString> parent = std::nullopt) {
        ImageFrameComponent image;
        image.id = id;
        image.path = path;
        image.position = rect.topLeft();
        image.contentSize = rect.size();
        image.transform = {rect.topLeft(), rect.size(), QPointF(0, 0)};
        image.style = {0xFFFFFFFF, 1.0, 0x33000000, 0.0, 0.0};
        image.parentImageId = std::move(parent);
        return image;
    }
    static AnnotationElement markAt(const QString& id, AnnotationType type, QPointF at, std::optional<QPointF> end,
                                    std::optional<QString> attached = std::nullopt,
                                    AnnotationCoordinateSpace space = AnnotationCoordinateSpace::workspace) {
        AnnotationElement a;
        a.id = id;
        a.type = type;
        a.position = at;
        a.endPosition = end;
        a.attachedImageId = std::move(attached);
        a.coordinateSpace = space;
        a.text = type == AnnotationType::stepMarker ? QStringLiteral("1") : QStringLiteral("Nota");
        a.textSize = 20;
        return a;
    }

    // Runs until nothing is being saved or loaded.
    bool settle() {
        return waitUntil([&] { return !s().isAutoSaving && !s().isLoading; });
    }

    ScopedUserFolders folders;
    HeldReads files;
    FixedSettings settings;
    ClipboardService clipboard;
    RecordingShare share;
    ViewerDocumentPersistenceService persistence{files};
    ViewerBloc bloc{clipboard, persistence, files, settings, share};
};

}  // namespace zentrova::test
