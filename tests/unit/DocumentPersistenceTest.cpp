/*
 * Checks ViewerDocumentPersistenceService against real files. It covers where sidecars, recovery
 * drafts and asset copies are placed, how a document is written and read back, and how loading
 * chooses between a draft, a sidecar and a default frame built from the image. Before each test
 * the fixture writes a 400 by 300 PNG under scoped user folders, and load() waits on
 * loadFrameResultForImage for that image. Many tests first write hand-made JSON at the sidecar
 * path so that load() reads it. everyKind supplies a frame holding every stored mark kind for the
 * round-trip, key-order and mutation tests.
 */
#include "core/services/FileSystemService.h"
#include "core/utils/Failure.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>

namespace zentrova {
namespace {

using Service = ViewerDocumentPersistenceService;
using Json = Service::Json;

// Sidecar, draft and asset paths all derive from the image path, inside the hidden folder next to
// the image.
TEST(DocumentPaths, BesideTheImageInTheHiddenFolder) {
    EXPECT_EQ(Service::sidecarPathForImage("/shots/a.png"), "/shots/.zentrova/a.png.ztv.json");
    EXPECT_EQ(Service::recoveryDraftPathForImage("/shots/a.png"), "/shots/.zentrova/recovery/a.png.draft.ztv.json");
    EXPECT_EQ(Service::editableAssetPathForImage("/shots/a.png", "X"), "/shots/.zentrova/assets/X-a.png");
    // An id read from a stored document never leads the copy out of the assets folder.
    EXPECT_EQ(Service::editableAssetPathForImage("/shots/a.png", "../../etc/x"),
              "/shots/.zentrova/assets/______etc_x-a.png");
    // Letters, digits, '-' and '_' pass through unchanged. In "../../etc/x" each '.' and '/'
    // became '_', which gives six underscores before "etc".
    EXPECT_EQ(Service::editableAssetPathForImage("/shots/a.png", "3f2a-b_C"), "/shots/.zentrova/assets/3f2a-b_C-a.png");
    // A dot in a folder name is not an extension: with no dot in the last segment, the path comes
    // back whole, for both separator styles.
    EXPECT_EQ(Service::stripFileExtension("C:\\my.folder\\file"), "C:\\my.folder\\file");
    // Surrounding spaces are trimmed and only the last extension is removed.
    EXPECT_EQ(Service::stripFileExtension(" C:\\x\\shot.final.jpg "), "C:\\x\\shot.final");
    EXPECT_EQ(Service::stripFileExtension("/my.folder/file"), "/my.folder/file");
    // A stem already ending in the uppercase "_COMPUESTO" is kept as is; any other stem gets
    // "_compuesto" appended.
    EXPECT_EQ(Service::composedOutputNoExt("C:\\x\\a_COMPUESTO.png"), "C:\\x\\a_COMPUESTO");
    EXPECT_EQ(Service::composedOutputNoExt("C:\\x\\a.png"), "C:\\x\\a_compuesto");
}

class DocumentPersistenceTest : public ::testing::Test {
protected:
    // Each test starts from a fresh 400 by 300 PNG at shot; the shots folder is created first so
    // the save has somewhere to write.
    void SetUp() override {
        QDir().mkpath(dir());
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.save(shot, "PNG");
    }
    QString dir() const { return folders.root() + "/shots"; }
    // Blocks on the asynchronous load so each test can inspect the result directly.
    ViewerDocumentLoadResult load() { return test::await(service.loadFrameResultForImage(defaults, shot)); }
    // Creates the parent folders first, because sidecars and drafts live in hidden subfolders that
    // may not exist yet.
    void writeJson(const QString& path, const Json& json) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(json.dump()));
    }
    Json imageEntry(const char* id, double x, double y) {
        return {{"kind", "image"}, {"id", id}, {"path", shot.toStdString()}, {"x", x}, {"y", y}};
    }

    test::ScopedUserFolders folders;
    // Declared after folders, so members are built in that order and root() is ready when this
    // path is formed.
    QString shot = folders.root() + "/shots/a.png";
    FileSystemService files;
    // Constructed from files, which is declared just above and so already exists.
    Service service{files};
    ViewerImageFrameDefaults defaults;
};

TEST_F(DocumentPersistenceTest, WithoutADocumentTheImageOpensCentredAsTheLockedBase) {
    const auto result = load();
    EXPECT_FALSE(result.recovered);
    EXPECT_EQ(result.canvasZoom, 1.0);
    ASSERT_EQ(result.frame->elements().size(), 1u);
    const auto& base = std::get<ImageFrameComponent>(result.frame->elements()[0]);
    EXPECT_TRUE(base.isLockedBase);
    EXPECT_EQ(base.contentSize, QSizeF(400, 300));  // never enlarged
    // Canvas minus bitmap, halved: ((1500 - 400) / 2, (900 - 300) / 2) = (550, 300) centres the
    // image.
    EXPECT_EQ(base.position, QPointF(550, 300));
    EXPECT_EQ(base.image->size(), QSize(400, 300));
    EXPECT_EQ(result.frame->backgroundColor(), 0xFF111111u);
    EXPECT_EQ(result.frame->canvasSize(), QSizeF(1500, 900));
}

TEST_F(DocumentPersistenceTest, APipeOrADeviceWhereADocumentGoesOpensTheImageAlone) {
    // A pipe at the sidecar's place and a device at the draft's: neither is waited on or read.
    const QString sidecar = Service::sidecarPathForImage(shot);
    const QString draft = Service::recoveryDraftPathForImage(shot);
    // Making the draft's folder also creates the hidden folder that holds the sidecar, which
    // mkfifo needs.
    QDir().mkpath(QFileInfo(draft).absolutePath());
    // A read from a FIFO with no writer can block, and /dev/zero never ends; the load below must
    // still return with only the locked base.
    ASSERT_EQ(::mkfifo(QFile::encodeName(sidecar).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", draft));
    const auto result = load();
    EXPECT_FALSE(result.recovered);
    ASSERT_EQ(result.frame->elements().size(), 1u);
    EXPECT_TRUE(std::get<ImageFrameComponent>(result.frame->elements()[0]).isLockedBase);
}

TEST_F(DocumentPersistenceTest, ASavedDocumentComesBackWithItsFormat) {
    // Starts from the default frame so the saved base carries the real id, path and bitmap.
    auto base = std::get<ImageFrameComponent>(load().frame->elements()[0]);
    AnnotationElement step;
    step.id = "s1";
    step.type = AnnotationType::stepMarker;
    step.position = {10, 20};
    step.text = "1";
    step.zIndex = 1;
    step.attachedImageId = base.id;
    // An attached mark in imageContent space checks that image-relative coordinates survive the
    // trip.
    step.coordinateSpace = AnnotationCoordinateSpace::imageContent;
    const FramePtr frame = FrameState::create({1500, 900}, {base, step}, 0xFF111111);
    // Saved with zoom 1.5, which the load below must give back.
    test::await(service.saveEditableFrame(frame, shot, 1.5));

    QFile file(Service::sidecarPathForImage(shot));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json json = Json::parse(file.readAll().toStdString());
    QStringList keys;
    // This list checks the writer's key order, relying on Json iterating keys in the order they
    // were written.
    for (auto it = json.begin(); it != json.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"version", "documentKind", "sourceImagePath", "canvasZoom", "savedAtUtc",
                                 "canvasSize", "backgroundColor", "elements"}));
    EXPECT_EQ(json["version"], 6);
    EXPECT_EQ(json["documentKind"], "viewer_editable_document");
    EXPECT_TRUE(QString::fromStdString(json["savedAtUtc"].get<std::string>()).endsWith("Z"));
    const std::string text = json.dump();
    EXPECT_NE(text.find(R"("canvasSize":{"width":1500.0,"height":900.0})"), std::string::npos);  // doubles keep ".0"
    EXPECT_NE(text.find(R"("type":"stepMarker")"), std::string::npos);
    // step has no end point, so endX and endY are written as null rather than left out.
    EXPECT_NE(text.find(R"("endX":null,"endY":null)"), std::string::npos);

    const auto loaded = load();
    EXPECT_FALSE(loaded.recovered);
    EXPECT_EQ(loaded.canvasZoom, 1.5);
    ASSERT_EQ(loaded.frame->elements().size(), 2u);
    const auto& back = std::get<AnnotationElement>(loaded.frame->elements()[1]);
    // The whole mark, including its coordinate space and attachment, must compare equal after
    // reloading.
    EXPECT_EQ(back, step);
    EXPECT_EQ(std::get<ImageFrameComponent>(loaded.frame->elements()[0]).transform, base.transform);
}

// Every stored kind of mark, each field away from its default, in the space the loader expects.
std::vector<CanvasElement> everyKind(const ImageFrameComponent& base) {
    std::vector<CanvasElement> elements{base};
    // nested copies base and then changes almost every field, so only the bitmap and path stay
    // shared with its parent.
    ImageFrameComponent nested = base;
    nested.id = "nested";
    nested.parentImageId = base.id;
    nested.isLockedBase = false;
    nested.zIndex = 1;
    nested.position = nested.transform.position = {600, 350};
    nested.transform.size = {120, 90};
    nested.transform.contentOffset = {-12.5, -3};
    nested.style = {0xFF010203, 0.25, 0xFF040506, 7.5, 11};
    elements.push_back(nested);
    const AnnotationType kinds[] = {AnnotationType::arrow,       AnnotationType::rectangle, AnnotationType::circle,
                                    AnnotationType::highlighter, AnnotationType::pencil,    AnnotationType::text,
                                    AnnotationType::richTextPanel, AnnotationType::commentBubble, AnnotationType::blur,
                                    AnnotationType::stepMarker};
    // z starts at 2 because base and nested hold 0 and 1. The id takes z before the increment and
    // the position after it, so mark-2 sits at (3.75, 7.5).
    int z = 2;
    for (AnnotationType kind : kinds) {
        AnnotationElement a;
        a.id = QStringLiteral("mark-%1").arg(z);
        a.type = kind;
        a.zIndex = z++;
        a.position = {1.25 * z, 2.5 * z};
        a.endPosition = QPointF(30.5 + z, 40.75 + z);
        a.points = {a.position, QPointF(7, 8), QPointF(-1.5, 9)};
        a.color = 0x80FF00AA;
        a.strokeWidth = 9.5;
        a.text = QStringLiteral("Paso %1: ñandú \"ok\"").arg(z);
        a.richTextDelta = QStringLiteral(R"([{"insert":"Hola\n","attributes":{"bold":true}}])");
        a.textSize = 31;
        a.opacity = 0.4;
        a.fontFamily = "DejaVu Sans";
        a.isBold = a.isItalic = a.hasShadow = true;
        a.backgroundColor = 0x11223344;
        a.panelBorderColor = 0x55667788;
        a.panelBorderWidth = 3.5;
        a.panelAlignment = ViewerTextPanelAlignment::center;
        // After the increment, odd z attaches the mark to base and even z leaves it free-standing,
        // so the kinds alternate.
        a.attachedImageId = z % 2 ? std::optional<QString>(base.id) : std::nullopt;
        // Attached panels use the frame's space, other attached marks the content space, and free
        // marks the workspace.
        a.coordinateSpace = !a.attachedImageId ? AnnotationCoordinateSpace::workspace
                            : kind == AnnotationType::richTextPanel ? AnnotationCoordinateSpace::imageFrame
                                                                    : AnnotationCoordinateSpace::imageContent;
        elements.push_back(a);
    }
    return elements;
}

TEST_F(DocumentPersistenceTest, EveryKindAndFieldSurvivesARoundTrip) {
    auto base = std::get<ImageFrameComponent>(load().frame->elements()[0]);
    // A zero content offset and a changed style move the base's image fields away from their
    // defaults as well.
    base.transform.contentOffset = {0, 0};
    base.style = {0xFFABCDEF, 0.5, 0xFF000001, 2.5, 6};
    const FramePtr frame = FrameState::create({1600, 1000}, everyKind(base), 0xFF222222);
    // Saved as a recovery draft, so the load must report recovered and restore zoom 0.75.
    test::await(service.saveRecoveryDraft(frame, shot, 0.75));
    const auto loaded = load();
    EXPECT_TRUE(loaded.recovered);
    EXPECT_EQ(loaded.canvasZoom, 0.75);
    EXPECT_EQ(loaded.frame->canvasSize(), QSizeF(1600, 1000));
    EXPECT_EQ(loaded.frame->backgroundColor(), 0xFF222222u);
    ASSERT_EQ(loaded.frame->elements().size(), frame->elements().size());
    for (size_t i = 0; i < frame->elements().size(); ++i) {
        CanvasElement back = loaded.frame->elements()[i];
        if (auto* image = std::get_if<ImageFrameComponent>(&back)) {
            // The size is checked here because the equality below cannot tell two bitmaps apart by
            // their content.
            EXPECT_EQ(image->image->size(), QSize(400, 300));
            image->image = std::get<ImageFrameComponent>(frame->elements()[i]).image;  // bitmaps compare by identity
        }
        EXPECT_TRUE(back == frame->elements()[i]) << "element " << i;
    }
}

TEST_F(DocumentPersistenceTest, ElementKeysAreWrittenInTheirOrder) {
    auto base = std::get<ImageFrameComponent>(load().frame->elements()[0]);
    // documentJson returns the document as Json without writing a file, so key order can be read
    // directly.
    const Json json = Service::documentJson("viewer_editable_document",
                                            *FrameState::create({1500, 900}, everyKind(base), 0), shot, 1,
                                            QDateTime::currentDateTimeUtc());
    const auto keysOf = [](const Json& o) {
        QStringList keys;
        for (auto it = o.begin(); it != o.end(); ++it) keys << QString::fromStdString(it.key());
        return keys.join(',');
    };
    // Element 0 is the base image; element 2 is the first mark (the arrow), since nested sits at
    // 1.
    EXPECT_EQ(keysOf(json["elements"][0]),
              "kind,id,path,x,y,width,height,contentWidth,contentHeight,contentOffsetX,contentOffsetY,parentImageId,"
              "frameBackgroundColor,frameBackgroundOpacity,frameBorderColor,frameBorderWidth,framePadding,zIndex,"
              "isLockedBase");
    EXPECT_EQ(keysOf(json["elements"][2]),
              "kind,id,type,color,strokeWidth,textSize,opacity,text,richTextDelta,fontFamily,isBold,isItalic,hasShadow,"
              "backgroundColor,panelBorderColor,panelBorderWidth,panelAlignment,attachedImageId,coordinateSpace,x,y,"
              "endX,endY,points,zIndex");
}

TEST_F(DocumentPersistenceTest, AnImageWhoseFileIsGoneIsDroppedAndItsMarksStay) {
    // gone points at a file that does not exist.
    Json gone = imageEntry("gone", 10, 10);
    gone["path"] = (dir() + "/deleted.png").toStdString();
    Json mark = {{"kind", "annotation"}, {"id", "m"}, {"type", "arrow"}, {"attachedImageId", "gone"},
                 {"coordinateSpace", "imageContent"}, {"x", 3}, {"y", 4}};
    writeJson(Service::sidecarPathForImage(shot), {{"elements", {imageEntry("base", 0, 0), gone, mark}}});
    const auto frame = load().frame;
    // Only base and the mark remain: gone is removed while its mark m is kept.
    ASSERT_EQ(frame->elements().size(), 2u);
    EXPECT_EQ(elementId(frame->elements()[1]), "m");
    const auto shown = ViewerCompositionHelper::projectAnnotation(frame->elements(),
                                                                   std::get<AnnotationElement>(frame->elements()[1]), 1);
    EXPECT_EQ(shown.position, QPointF(3, 4));  // taken as workspace points
}

// Mutated and hostile documents: the loader must never crash or hang, and always gives a frame.
TEST_F(DocumentPersistenceTest, MutatedAndHostileDocumentsNeverBreakTheLoader) {
    auto base = std::get<ImageFrameComponent>(load().frame->elements()[0]);
    // Mutations start from a valid document, so many of them stay close enough to JSON to reach
    // the field readers.
    const std::string valid = Service::documentJson("viewer_editable_document",
                                                    *FrameState::create({1500, 900}, everyKind(base), 0), shot, 1,
                                                    QDateTime::currentDateTimeUtc())
                                  .dump();
    // Hand-written cases: 20000 levels of nested arrays, and fields set to ±1e308 or the largest
    // signed 64-bit integer where sizes, points and z-index are read.
    std::vector<std::string> documents = {
        std::string(20000, '[') + std::string(20000, ']'),
        R"({"canvasSize":{"width":1e308,"height":-1e308},"elements":[{"kind":"image","id":"i","path":")" +
            shot.toStdString() + R"(","width":1e308,"contentWidth":-1e308,"zIndex":9223372036854775807}]})",
        R"({"elements":[{"kind":"annotation","id":"a","points":[{"x":1e308}],"x":-1e308,"textSize":1e308}]})",
    };
    // A fixed seed makes the 150 mutated documents identical on every run.
    std::mt19937 random(5);
    // Edits draw from JSON punctuation, digits and the letters of true, false and null, so results
    // tend to stay near valid syntax.
    const std::string alphabet = "{}[]\":,0123456789.-eEtrufalsn ";
    for (int i = 0; i < 150; ++i) {
        std::string mutated = valid;
        // Each document gets 1 to 8 edits: replace one character, erase up to 20, or insert one.
        for (int m = 0; m < 1 + static_cast<int>(random() % 8); ++m) {
            const size_t at = random() % mutated.size();
            switch (random() % 3) {
            case 0: mutated[at] = alphabet[random() % alphabet.size()]; break;
            case 1: mutated.erase(at, 1 + random() % 20); break;
            default: mutated.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
        }
        documents.push_back(mutated);
    }
    // Last comes 4096 random bytes that are not text at all.
    std::string bytes(4096, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    documents.push_back(bytes);
    for (const auto& document : documents) {
        QFile f(Service::sidecarPathForImage(shot));
        QDir().mkpath(QFileInfo(f).absolutePath());
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(document));
        f.close();
        // Each document overwrites the sidecar and is loaded in turn.
        const auto result = load();
        ASSERT_TRUE(result.frame);
        ASSERT_FALSE(result.frame->elements().empty());
        // Measuring the last element checks that whatever values were loaded can still be turned
        // into geometry.
        ViewerCompositionHelper::elementBounds(result.frame->elements().back(), result.frame->elements(), 1);
    }
}

TEST_F(DocumentPersistenceTest, ADraftAsNewAsTheSidecarWins) {
    const FramePtr frame = load().frame;
    test::await(service.saveEditableFrame(frame, shot, 1));
    test::await(service.saveRecoveryDraft(frame, shot, 2));
    // Both files get the same modification time, a minute back.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
    for (const QString& path : {Service::sidecarPathForImage(shot), Service::recoveryDraftPathForImage(shot)}) {
        QFile f(path);
        // Opened in append mode so the content is kept, since setting a file time needs an open
        // file.
        f.open(QIODevice::Append);
        f.setFileTime(when, QFileDevice::FileModificationTime);
    }
    const auto tie = load();
    // On equal times the draft is chosen, along with its zoom of 2.
    EXPECT_TRUE(tie.recovered);
    EXPECT_EQ(tie.canvasZoom, 2);
    {
        QFile f(Service::recoveryDraftPathForImage(shot));
        f.open(QIODevice::Append);
        f.setFileTime(when.addSecs(-10), QFileDevice::FileModificationTime);
    }
    // Now the draft is ten seconds older than the sidecar, so the sidecar is loaded instead.
    EXPECT_FALSE(load().recovered);
    // Clearing deletes the draft file itself.
    test::await(service.clearRecoveryDraft(shot));
    EXPECT_FALSE(QFile::exists(Service::recoveryDraftPathForImage(shot)));
}

TEST_F(DocumentPersistenceTest, UnusableDocumentsFallBackToTheNextCandidate) {
    const QString sidecar = Service::sidecarPathForImage(shot);
    // Each one leaves nothing usable: no elements, a field of the wrong type, an image whose file
    // is missing, or a root that is not an object.
    const std::vector<Json> unusable = {
        Json::parse(R"({"elements": []})"),
        Json::parse(R"({"elements": [{"kind":"annotation","id":"a","color":"red"}]})"),  // wrong type
        Json::parse(R"({"elements": [{"kind":"image","id":"i","path":"/nowhere.png"}]})"),
        Json::array(),
    };
    for (const auto& json : unusable) {
        writeJson(sidecar, json);
        const auto result = load();
        // Each time the loader skips the sidecar and builds the default frame with one locked
        // base.
        ASSERT_EQ(result.frame->elements().size(), 1u) << json.dump();
        EXPECT_TRUE(std::get<ImageFrameComponent>(result.frame->elements()[0]).isLockedBase) << json.dump();
    }
    QFile(sidecar).open(QIODevice::WriteOnly);  // empty file: not JSON
    EXPECT_EQ(load().frame->elements().size(), 1u);
}

TEST_F(DocumentPersistenceTest, ValuesAreReadWithTheirDefaults) {
    Json base = imageEntry("img", 100, 50);
    // A width of 0 is not kept as a size.
    base["width"] = 0;
    Json unknown = {{"kind", "annotation"}, {"id", "a"}, {"type", "hexagon"}, {"x", 1}, {"y", 2}};
    Json panel = {{"kind", "annotation"}, {"id", "p"}, {"type", "richTextPanel"}, {"color", 123},
                  {"richTextDelta", "  "}, {"fontFamily", " "}, {"endX", 5}};
    writeJson(Service::sidecarPathForImage(shot), {{"version", 6}, {"elements", {base, unknown, panel}}});
    const auto frame = load().frame;
    ASSERT_EQ(frame->elements().size(), 3u);
    const auto& image = std::get<ImageFrameComponent>(frame->elements()[0]);
    EXPECT_EQ(image.transform.size.width(), 400);  // the bitmap's width, for the frame and the content
    EXPECT_EQ(image.contentSize.width(), 400);
    const auto& a = std::get<AnnotationElement>(frame->elements()[1]);
    // The unknown type "hexagon" is read as rectangle; a missing coordinateSpace means workspace,
    // and a missing textSize gives 20.
    EXPECT_EQ(a.type, AnnotationType::rectangle);
    EXPECT_EQ(a.coordinateSpace, AnnotationCoordinateSpace::workspace);
    EXPECT_EQ(a.textSize, 20);
    const auto& p = std::get<AnnotationElement>(frame->elements()[2]);
    // A richTextDelta of only spaces counts as absent, and a blank fontFamily falls back to the
    // default.
    EXPECT_FALSE(p.richTextDelta);
    EXPECT_EQ(p.fontFamily, "Segoe UI");
    EXPECT_EQ(p.panelBorderColor, 123u);  // falls back to the stroke colour
    EXPECT_FALSE(p.endPosition);          // only with both coordinates
    // The document has no canvasSize, so the default 1500 by 900 is used.
    EXPECT_EQ(frame->canvasSize(), QSizeF(1500, 900));
}

TEST_F(DocumentPersistenceTest, OldPanelsAndWorkspaceMarksMoveIntoTheirImagesSpace) {
    Json base = imageEntry("img", 500, 300);
    base["width"] = 400;
    base["height"] = 300;
    Json panel = {{"kind", "annotation"}, {"id", "p"}, {"type", "richTextPanel"}, {"attachedImageId", "img"},
                  {"coordinateSpace", "imageFrame"}, {"x", 510}, {"y", 320}};
    Json arrow = {{"kind", "annotation"}, {"id", "a"}, {"type", "arrow"}, {"attachedImageId", "img"},
                  {"x", 520}, {"y", 330}, {"endX", 600}, {"endY", 400}};
    // Stored as version 5, with the panel in frame space and the arrow with no coordinateSpace at
    // all.
    writeJson(Service::sidecarPathForImage(shot), {{"version", 5}, {"elements", {base, panel, arrow}}});
    const auto frame = load().frame;
    const auto& p = std::get<AnnotationElement>(frame->elements()[1]);
    // The panel's (510,320) minus the frame origin (500,300) gives (10,20).
    EXPECT_EQ(p.position, QPointF(10, 20));
    const auto& a = std::get<AnnotationElement>(frame->elements()[2]);
    // With the frame at its bitmap's own 400 by 300, subtracting the origin gives (20,30) for the
    // start and (100,100) for the end.
    EXPECT_EQ(a.coordinateSpace, AnnotationCoordinateSpace::imageContent);
    EXPECT_EQ(a.position, QPointF(20, 30));
    EXPECT_EQ(a.endPosition, QPointF(100, 100));
}

TEST_F(DocumentPersistenceTest, ALegacySidecarIsMovedIntoTheHiddenFolder) {
    // Only the old sidecar location holds a document here.
    writeJson(Service::legacySidecarPathForImage(shot), {{"elements", {imageEntry("legacy", 1, 2)}}});
    const auto frame = load().frame;
    // The document is moved, not copied: its element loads, the new path exists, and the old one
    // is gone.
    EXPECT_EQ(elementId(frame->elements()[0]), "legacy");
    EXPECT_TRUE(QFile::exists(Service::sidecarPathForImage(shot)));
    EXPECT_FALSE(QFile::exists(Service::legacySidecarPathForImage(shot)));
}

TEST_F(DocumentPersistenceTest, ADocumentWithANestingCycleLoadsWithoutHanging) {
    // a and b each name the other as parent.
    Json a = imageEntry("a", 0, 0);
    a["parentImageId"] = "b";
    Json b = imageEntry("b", 50, 50);
    b["parentImageId"] = "a";
    Json panel = {{"kind", "annotation"}, {"id", "p"}, {"type", "richTextPanel"}, {"attachedImageId", "a"},
                  {"x", 10}, {"y", 10}};
    writeJson(Service::sidecarPathForImage(shot), {{"version", 6}, {"elements", {a, b, panel}}});
    const auto frame = load().frame;
    ASSERT_EQ(frame->elements().size(), 3u);
    const auto& first = std::get<ImageFrameComponent>(frame->elements()[0]);
    // a's frame still resolves at its stored position (0,0) instead of following the cycle
    // forever.
    EXPECT_EQ(ViewerCompositionHelper::imageFrameRect(first, &frame->elements(), 1).topLeft(), QPointF(0, 0));
}

TEST_F(DocumentPersistenceTest, SavePlansComposeOrKeepTheSourceEditable) {
    const FramePtr single = load().frame;
    auto base = std::get<ImageFrameComponent>(single->elements()[0]);
    auto nested = base;
    nested.id = "nested";
    nested.parentImageId = base.id;
    nested.path = dir() + "/other.png";
    // One top-level image plus a nested one is not a composition: base is the focus, and the
    // output stem is the source name without its extension.
    const auto plan = test::await(service.prepareSavePlan(shot, single->copyWith(std::nullopt, std::vector<CanvasElement>{base, nested})));
    EXPECT_FALSE(plan.isComposed);
    EXPECT_EQ(plan.focusImageId, base.id);
    EXPECT_EQ(plan.outputPathWithoutExtension, dir() + "/a");
    const QString asset = Service::editableAssetPathForImage(shot, base.id);
    // The base now points at its copy under assets, the nested image keeps its own path, and the
    // copy is written to disk.
    EXPECT_EQ(std::get<ImageFrameComponent>(plan.frame->elements()[0]).path, asset);
    EXPECT_EQ(std::get<ImageFrameComponent>(plan.frame->elements()[1]).path, nested.path);
    EXPECT_TRUE(QFile::exists(asset));

    // A second save keeps the first copy, even after the source changed.
    QImage(10, 10, QImage::Format_RGB32).save(shot, "PNG");
    test::await(service.prepareSavePlan(shot, single));
    // The copy keeps the original 400 by 300, not the new 10 by 10.
    EXPECT_EQ(QImage(asset).size(), QSize(400, 300));

    auto second = base;
    second.id = "second";
    // Two top-level images make a composition with no focus, and the stem gets the "_compuesto"
    // suffix.
    const auto composed = test::await(service.prepareSavePlan(shot, single->copyWith(std::nullopt, std::vector<CanvasElement>{base, second})));
    EXPECT_TRUE(composed.isComposed);
    EXPECT_FALSE(composed.focusImageId);
    EXPECT_EQ(composed.outputPathWithoutExtension, dir() + "/a_compuesto");
}

TEST_F(DocumentPersistenceTest, AnImageThatCannotBeDecodedFailsTheDefaultDocument) {
    QFile broken(dir() + "/broken.png");
    broken.open(QIODevice::WriteOnly);
    broken.write("not a picture");
    broken.close();
    // The file exists but cannot be decoded as an image, so building the default frame throws
    // Failure.
    EXPECT_THROW(test::await(service.buildDefaultFrame(dir() + "/broken.png", defaults)), Failure);
}

}  // namespace
}  // namespace zentrova
