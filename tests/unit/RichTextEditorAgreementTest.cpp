// The painted panel and a text view showing the panel's document, as the inline editor will,
// draw the same text in the same places.
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerRichTextCodec.h"
#include "features/viewer/presentation/ViewerRichTextFormatting.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Helper = ViewerCompositionHelper;
using Codec = ViewerRichTextCodec;

// Two lines that wrap, with every style the toolbar gives, a centred and a right-aligned line
// and an empty one.
constexpr const char* kDelta =
    R"([{"insert":"Hola "},{"insert":"mundo","attributes":{"bold":true}},{"insert":" con un "},)"
    R"({"insert":"texto","attributes":{"color":"#E53935"}},{"insert":" bastante "},)"
    R"({"insert":"largo","attributes":{"italic":true,"background":"#FFEB3B"}},{"insert":" que se parte en lineas"},)"
    R"({"insert":"\n","attributes":{"align":"center"}},{"insert":"Segunda linea"},)"
    R"({"insert":"\n","attributes":{"align":"right"}},{"insert":"\nfin\n"}])";

AnnotationElement panel(const QString& delta) {
    AnnotationElement a;
    a.id = "p";
    a.type = AnnotationType::richTextPanel;
    a.position = {10, 10};
    a.endPosition = QPointF(370, 250);
    a.richTextDelta = delta;
    a.textSize = 20;
    a.color = 0xFF222222;
    a.fontFamily = QStringLiteral("DejaVu Sans");
    a.backgroundColor = 0xFFFFFFFF;
    a.panelBorderWidth = 0;
    a.panelAlignment = ViewerTextPanelAlignment::left;
    return a;
}

QImage painted(const AnnotationElement& a, double zoom) {
    QImage out(static_cast<int>(400 * zoom), static_cast<int>(280 * zoom), QImage::Format_ARGB32_Premultiplied);
    out.fill(0xFF336699);
    QPainter painter(&out);
    Helper::paintFrame(painter, FrameState::create({400, 280}, {a}, 0xFF808080), zoom, false);
    return out;
}

int difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST(RichTextEditorAgreement, ViewOfThePanelDocumentMatchesThePaintedPanel) {
    for (const double zoom : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(zoom);
        const AnnotationElement a = panel(QString::fromUtf8(kDelta));
        const QImage panelImage = painted(a, zoom);

        // The editor's picture: the box without text, and the view over its content box.
        QImage editorImage = painted(panel(QStringLiteral(R"([{"insert":"\n"}])")), zoom);
        const std::vector<CanvasElement> elements{a};
        const QRectF box = Helper::richTextPanelRect(a, &elements, zoom);
        const double s = std::clamp(box.width() / 360, 0.25, 4.0);
        const double side = std::clamp(18 * s, 8.0, 30.0), top = std::clamp(16 * s, 8.0, 24.0);
        const QRect content = QRectF(box.left() + side, box.top() + top, box.width() - 2 * side,
                                     box.height() - top - side)
                                  .toRect();
        const auto document = Codec::documentFromDeltaJson(QString::fromUtf8(kDelta), Codec::baseOf(a, s));
        QTextEdit view;
        Codec::bindView(view, *document);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.setGeometry(content);
        view.show();
        QApplication::processEvents();
        {
            QPainter painter(&editorImage);
            view.render(&painter, content.topLeft(), QRegion(), QWidget::DrawChildren);
        }

        if (qEnvironmentVariableIsSet("ZENTROVA_DUMP")) {
            panelImage.save(QStringLiteral("/tmp/rt_panel_%1.png").arg(zoom));
            editorImage.save(QStringLiteral("/tmp/rt_editor_%1.png").arg(zoom));
        }
        // Inside the box, where the text is: the grey and the box's white are not ink.
        int ink = 0, differing = 0;
        const QRect inside = box.toRect();
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb p = panelImage.pixel(x, y);
                if (qGray(p) < 200) ++ink;
                if (difference(p, editorImage.pixel(x, y)) > 64) ++differing;
            }
        }
        EXPECT_GT(ink, 1500 * zoom * zoom);  // the text is there (the grey workspace is not ink)
        EXPECT_LE(differing, ink / 100) << "of " << ink;
    }
}

// Typing into a view of the document, with real keys: new text takes the attributes of the text
// before it, a new line those of the line it was split from, and the Delta stays in its form.
TEST(RichTextEditorAgreement, TypingInAViewKeepsTheDeltaForm) {
    const AnnotationElement a = panel(QStringLiteral(
        R"([{"insert":"Hola","attributes":{"color":"#E53935"}},{"insert":"\n","attributes":{"align":"center"}}])"));
    const auto document = Codec::documentFromDeltaJson(*a.richTextDelta, Codec::baseOf(a, 1));
    QTextEdit view;
    Codec::bindView(view, *document);
    view.resize(324, 188);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&view, QStringLiteral(" mundo"));
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClicks(&view, QStringLiteral("dos"));
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
    QTextCursor cursor = view.textCursor();
    ViewerRichTextFormatting::toggleBold(cursor);
    ViewerRichTextFormatting::applyAlignment(cursor, ViewerTextPanelAlignment::right);
    QTest::keyClick(&view, Qt::Key_Up);
    QTest::keyClick(&view, Qt::Key_Home);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(nlohmann::json::parse(Codec::deltaJsonFromDocument(*document).toStdString()),
              nlohmann::json::parse(R"([{"insert":"ola mundo","attributes":{"color":"#E53935"}},)"
                                    R"({"insert":"\n","attributes":{"align":"center"}},)"
                                    R"({"insert":"dos","attributes":{"bold":true,"color":"#E53935"}},)"
                                    R"({"insert":"\n","attributes":{"align":"right"}}])"));
    EXPECT_EQ(Codec::plainTextFromDocument(*document), QStringLiteral("ola mundo\ndos"));
}

// Panels read from files that no editor wrote: far more text than the box holds, or an
// attribute nested far deeper than any editor writes. Each paints its box and the start of
// its text at every zoom, and nothing outside its box.
TEST(RichTextEditorAgreement, HostilePanelsPaintTheirFirstLines) {
    nlohmann::json huge = nlohmann::json::array();
    for (int i = 0; i < 30000; ++i) {
        huge.push_back({{"insert", "MMMM "}, {"attributes", {{"bold", true}, {"color", i % 2 ? "#FF0000" : "bad"}}}});
        if (i % 7 == 0) huge.push_back({{"insert", "\n"}, {"attributes", {{"align", "right"}}}});
    }
    const QString deep = QStringLiteral(R"([{"insert":"MMMM MMMM MMMM MMMM MMMM","attributes":{"x":%1%2}},{"insert":"\n"}])")
                             .arg(QString(200000, '['), QString(200000, ']'));
    for (const QString& delta : {QString::fromStdString(huge.dump()), deep}) {
        const AnnotationElement a = panel(delta);
        for (const double zoom : {1.0, 2.0, 0.5}) {
            SCOPED_TRACE(zoom);
            const QImage image = painted(a, zoom);
            const QImage empty = painted(panel(QStringLiteral("[]")), zoom);
            const auto at = [&](double x, double y) {
                return image.pixel(static_cast<int>(x * zoom), static_cast<int>(y * zoom));
            };
            for (const QPoint outside : {QPoint(390, 270), QPoint(200, 262), QPoint(385, 100)}) {
                EXPECT_EQ(at(outside.x(), outside.y()), empty.pixel(outside * zoom)) << outside.x() << "," << outside.y();
            }
            int ink = 0;
            for (int y = 20; y < 60; ++y) {
                for (int x = 30; x < 350; ++x) ink += qGray(at(x, y)) < 160 ? 1 : 0;
            }
            EXPECT_GT(ink, 500);
        }
    }
}

}  // namespace
}  // namespace zentrova
