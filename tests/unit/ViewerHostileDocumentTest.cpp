// Stored documents that were not written by the editor, opened and then used: the faults
// they carry show when their images move, change size or style, and when they are exported.
#include "ViewerTestFixture.h"

#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"
#include "features/viewer/presentation/ViewerCompositionRenderer.h"

#include <cmath>
#include <random>

namespace zentrova {
namespace {

using Helper = ViewerCompositionHelper;
using Service = ViewerDocumentPersistenceService;
using Json = nlohmann::ordered_json;

class ViewerHostileDocumentTest : public test::ViewerFixture {
protected:
    void SetUp() override {
        shot = writeImage("shot.png", {400, 300}, Qt::darkGreen);
        small = writeImage("small.png", {120, 90}, Qt::blue);
    }

    Json frameEntry(const char* id, const QString& path, double x, double y, double w, double h,
                    const char* parent = nullptr) const {
        Json o = {{"kind", "image"}, {"id", id},    {"path", path.toStdString()}, {"x", x},
                  {"y", y},          {"width", w}, {"height", h},                {"framePadding", 6}};
        if (parent) o["parentImageId"] = parent;
        return o;
    }
    static Json markEntry(const char* id, const char* type, const char* attached, const char* space) {
        return {{"kind", "annotation"}, {"id", id}, {"type", type}, {"attachedImageId", attached ? Json(attached) : Json()},
                {"coordinateSpace", space}, {"x", 12}, {"y", 14}, {"endX", 60}, {"endY", 50},
                {"text", "Nota"}, {"points", {{{"x", 12}, {"y", 14}}, {{"x", 30}, {"y", 40}}}}};
    }
    static Json withValue(Json entry, const char* key, double value) {
        entry[key] = value;
        return entry;
    }
    std::string document(Json elements, Json extra = Json::object()) const {
        Json o = {{"version", 6}, {"canvasSize", {{"width", 1500}, {"height", 900}}}, {"elements", std::move(elements)}};
        for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
        return o.dump();
    }
    // Opens a fresh copy of the capture whose sidecar is `text`. The editor used before is
    // closed first, so that no draft of it is pending.
    void openRaw(const std::string& text) {
        test::await(bloc.close());
        opened = folder() + QStringLiteral("/doc-%1.png").arg(++count);
        ASSERT_TRUE(QFile::copy(shot, opened));
        const QString path = Service::sidecarPathForImage(opened);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(text));
        f.close();
        open(opened);
        ASSERT_FALSE(s().isLoading);
        ASSERT_EQ(s().frame->elements().empty(), false) << "nothing opened";
    }

    // What a user does with whatever opened: every element moved and resized at two zooms,
    // every image restyled, and the whole thing exported.
    void useEverything() {
        ASSERT_FALSE(elements().empty());
        QStringList ids;
        for (const auto& e : elements()) ids << elementId(e);
        for (const double zoom : {2.0, 0.5}) {
            bloc.add(ViewerZoomChanged{zoom});
            for (const QString& id : ids) {
                bloc.add(ViewerElementSelected{id});
                bloc.add(ViewerInteractionStarted{});
                bloc.add(ViewerElementMoved{id, QPointF(40, 30)});
                bloc.add(ViewerElementMoved{id, QPointF(-1e7, 1e7)});
                bloc.add(ViewerElementResized{id, QSizeF(90, 70), QPointF(20, 25)});
                bloc.add(ViewerElementResized{id, QSizeF(1e9, 1e9), QPointF(0, 0)});
                bloc.add(ViewerInteractionFinished{});
                bloc.add(ViewerSelectedFrameStyleChanged{.borderWidth = 3.0, .padding = 40.0});
                bloc.add(ViewerElementZOrderChanged{id, true});
            }
        }
        exportAtCap(s().frame);
        bloc.add(ViewerUndoRequested{});
        exportAtCap(s().frame);
    }

    // Exports the area the editor would, at the resolution it would, cut to a few hundred
    // pixels: the output cap is tested elsewhere, but every element is painted wherever it lies.
    static void exportAtCap(const FramePtr& frame) {
        std::optional<QString> focus;
        for (const auto& e : frame->elements()) {
            const auto* image = std::get_if<ImageFrameComponent>(&e);
            if (image && !image->parentId()) focus = image->id;
        }
        const QRectF rect = ViewerDocumentGraphService::resolveExportRect(ViewerDocumentGraphService::build(frame), focus);
        ASSERT_TRUE(std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.width()) &&
                    std::isfinite(rect.height()));
        EXPECT_LE(std::max(std::abs(rect.left()), std::abs(rect.right())), 1e7);
        const double scale = ViewerCompositionRenderer::resolutionFor(frame).scale;
        ASSERT_TRUE(std::isfinite(scale) && scale > 0);
        const QRectF capped(rect.topLeft(), rect.size().boundedTo(QSizeF(600, 400) / std::max(1.0, scale)));
        EXPECT_FALSE(ViewerCompositionRenderer::renderPng(frame, capped, scale).isEmpty());
    }

    QString shot;
    QString small;
    QString opened;
    int count = 0;
};

// Frames whose nesting links go round: each walk over the image tree ends, and everything
// can still be moved, resized, restyled, deleted and exported.
TEST_F(ViewerHostileDocumentTest, NestingCyclesCanBeEditedAndExported) {
    const std::vector<Json> cases = {
        // Two frames, each nested in the other, with marks on both.
        {frameEntry("a", shot, 100, 100, 400, 300, "b"), frameEntry("b", small, 150, 150, 120, 90, "a"),
         markEntry("onA", "arrow", "a", "workspace"), markEntry("onB", "rectangle", "b", "imageContent"),
         markEntry("panel", "richTextPanel", "a", "imageFrame")},
        // A frame nested in itself.
        {frameEntry("self", shot, 100, 100, 400, 300, "self"), markEntry("m", "pencil", "self", "imageFrame")},
        // Three frames round, one more hanging on the loop and a top-level frame beside it.
        {frameEntry("top", shot, 700, 100, 400, 300), frameEntry("x", small, 100, 100, 300, 200, "z"),
         frameEntry("y", small, 120, 120, 200, 150, "x"), frameEntry("z", small, 140, 140, 150, 100, "y"),
         frameEntry("leaf", small, 150, 150, 40, 30, "y"), markEntry("onLeaf", "text", "leaf", "imageContent"),
         markEntry("onX", "circle", "x", "workspace")},
    };
    for (const auto& elementsJson : cases) {
        SCOPED_TRACE(elementsJson.dump());
        openRaw(document(elementsJson));
        ASSERT_EQ(elements().size(), elementsJson.size());
        useEverything();
        for (const auto& e : elementsJson) {
            bloc.add(ViewerElementDeleted{QString::fromStdString(e["id"].get<std::string>())});
        }
        EXPECT_TRUE(elements().empty());
    }
}

// Numbers no editor writes. Geometry beyond the bounds makes the document unusable: the
// image opens as if it had none.
TEST_F(ViewerHostileDocumentTest, GeometryBeyondItsBoundsMakesTheDocumentUnusable) {
    const Json base = frameEntry("base", shot, 100, 100, 400, 300);
    const Json mark = markEntry("m", "arrow", nullptr, "workspace");
    const std::vector<std::string> refused = {
        document({base}, {{"canvasSize", {{"width", 1e308}, {"height", 900}}}}),
        document({base}, {{"canvasSize", {{"width", 0}, {"height", 900}}}}),
        document({withValue(base, "width", 1e308)}),
        document({withValue(base, "contentWidth", 1e12)}),
        document({withValue(base, "contentHeight", -5)}),
        document({withValue(base, "x", -1e300)}),
        document({withValue(base, "contentOffsetY", 2e6)}),
        document({base, withValue(mark, "endX", 1e308)}),
        document({base, withValue(mark, "y", -3e6)}),
        document({base, Json{{"kind", "annotation"}, {"id", "p"}, {"type", "pencil"},
                             {"points", {{{"x", 1}, {"y", 1}}, {{"x", 1e7}, {"y", 1}}}}}}),
    };
    for (const auto& text : refused) {
        SCOPED_TRACE(text);
        openRaw(text);
        ASSERT_EQ(elements().size(), 1u);
        EXPECT_TRUE(std::get<ImageFrameComponent>(elements()[0]).isLockedBase);  // the image's default document
        EXPECT_EQ(s().frame->canvasSize(), QSizeF(1500, 900));
        useEverything();
    }
}

// Stroke widths, text sizes, opacities and the zoom beyond theirs are held to them: the
// marks stay, and can be used.
TEST_F(ViewerHostileDocumentTest, StrokesTextsAndTheZoomAreHeldToTheirBounds) {
    const Json base = frameEntry("base", shot, 100, 100, 400, 300);
    Json heavy = markEntry("m", "arrow", nullptr, "workspace");
    heavy = withValue(withValue(withValue(heavy, "strokeWidth", 1e308), "textSize", 1e308), "opacity", -4);
    heavy = withValue(heavy, "panelBorderWidth", 1e300);
    const Json bubble = withValue(markEntry("t", "commentBubble", nullptr, "workspace"), "textSize", -1e308);
    openRaw(document({base, heavy, bubble}, {{"canvasZoom", 1e300}}));
    ASSERT_EQ(elements().size(), 3u);
    EXPECT_EQ(annotation("m").strokeWidth, Service::kMaxStrokeWidth);
    EXPECT_EQ(annotation("m").textSize, Service::kMaxTextSize);
    EXPECT_EQ(annotation("m").opacity, 0);
    EXPECT_EQ(annotation("m").panelBorderWidth, 20);
    EXPECT_EQ(annotation("t").textSize, Service::kMinTextSize);
    EXPECT_EQ(s().canvasZoom, Service::kMaxZoom);
    useEverything();
}

// A panel stored in its image's frame space by the current format stays where it is; an
// old format would move it. A version beyond the range of int is read as a new one.
TEST_F(ViewerHostileDocumentTest, AVersionBeyondTheRangeOfIntIsReadWithoutOverflow) {
    const Json base = frameEntry("base", shot, 100, 100, 400, 300);
    const Json panel = markEntry("panel", "richTextPanel", "base", "imageFrame");
    for (const double version : {1e308, 4294967302.0, 6.5}) {
        openRaw(document({base, panel}, {{"version", version}}));
        ASSERT_EQ(elements().size(), 2u);
        EXPECT_EQ(annotation("panel").position, QPointF(12, 14)) << version;
    }
    openRaw(document({base, panel}, {{"version", -1e308}}));
    EXPECT_EQ(annotation("panel").position, QPointF(12, 14) - image("base").contentViewportRect().topLeft());
}

// Damaged copies of a document holding nesting and every kind of mark: whatever opens is
// used and exported.
TEST_F(ViewerHostileDocumentTest, DamagedDocumentsCanBeUsedAfterTheyOpen) {
    Json valid = {frameEntry("base", shot, 100, 100, 400, 300), frameEntry("inner", small, 150, 150, 120, 90, "base"),
                  frameEntry("deeper", small, 160, 160, 60, 40, "inner")};
    int n = 0;
    for (const char* type : {"arrow", "rectangle", "circle", "highlighter", "pencil", "text", "richTextPanel",
                             "commentBubble", "blur", "stepMarker"}) {
        const char* on = n % 3 == 0 ? "base" : n % 3 == 1 ? "inner" : "deeper";
        const char* space = n % 3 == 0 ? "workspace" : n % 3 == 1 ? "imageContent" : "imageFrame";
        valid.push_back(markEntry(("m" + std::to_string(n++)).c_str(), type, on, space));
    }
    const std::string text = document(valid);
    std::mt19937 random(11);
    const std::string alphabet = "{}[]\":,0123456789.-eE ";
    for (int i = 0; i < 60; ++i) {
        std::string mutated = text;
        for (int m = 0; m < 1 + static_cast<int>(random() % 6); ++m) {
            const size_t at = random() % mutated.size();
            switch (random() % 3) {
            case 0: mutated[at] = alphabet[random() % alphabet.size()]; break;
            case 1: mutated.erase(at, 1 + random() % 12); break;
            default: mutated.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
        }
        SCOPED_TRACE(mutated);
        openRaw(mutated);
        useEverything();
    }
}

}  // namespace
}  // namespace zentrova
