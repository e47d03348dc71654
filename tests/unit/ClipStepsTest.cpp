// Where and when each clip capture's click was: the session file beside the captures, and the
// numbered marker over the click in the capture's editable document.
#include "core/services/FileSystemService.h"
#include "core/utils/Failure.h"
#include "features/step_report/data/ClickMarkerDocument.h"
#include "features/step_report/data/ClipSessionFiles.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "support/Await.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace zentrova {
namespace {

using Json = nlohmann::ordered_json;
using Persistence = ViewerDocumentPersistenceService;

// A file that cannot be opened reads as an empty array, so a before-and-after comparison fails
// instead of the helper throwing.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only the seconds vary, so the written times are predictable: at(7) is the clickedAt the first
// test expects.
QDateTime at(int second) { return QDateTime(QDate(2026, 12, 17), QTime(10, 0, second)); }

// Every step built here belongs to session s-1 and records a 400 x 300 capture; the braces follow
// the field order sessionId, number, imagePath, click, clickedAt, imageSize.
ClipStep stepOf(const QString& path, int number, QPoint click, int second = 0) {
    return ClipStep{QStringLiteral("s-1"), number, path, click, at(second), QSize(400, 300)};
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void;
// returning the path lets a fixture write a capture and keep its path in one field initializer.
QString writePicture(const QString& path, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// The written record keeps only the capture's file name, and fromJson rebuilds the full path from
// the folder and session id it is given, so both must be passed back for the step to compare
// equal.
TEST(ClipStepRecord, ReadsBackWhatItWritesAndRefusesWhatNamesNoCaptureOfItsFolder) {
    const ClipStep step = stepOf(QStringLiteral("/qa/Login/paso-01.png"), 2, QPoint(120, 45), 7);
    const Json json = step.toJson();
    // Key order is checked too, which holds because Json is nlohmann's ordered_json and keeps keys
    // in the order toJson inserts them.
    EXPECT_EQ(json.dump(), R"({"step":2,"file":"paso-01.png","clickX":120,"clickY":45,)"
                           R"("clickedAt":"2026-12-17T10:00:07.000","width":400,"height":300})");
    EXPECT_EQ(ClipStep::fromJson(json, QStringLiteral("/qa/Login"), QStringLiteral("s-1")), step);
    // Keys of a later version are left alone; a size not known keeps the click.
    Json later = json;
    later["pressure"] = 0.4;
    later.erase("width");
    const auto read = ClipStep::fromJson(later, QStringLiteral("/qa/Login"), QStringLiteral("s-1"));
    ASSERT_TRUE(read);
    // Without width the size reads as invalid, and clickInside then answers false even though the
    // click coordinates were kept.
    EXPECT_FALSE(read->imageSize.isValid());
    EXPECT_FALSE(read->clickInside());
    // A name that looks like a path of the program's resources is still a file of the folder.
    Json colon = json;
    colon["file"] = ":paso-2.png";
    const auto resourceLike = ClipStep::fromJson(colon, QStringLiteral("/qa/Login"), QStringLiteral("s-1"));
    ASSERT_TRUE(resourceLike);
    // The folder is prefixed, so the stored path no longer begins with the colon Qt treats as its
    // resource marker.
    EXPECT_EQ(resourceLike->imagePath, QStringLiteral("/qa/Login/:paso-2.png"));

    // Each pair replaces one key of the valid record: names that leave the folder, are empty or
    // are not strings; step numbers that are zero, fractional or too large; coordinates of the
    // wrong type or beyond a 32-bit int such as 4000000000; a time that cannot be read; and
    // integers at the 64-bit extremes.
    const std::pair<const char*, const char*> refused[] = {
        {"file", R"("../secret.png")"}, {"file", R"("a/b.png")"}, {"file", R"("..")"}, {"file", R"("")"},
        {"file", "7"},                  {"step", "0"},            {"step", "1.5"},      {"clickX", R"("3")"},
        {"clickY", "1e300"},            {"clickX", "4000000000"}, {"clickedAt", R"("ayer")"},
        {"clickX", "-9223372036854775808"}, {"clickY", "9223372036854775808"}, {"step", "18446744073709551615"}};
    for (const auto& [key, value] : refused) {
        Json bad = json;
        // Parsing gives each literal its JSON type, so 7 is a number while the quoted 3 is a
        // string; the streamed key and value name the case that failed.
        bad[key] = Json::parse(value);
        EXPECT_FALSE(ClipStep::fromJson(bad, QStringLiteral("/qa/Login"), QStringLiteral("s-1"))) << key << value;
    }
}

// Members initialize in declaration order, so the user folders exist before makeFolder runs, and
// the folder exists before both captures are written into it.
class ClipSessionFilesTest : public ::testing::Test {
protected:
    test::ScopedUserFolders folders;
    QString folder = folders.makeFolder("qa/Login");
    QString first = writePicture(folder + "/paso-01.png", {400, 300});
    QString second = writePicture(folder + "/paso-02.png", {400, 300});
};

// Both steps share session s-1, so they land in one file named after the session under the capture
// folder's .zentrova/clip-sessions, and readSession returns them in the order appended.
TEST_F(ClipSessionFilesTest, StepsAreAddedToTheirSessionsFileAndFoundForTheirCaptures) {
    ClipSessionFiles::appendStep(stepOf(first, 1, {10, 20}, 1), QStringLiteral("Login"));
    ClipSessionFiles::appendStep(stepOf(second, 2, {30, 40}, 2), QStringLiteral("Login"));
    const QString file = ClipSessionFiles::pathFor(folder, QStringLiteral("s-1"));
    EXPECT_EQ(file, folder + "/.zentrova/clip-sessions/s-1.json");
    const auto steps = ClipSessionFiles::readSession(file);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1], stepOf(second, 2, {30, 40}, 2));

    // The same name taken again in a later session: the later click counts.
    ClipStep again = stepOf(first, 1, {99, 98}, 30);
    again.sessionId = QStringLiteral("s-2");
    ClipSessionFiles::appendStep(again, QStringLiteral("Login"));
    // otra.png has no step, so only two captures are found; paso-01 was appended under both s-1
    // and s-2 and the s-2 click is the one returned, while paso-02 keeps its s-1 step.
    const auto found = ClipSessionFiles::stepsForImages({first, second, folder + "/otra.png"});
    EXPECT_EQ(found.size(), 2);
    EXPECT_EQ(found.value(ClipSessionFiles::key(first)).click, QPoint(99, 98));
    EXPECT_EQ(found.value(ClipSessionFiles::key(second)).sessionId, QStringLiteral("s-1"));
}

// The bytes stop inside the first step, so the file is not valid JSON: appending throws Failure
// instead of rewriting it, and lookups skip it instead of failing.
TEST_F(ClipSessionFilesTest, ADamagedSessionFileIsNeitherAddedToNorRead) {
    const QString file = ClipSessionFiles::pathFor(folder, QStringLiteral("s-1"));
    // pathFor only yields a path, so its folders are made here before the damaged file can be
    // written.
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray damaged = R"({"kind":"zentrova_clip_session","steps":[{"step":1,)";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(damaged);
    out.close();
    EXPECT_THROW(ClipSessionFiles::appendStep(stepOf(first, 1, {1, 1}), QStringLiteral("Login")), Failure);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), damaged);  // what was there stays for whoever can read it
    EXPECT_TRUE(ClipSessionFiles::stepsForImages({first}).isEmpty());
    // A session id that is no plain name stays inside the sessions folder.
    EXPECT_EQ(QFileInfo(ClipSessionFiles::pathFor(folder, QStringLiteral("../../x"))).absolutePath(),
              folder + "/.zentrova/clip-sessions");
}

// files is declared before persistence, so it is constructed before being handed to it.
class ClickMarkerTest : public ::testing::Test {
protected:
    // The marker's centre, back in the capture's pixels.
    static QPointF markerPixel(const FramePtr& frame, QString* number = nullptr) {
        const auto& elements = frame->elements();
        const ImageFrameComponent* image = nullptr;
        const AnnotationElement* marker = nullptr;
        // The first image component is taken as the capture and the last step marker as its
        // marker; if either is missing the result is (-1, -1), which fails every position check.
        for (const auto& element : elements) {
            if (!image) image = std::get_if<ImageFrameComponent>(&element);
            if (const auto* a = std::get_if<AnnotationElement>(&element); a && a->type == AnnotationType::stepMarker) {
                marker = a;
            }
        }
        if (!image || !marker) return {-1, -1};
        if (number) *number = marker->text;
        EXPECT_EQ(marker->attachedImageId, image->id);
        // The marker's content point goes to canvas coordinates at zoom 1, then is taken relative
        // to the drawn rectangle and scaled by pixels over drawn size: a capture 3840 pixels wide
        // drawn 1920 wide turns a canvas offset of 100 into pixel 200.
        const QPointF canvas = ViewerCompositionHelper::imageContentPointToCanvas(*image, marker->position, &elements, 1);
        const QRectF drawn = ViewerCompositionHelper::imageDrawRect(*image, &elements, 1);
        return {(canvas.x() - drawn.left()) * image->image->width() / drawn.width(),
                (canvas.y() - drawn.top()) * image->image->height() / drawn.height()};
    }

    test::ScopedUserFolders folders;
    QString folder = folders.makeFolder("qa/Login");
    FileSystemService files;
    Persistence persistence{files};
};

TEST_F(ClickMarkerTest, TheCaptureOpensWithItsNumberedMarkerOverTheClickedPixelAndStaysUntouched) {
    // A capture taller than the editor's workspace is shown scaled down: the marker still
    // falls on the pixel clicked.
    for (const QSize size : {QSize(400, 300), QSize(3840, 2160), QSize(90, 1600)}) {
        const QString capture = writePicture(folder + QStringLiteral("/c-%1.png").arg(size.width()), size);
        const QByteArray before = readBytes(capture);
        // A third of the way across and 5 pixels above the bottom: for 400 x 300 that is (133,
        // 295), and the expected centre (133.5, 295.5) is the middle of that pixel.
        const QPoint click(size.width() / 3, size.height() - 5);
        ASSERT_TRUE(ClickMarkerDocument::write(persistence, capture, click, 3, {}));
        const ViewerDocumentLoadResult loaded = test::await(persistence.loadFrameResultForImage({}, capture));
        QString number;
        const QPointF pixel = markerPixel(loaded.frame, &number);
        EXPECT_EQ(number, QStringLiteral("3"));
        EXPECT_NEAR(pixel.x(), click.x() + 0.5, 0.01) << size.width();
        EXPECT_NEAR(pixel.y(), click.y() + 0.5, 0.01) << size.width();
        EXPECT_EQ(readBytes(capture), before);
    }
}

// x = -1, x = 200 and y = 100 each fall one step outside the 200 x 100 capture, whose columns run
// 0 to 199 and rows 0 to 99; none of them may create the sidecar.
TEST_F(ClickMarkerTest, NothingIsWrittenOverTheUsersDocumentOrForAClickOutsideTheCapture) {
    const QString capture = writePicture(folder + "/c.png", {200, 100});
    for (const QPoint outside : {QPoint(-1, 5), QPoint(200, 5), QPoint(5, 100)}) {
        EXPECT_FALSE(ClickMarkerDocument::write(persistence, capture, outside, 1, {}));
    }
    EXPECT_FALSE(QFileInfo::exists(Persistence::sidecarPathForImage(capture)));
    ASSERT_TRUE(ClickMarkerDocument::write(persistence, capture, {5, 5}, 1, {}));
    const QByteArray users = readBytes(Persistence::sidecarPathForImage(capture));
    // Once a sidecar exists, a second write returns false and leaves its bytes exactly as they
    // were.
    EXPECT_FALSE(ClickMarkerDocument::write(persistence, capture, {50, 50}, 2, {}));
    EXPECT_EQ(readBytes(Persistence::sidecarPathForImage(capture)), users);
}

}  // namespace
}  // namespace zentrova
