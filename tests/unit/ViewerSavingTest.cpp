#include "ViewerTestFixture.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace zentrova {
namespace {

using Persistence = ViewerDocumentPersistenceService;

using test::readAll;

// The first value of a JPEG file's first quantisation table: 5 at quality 85, 1 at 100.
int firstQuantisationValue(const QByteArray& jpeg) {
    const int at = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    return at < 0 ? -1 : static_cast<unsigned char>(jpeg[at + 5]);
}

class ViewerSavingTest : public test::ViewerFixture {
protected:
    QStringList assets() const {
        return QDir(folder() + "/.zentrova/assets").entryList(QDir::Files);
    }
    bool save() {
        bloc.add(ViewerExportRequested{});
        return settle();
    }
    // How many draft writes start from now on.
    std::shared_ptr<int> countDraftWrites() {
        auto writes = std::make_shared<int>(0);
        auto saving = std::make_shared<bool>(s().isAutoSaving);
        QObject::connect(&bloc, &BlocBase::stateChanged, &bloc, [this, writes, saving] {
            if (s().isAutoSaving && !*saving) ++*writes;
            *saving = s().isAutoSaving;
        });
        return writes;
    }
};

TEST_F(ViewerSavingTest, AnEditedPngCaptureIsOverwrittenAndStaysEditable) {
    const QString shot = writeImage("shot.png", {400, 300});
    const QString base = open(shot);
    place(AnnotationType::rectangle, {600, 350}, QPointF(700, 400));  // on the image at (550, 300)
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)); }));

    ASSERT_TRUE(save());
    EXPECT_EQ(s().autoSavePath, shot);
    EXPECT_FALSE(s().errorMessage);
    const QImage written = QImage::fromData(readAll(shot));
    ASSERT_EQ(written.size(), QSize(400, 300));  // the image's frame at the capture's own resolution
    EXPECT_EQ(written.pixel(50, 50), qRgb(0xE5, 0x39, 0x35));  // the rectangle's corner
    EXPECT_EQ(written.pixel(200, 200), qRgb(255, 255, 255));
    EXPECT_EQ(assets(), QStringList{base + "-shot.png"});
    EXPECT_EQ(QImage::fromData(readAll(folder() + "/.zentrova/assets/" + assets().front())).pixel(100, 100),
              qRgb(255, 255, 255));  // the untouched pixels
    EXPECT_TRUE(QFileInfo::exists(Persistence::sidecarPathForImage(shot)));
    EXPECT_FALSE(QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)));
    EXPECT_FALSE(bloc.hasUnsavedChanges());
    EXPECT_TRUE(image(base).path.endsWith(".zentrova/assets/" + base + "-shot.png"));

    // Saving again draws on the untouched copy, not on the picture already annotated.
    place(AnnotationType::stepMarker, {900, 550});
    ASSERT_TRUE(save());
    EXPECT_EQ(assets().size(), 1u);
    test::pump(ViewerBloc::kAutoSaveDelayMs + 100);  // the draft the marker scheduled is not written after the save
    EXPECT_FALSE(QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)));
    EXPECT_FALSE(bloc.hasUnsavedChanges());
    EXPECT_EQ(QImage::fromData(readAll(shot)).pixel(200, 200), qRgb(255, 255, 255));

    // Reopening reads the sidecar: the marks are still separate elements.
    test::ViewerFixture::open(shot);
    EXPECT_EQ(elements().size(), 3u);
    EXPECT_FALSE(s().recoveredSession);
}

TEST_F(ViewerSavingTest, OtherSourcesBecomeAJpgAtTheChosenQuality) {
    const QString photo = writeImage("photo.jpeg", {400, 300}, Qt::gray, "JPG");
    const QByteArray original = readAll(photo);
    open(photo);
    place(AnnotationType::arrow, {600, 350}, QPointF(700, 400));
    ASSERT_TRUE(save());
    const QString jpg = folder() + "/photo.jpg";
    EXPECT_EQ(s().autoSavePath, jpg);
    EXPECT_EQ(bloc.imagePath(), jpg);  // the editor now works on the saved file
    EXPECT_EQ(firstQuantisationValue(readAll(jpg)), 5);
    EXPECT_EQ(readAll(photo), original);
    EXPECT_TRUE(QFileInfo::exists(Persistence::sidecarPathForImage(jpg)));

    settings.value.jpgQuality = JpgQuality::max;
    place(AnnotationType::arrow, {650, 350}, QPointF(750, 400));
    ASSERT_TRUE(save());
    EXPECT_EQ(firstQuantisationValue(readAll(jpg)), 1);
}

TEST_F(ViewerSavingTest, TwoTopLevelImagesMakeAComposedPngAndLeaveTheSourceAlone) {
    const QString shot = writeImage("shot.png", {400, 300});
    open(shot);
    ASSERT_TRUE(save());  // the source's own sidecar, which the composed save must not touch
    const QByteArray source = readAll(shot), sidecar = readAll(Persistence::sidecarPathForImage(shot));
    bloc.add(ViewerElementSelected{std::nullopt});
    addImage(writeImage("extra.png", {100, 100}, Qt::green), std::nullopt);  // top-level, second: at (42, 42)
    ASSERT_TRUE(save());
    const QString composed = folder() + "/shot_compuesto.png";
    EXPECT_EQ(s().autoSavePath, composed);
    const QImage written = QImage::fromData(readAll(composed));
    EXPECT_EQ(written.size(), QSize(950 - 42, 600 - 42));  // every element, at the capture's resolution
    EXPECT_EQ(written.pixel(10, 10), qRgb(0, 255, 0));
    EXPECT_EQ(readAll(shot), source);
    EXPECT_EQ(readAll(Persistence::sidecarPathForImage(shot)), sidecar);
    EXPECT_TRUE(QFileInfo::exists(Persistence::sidecarPathForImage(composed)));
    EXPECT_EQ(bloc.imagePath(), shot);  // a composed save keeps editing the source document
}

TEST_F(ViewerSavingTest, CopyAndShareRenderTheWholeContentInWholePixelsOfTheCapture) {
    const QString shot = writeImage("shot.png", {100, 50}, Qt::white);
    auto picture = frameAt("base", shot, QRectF(QPointF(10.3, 5.0), QPointF(100.2, 50.25)));
    openDocument(shot, {picture});
    bloc.add(ViewerCopyRequested{});
    ASSERT_TRUE(settle());
    const QImage copied = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png"));
    EXPECT_EQ(copied.size(), QSize(100, 51));  // the frame, 89.9 x 45.25 units, at 100 / 89.9 pixels a unit

    place(AnnotationType::stepMarker, {1000, 800});  // far outside the image
    bloc.add(ViewerShareRequested{});
    ASSERT_TRUE(settle());
    ASSERT_EQ(share.shared.size(), 1u);
    EXPECT_GT(QImage::fromData(share.shared.front()).width(), 1100);
    share.fail = true;
    bloc.add(ViewerShareRequested{});
    ASSERT_TRUE(settle());
    EXPECT_EQ(s().errorMessage, "Error al compartir imagen: sin destino");
}

TEST_F(ViewerSavingTest, ABurstOfChangesIsOneDraftWrite) {
    const QString shot = writeImage("shot.png", {400, 300});
    open(shot);
    const auto writes = countDraftWrites();
    bloc.add(ViewerToolChanged{AnnotationType::stepMarker});
    for (int i = 0; i < 10; ++i) {
        bloc.add(ViewerAnnotationStarted{QPointF(600 + 10 * i, 350)});
        test::pump(20);
    }
    test::pump(ViewerBloc::kAutoSaveDelayMs + 300);
    EXPECT_EQ(*writes, 1);
    EXPECT_TRUE(QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)));
}

TEST_F(ViewerSavingTest, ClosingWithChangesLeavesADraftThatReopensAsRecovered) {
    const QString shot = writeImage("shot.png", {400, 300});
    open(shot);
    place(AnnotationType::stepMarker, {600, 350});
    test::await(bloc.close());  // before the autosave timer: closing writes the draft itself
    test::pump(ViewerBloc::kAutoSaveDelayMs + 100);
    EXPECT_FALSE(s().isAutoSaving);
    ASSERT_TRUE(QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)));

    ViewerBloc reopened{clipboard, persistence, files, settings, share};
    reopened.add(ViewerStarted{shot});
    ASSERT_TRUE(test::waitUntil([&] { return !reopened.state().isLoading; }));
    EXPECT_TRUE(reopened.state().recoveredSession);
    EXPECT_EQ(reopened.state().frame->elements().size(), 2u);
    EXPECT_EQ(reopened.state().activeStepMarkerNext, 2);
    EXPECT_TRUE(reopened.hasUnsavedChanges());  // closing again without edits keeps the draft current
    reopened.add(ViewerToolChanged{AnnotationType::arrow});
    EXPECT_TRUE(reopened.state().recoveredSession);  // until the first change
    reopened.add(ViewerStepMarkerResetRequested{});
    EXPECT_FALSE(reopened.state().recoveredSession);
}

TEST_F(ViewerSavingTest, EditsMadeWhileASaveRunsAreKept) {
    const QString photo = writeImage("photo.jpg", {400, 300}, Qt::gray, "JPG");
    const QString base = open(photo);
    place(AnnotationType::arrow, {600, 350}, QPointF(700, 400));
    bloc.add(ViewerExportRequested{});
    ASSERT_TRUE(s().isAutoSaving);  // rendering and encoding run beside the editor
    const QString late = place(AnnotationType::stepMarker, {800, 500});
    ASSERT_TRUE(settle());
    EXPECT_EQ(s().autoSavePath, photo);
    EXPECT_EQ(annotation(late).text, "1");  // the edit survived the save
    EXPECT_TRUE(image(base).path.contains(".zentrova/assets/"));  // and the base now shows the copy
    EXPECT_TRUE(bloc.hasUnsavedChanges());
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(Persistence::recoveryDraftPathForImage(photo)); }));
}

TEST_F(ViewerSavingTest, AnImageOpenedWhileASaveRunsStaysTheOneEdited) {
    const QString photo = writeImage("photo.jpeg", {400, 300}, Qt::gray, "JPG");
    const QString other = writeImage("other.png", {200, 100});
    open(photo);
    place(AnnotationType::arrow, {600, 350}, QPointF(700, 400));
    bloc.add(ViewerExportRequested{});
    ASSERT_TRUE(s().isAutoSaving);
    bloc.add(ViewerStarted{other});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(QFileInfo::exists(folder() + "/photo.jpg"));  // the first document was saved
    EXPECT_EQ(bloc.imagePath(), other);                       // and the editor stays on the second
    ASSERT_EQ(elements().size(), 1u);
    EXPECT_EQ(std::get<ImageFrameComponent>(elements().front()).path, other);
    place(AnnotationType::stepMarker, {750, 450});
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(Persistence::recoveryDraftPathForImage(other)); }));
    EXPECT_FALSE(QFileInfo::exists(Persistence::recoveryDraftPathForImage(folder() + "/photo.jpg")));
}

TEST_F(ViewerSavingTest, FailuresAreReportedAndLoseNothing) {
    const QString shot = writeImage("shot.png", {400, 300});
    const QByteArray original = readAll(shot);
    open(shot);
    // A file where the editor keeps its documents: neither drafts nor copies can be written.
    QFile blocker(folder() + "/.zentrova");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    place(AnnotationType::rectangle, {600, 350}, QPointF(700, 400));
    ASSERT_TRUE(test::waitUntil([&] { return s().errorMessage.has_value(); }));
    EXPECT_TRUE(s().errorMessage->startsWith("Error al guardar borrador: ")) << s().errorMessage->toStdString();
    EXPECT_FALSE(s().isAutoSaving);

    ASSERT_TRUE(save());
    EXPECT_TRUE(s().errorMessage->startsWith("Error al guardar composicion: ")) << s().errorMessage->toStdString();
    EXPECT_EQ(readAll(shot), original);  // without its untouched copy the source is not overwritten
    EXPECT_TRUE(bloc.hasUnsavedChanges());
    EXPECT_FALSE(s().autoSavePath);
}

// The sidecar is written before the picture: when it cannot be, the capture is not touched,
// and what reopens (as after a kill at that moment) is the draft over the untouched capture,
// each mark once.
TEST_F(ViewerSavingTest, ASidecarThatCannotBeWrittenLeavesTheCaptureAndItsDraftAsTheyWere) {
    const QString shot = writeImage("shot.png", {400, 300});
    const QByteArray original = readAll(shot);
    open(shot);
    place(AnnotationType::rectangle, {600, 350}, QPointF(700, 400));
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)); }));
    const QString sidecar = Persistence::sidecarPathForImage(shot);
    ASSERT_TRUE(QDir().mkpath(sidecar));  // a folder where the sidecar goes

    ASSERT_TRUE(save());
    ASSERT_TRUE(s().errorMessage);
    EXPECT_TRUE(s().errorMessage->startsWith("Error al guardar composicion: ")) << s().errorMessage->toStdString();
    EXPECT_EQ(readAll(shot), original);
    EXPECT_TRUE(QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)));
    EXPECT_TRUE(bloc.hasUnsavedChanges());

    ViewerBloc reopened{clipboard, persistence, files, settings, share};
    reopened.add(ViewerStarted{shot});
    ASSERT_TRUE(test::waitUntil([&] { return !reopened.state().isLoading; }));
    EXPECT_TRUE(reopened.state().recoveredSession);
    EXPECT_EQ(reopened.state().frame->elements().size(), 2u);
    test::await(reopened.close());

    // Once the folder is gone the same save goes through, the mark burnt in once.
    ASSERT_TRUE(QDir(sidecar).removeRecursively());
    ASSERT_TRUE(save());
    EXPECT_FALSE(s().errorMessage);
    EXPECT_EQ(QImage::fromData(readAll(shot)).pixel(50, 50), qRgb(0xE5, 0x39, 0x35));
    EXPECT_TRUE(QFileInfo(sidecar).isFile());
    EXPECT_FALSE(QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)));
}

// A save interrupted before its picture is written, or right after (as a kill there leaves
// it): whatever reopens, the capture or the picture written, shows the mark once, over
// pixels without it, and loses nothing.
struct InterruptedSave {
    const char* name;
    const char* source;
    const char* format;
    test::HeldReads::JpegFault fault;
    friend void PrintTo(const InterruptedSave& save, std::ostream* os) { *os << save.name; }
};

class ViewerInterruptedSaveTest : public ViewerSavingTest, public ::testing::WithParamInterface<InterruptedSave> {};

TEST_P(ViewerInterruptedSaveTest, WhatReopensShowsEachMarkOnceOverTheCapturesOwnPixels) {
    const QString source = writeImage(GetParam().source, {400, 300}, Qt::white, GetParam().format);
    open(source);
    place(AnnotationType::rectangle, {600, 350}, QPointF(700, 400));  // its corner at (50, 50) on the image
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(Persistence::recoveryDraftPathForImage(source)); }));

    files.jpegFault = GetParam().fault;
    ASSERT_TRUE(save());
    ASSERT_TRUE(s().errorMessage);
    files.jpegFault = test::HeldReads::JpegFault::none;
    // The editor is left as it is, as a kill would leave it: it writes nothing more.

    const QString output = folder() + "/" + QFileInfo(source).completeBaseName() + ".jpg";
    // On a file system that keeps times to 2 s, a draft and a sidecar written in the same
    // moment look as new as each other.
    for (const QString& path : {source, output}) {
        QFile draft(Persistence::recoveryDraftPathForImage(path));
        const QFileInfo sidecar(Persistence::sidecarPathForImage(path));
        if (!draft.exists() || !sidecar.exists() || !draft.open(QIODevice::ReadWrite)) continue;
        draft.setFileTime(sidecar.lastModified(), QFileDevice::FileModificationTime);
    }
    QStringList reopen{source};
    if (output != source && QFileInfo::exists(output)) reopen << output;
    for (const QString& path : reopen) {
        SCOPED_TRACE(path.toStdString());
        ViewerBloc reopened{clipboard, persistence, files, settings, share};
        reopened.add(ViewerStarted{path});
        ASSERT_TRUE(test::waitUntil([&] { return !reopened.state().isLoading; }));
        int marks = 0;
        QString picture;
        for (const auto& element : reopened.state().frame->elements()) {
            if (std::holds_alternative<AnnotationElement>(element)) ++marks;
            if (const auto* image = std::get_if<ImageFrameComponent>(&element)) picture = image->path;
        }
        EXPECT_EQ(marks, 1);
        const QImage beneath = QImage::fromData(readAll(picture));
        ASSERT_FALSE(beneath.isNull()) << picture.toStdString();
        EXPECT_GT(qGreen(beneath.pixel(50, 50)), 200) << "the mark is burnt in beneath itself in " << picture.toStdString();
        test::await(reopened.close());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, ViewerInterruptedSaveTest,
    ::testing::Values(
        InterruptedSave{"JpgFailsBeforeWriting", "photo.jpg", "JPG", test::HeldReads::JpegFault::beforeWriting},
        InterruptedSave{"JpgEndsRightAfterWriting", "photo.jpg", "JPG", test::HeldReads::JpegFault::afterWriting},
        InterruptedSave{"BmpFailsBeforeWriting", "shot.bmp", "BMP", test::HeldReads::JpegFault::beforeWriting},
        InterruptedSave{"BmpEndsRightAfterWriting", "shot.bmp", "BMP", test::HeldReads::JpegFault::afterWriting}),
    [](const auto& info) { return std::string(info.param.name); });

// A composed save's sidecar is the picture it wrote: marks added while it rendered are not in
// the picture, so they are not in its sidecar either, but in the draft.
TEST_F(ViewerSavingTest, AComposedSavesSidecarHoldsWhatItsPictureShows) {
    const QString shot = writeImage("shot.png", {400, 300});
    const QString other = writeImage("other.png", {100, 100}, Qt::green);
    open(shot);
    bloc.add(ViewerElementSelected{std::nullopt});
    addImage(other, std::nullopt);  // a second top-level image: the save is a composition
    place(AnnotationType::arrow, {600, 350}, QPointF(700, 400));
    const QString draft = Persistence::recoveryDraftPathForImage(shot);
    // The draft's write ends before the save starts: the save waits for a write under way and
    // takes the frame then, which would hold the marker placed below.
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(draft) && !s().isAutoSaving; }));
    const size_t rendered = elements().size();
    bloc.add(ViewerExportRequested{});
    ASSERT_TRUE(s().isAutoSaving);
    place(AnnotationType::stepMarker, {800, 500});
    ASSERT_TRUE(settle());
    ASSERT_FALSE(s().errorMessage);
    // Until the draft for the late marker is written, the one from before the save is all the
    // source has: it is still there.
    EXPECT_TRUE(QFileInfo::exists(draft));
    const QString composed = folder() + "/shot_compuesto.png";
    ASSERT_TRUE(QFileInfo::exists(composed));

    ViewerBloc reopened{clipboard, persistence, files, settings, share};
    reopened.add(ViewerStarted{composed});
    ASSERT_TRUE(test::waitUntil([&] { return !reopened.state().isLoading; }));
    EXPECT_EQ(reopened.state().frame->elements().size(), rendered);
    test::await(reopened.close());
    EXPECT_TRUE(bloc.hasUnsavedChanges());
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)); }));
}

TEST_F(ViewerSavingTest, TheRecentCapturesStripFollowsItsFolder) {
    const QString shot = writeImage("shot.png", {40, 30});
    open(shot);
    const QString elsewhere = folders.root() + "/elsewhere";
    QDir().mkpath(elsewhere);
    QFile(shot).copy(elsewhere + "/a.jpg");
    bloc.add(ViewerRecentCapturesRequested{elsewhere});
    ASSERT_TRUE(test::waitUntil([&] { return s().recentProjectPath == elsewhere; }));
    EXPECT_EQ(s().recentCaptures, QStringList{elsewhere + "/a.jpg"});
    bloc.add(ViewerRecentCapturesCleared{});
    EXPECT_TRUE(s().recentCaptures.isEmpty());
    EXPECT_FALSE(s().recentProjectPath);
}

}  // namespace
}  // namespace zentrova
