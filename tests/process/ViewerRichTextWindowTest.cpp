// A rich-text panel typed in place in the real editor window, as a user does it: the panel
// tool, the keyboard, the toolbar's formatting controls; then what the window paints once
// typing ends, what "Guardar final" writes, and the panel edited again after reopening.
#include "ViewerWindowFixture.h"

#include <QFile>
#include <QImage>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using namespace viewerwindow;
using Json = nlohmann::json;

constexpr QRgb kDarkInk = 0xFF212121;  // the last swatch of the annotation palette
constexpr QRgb kRedInk = 0xFFE53935;   // the first one

bool isPanelWhite(QRgb p) { return qRed(p) >= 240 && qGreen(p) >= 240 && qBlue(p) >= 240; }
bool isDark(QRgb p) { return qRed(p) < 110 && qGreen(p) < 110 && qBlue(p) < 110; }

// The panel's white box within `area` of an image (on the grey capture); empty when none.
QRect panelBoxIn(const QImage& image, const QRect& area) {
    QRect found;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (isPanelWhite(image.pixel(x, y))) found |= QRect(x, y, 1, 1);
        }
    }
    return found.width() > 60 && found.height() > 40 ? found : QRect();
}

// What the text inside a panel's box looks like: its lines of ink, top to bottom.
struct InkLine {
    QRect extent;  // of every inked pixel of the line
    int dark = 0;
    int red = 0;
    int inkLeftHalf = 0;  // left and right of the line's own middle
    int inkRightHalf = 0;
};

std::vector<InkLine> inkLines(const QImage& image, const QRect& content) {
    std::vector<InkLine> lines;
    bool inLine = false;
    for (int y = content.top(); y <= content.bottom(); ++y) {
        QRect row;
        for (int x = content.left(); x <= content.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (isDark(p) || isRed(p)) row |= QRect(x, y, 1, 1);
        }
        if (row.isEmpty()) {
            inLine = false;
            continue;
        }
        if (!inLine) lines.push_back({});
        inLine = true;
        lines.back().extent |= row;
    }
    for (InkLine& line : lines) {
        const int middle = line.extent.center().x();
        for (int y = line.extent.top(); y <= line.extent.bottom(); ++y) {
            for (int x = line.extent.left(); x <= line.extent.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                line.red += isRed(p);
                line.dark += isDark(p);
                if (isDark(p) || isRed(p)) (x < middle ? line.inkLeftHalf : line.inkRightHalf)++;
            }
        }
    }
    return lines;
}

// The share of pixels of `box` whose colour differs clearly between two grabs.
double differingShare(const QImage& a, const QImage& b, const QRect& box) {
    int differing = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            differing += std::abs(qRed(p) - qRed(q)) > 60 || std::abs(qGreen(p) - qGreen(q)) > 60 ||
                         std::abs(qBlue(p) - qBlue(q)) > 60;
        }
    }
    return double(differing) / (box.width() * box.height());
}

// The panel's Delta as the sidecar holds it.
Json sidecarDelta(const QString& shot) {
    QFile file(ViewerDocumentPersistenceService::sidecarPathForImage(shot));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const Json sidecar = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!sidecar.is_object() || !sidecar.contains("elements")) return {};
    for (const Json& element : sidecar["elements"]) {
        if (element.value("type", "") == "richTextPanel" && element["richTextDelta"].is_string()) {
            return Json::parse(element["richTextDelta"].get<std::string>(), nullptr, false);
        }
    }
    return {};
}

class ViewerWindowRichTextTest : public ViewerWindowTest {
protected:
    // Where the panel controls lie: the toolbar with a panel selected.
    static PropertiesLayout panelControls() {
        return measureProperties(
            [](ViewerBloc& bloc, const QString& folder) {
                QImage image(QSize(400, 300), QImage::Format_RGB32);
                image.fill(Qt::gray);
                image.save(folder + "/m.png");
                bloc.add(ViewerStarted{folder + "/m.png"});
                test::waitUntil([&] { return !bloc.state().isLoading; });
                bloc.add(ViewerRichTextPanelAdded{QPointF(100, 100)});
            },
            ViewerToolbarContextProperties::kAnnotationPalette);
    }
    void pickColour(const PropertiesLayout& layout, QRgb colour) {
        ASSERT_TRUE(layout.swatches.contains(colour));
        const QPoint dropdown = origin + layout.at.value(QStringLiteral("propertyColor"));
        click(dropdown);
        test::pump(250);
        click(dropdown + layout.swatches.value(colour));
        test::pump(200);
    }
    void keys(const QStringList& keys) {
        for (const QString& key : keys) {
            xdotool({"key", key});
            test::pump(60);
        }
        test::pump(150);
    }
    void typeText(const QString& text) {
        xdotool({"type", "--delay", "20", text});
        test::pump(200);
    }
    // The panel's box as the screen shows it now, near where it was placed.
    QRect panelOnScreen(const QImage& shown, QPoint placedAt) const {
        return panelBoxIn(shown, QRect(placedAt - QPoint(40, 40), QSize(620, 420)));
    }
    QImage settledScreen() {
        QImage last = screen();
        for (int i = 0; i < 10; ++i) {
            test::pump(150);
            QImage now = screen();
            if (now == last) return now;
            last = now;
        }
        return last;
    }
};

TEST_F(ViewerWindowRichTextTest, APanelTypedAndFormattedInPlaceIsPaintedSavedAndEditedAgain) {
    const PropertiesLayout controls = panelControls();
    ASSERT_TRUE(controls.at.contains("propertyBold"));
    ASSERT_TRUE(controls.at.contains("alignCenter"));
    ASSERT_TRUE(controls.at.contains("alignRight"));
    const QString shot = writeImage("shot.png", {1280, 720}, kGrey);
    launch(shot);
    const QRect image = waitForImageShown(kGrey);

    // The panel tool in dark ink; a click places a panel that opens for typing.
    chooseFromMenu("menuComentarios", 2);  // Panel texto
    pickColour(controls, kDarkInk);
    const QPoint placedAt = within(image, 0.15, 0.15);
    click(placedAt);
    QRect box;
    ASSERT_TRUE(test::waitUntil([&] { return !(box = panelOnScreen(screen(), placedAt)).isEmpty(); }, 5000))
        << "the panel shows for typing";
    typeText("casa casa");
    keys({"Return"});
    typeText("dos rojo");

    // "rojo" red, the second "casa" bold, then the second line centred.
    keys({"ctrl+shift+Left"});
    pickColour(controls, kRedInk);
    keys({"Up", "End", "ctrl+shift+Left"});
    click(origin + controls.at.value("propertyBold"));
    keys({"Down", "End"});
    click(origin + controls.at.value("alignCenter"));

    const QImage editing = settledScreen();
    box = panelOnScreen(editing, placedAt);
    ASSERT_FALSE(box.isEmpty());
    const QRect content = box.adjusted(12, 10, -12, -10);
    {
        const std::vector<InkLine> lines = inkLines(editing, content);
        ASSERT_EQ(lines.size(), 2u) << "the editor shows two lines";
        EXPECT_GT(lines[1].red, 20) << "the editor shows the red word";
        EXPECT_EQ(lines[0].red, 0) << "the other words keep the panel's dark ink";
        EXPECT_GT(lines[0].dark, 50);
        EXPECT_NEAR(lines[1].extent.center().x(), box.center().x(), 3) << "the editor centres the second line";
        EXPECT_GT(lines[0].inkRightHalf, lines[0].inkLeftHalf * 1.15) << "the editor shows the bold word";
    }

    // A click outside the panel ends typing: the painter shows the panel as the editor did.
    click(within(image, 0.85, 0.85));
    const QImage painted = settledScreen();
    EXPECT_EQ(panelOnScreen(painted, placedAt), box) << "the painted panel lies where the editor did";
    const double share = differingShare(editing, painted, box.adjusted(2, 2, -2, -2));
    EXPECT_LT(share, 0.01) << "the painted panel differs from the editor in " << share * 100 << "% of its pixels";
    EXPECT_GT(inkLines(painted, content).size(), 1u) << "the painted panel shows the text";

    // "Guardar final": the image and the sidecar hold the same.
    click(button("actionSave"));
    const Json expected = Json::parse(R"([{"insert":"casa "},{"insert":"casa","attributes":{"bold":true}},)"
                                      R"({"insert":"\ndos "},{"insert":"rojo","attributes":{"color":"#E53935"}},)"
                                      R"({"insert":"\n","attributes":{"align":"center"}}])");
    ASSERT_TRUE(test::waitUntil([&] { return sidecarDelta(shot) == expected; }, 10000))
        << sidecarDelta(shot).dump() << "\n" << events().toStdString();
    {
        const QImage saved(shot);
        ASSERT_EQ(saved.size(), QSize(1280, 720));
        const QRect savedBox = panelBoxIn(saved, saved.rect().adjusted(0, 0, -1, -1));
        ASSERT_FALSE(savedBox.isEmpty());
        const double s = double(savedBox.width()) / box.width();
        const std::vector<InkLine> lines =
            inkLines(saved, savedBox.adjusted(int(12 * s), int(10 * s), -int(12 * s), -int(10 * s)));
        ASSERT_EQ(lines.size(), 2u) << "the saved panel has two lines";
        EXPECT_EQ(lines[0].red, 0) << "the other words keep the panel's dark ink";
        EXPECT_GT(lines[0].dark, 50);
        EXPECT_GT(lines[1].red, 10) << "the red word";
        EXPECT_GT(lines[0].inkRightHalf, lines[0].inkLeftHalf * 1.15) << "the bold word";
        EXPECT_NEAR(lines[1].extent.center().x(), savedBox.center().x(), 3) << "the centred line";
        EXPECT_GT(std::abs(lines[0].extent.center().x() - savedBox.center().x()), 20) << "the first line is not";
    }
    closeViewer();

    // Reopened: a double click on the panel edits it again; Ctrl+Z takes back the last
    // formatting and leaves what was typed.
    launch(shot);
    waitForImageShown(kGrey);
    QRect reopened;
    ASSERT_TRUE(test::waitUntil([&] { return !(reopened = panelOnScreen(screen(), placedAt)).isEmpty(); }, 5000));
    move(reopened.center());
    test::pump(60);
    xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    test::pump(300);
    typeText("Z");  // at the start, where the editor puts the caret
    keys({"shift+End"});
    click(origin + controls.at.value("alignRight"));
    const QRect again = panelOnScreen(settledScreen(), placedAt);
    ASSERT_FALSE(again.isEmpty());
    const QRect againContent = again.adjusted(12, 10, -12, -10);
    const std::vector<InkLine> right = inkLines(screen(), againContent);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_GT(right[0].extent.center().x(), again.center().x() + 20) << "the first line is shown on the right";
    pressKeys(window(), {"ctrl+z"});
    const std::vector<InkLine> back = inkLines(settledScreen(), againContent);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_LT(back[0].extent.center().x(), again.center().x() - 20) << "the first line is back on the left";
    click(button("actionSave"));
    Json typed = expected;
    typed[0]["insert"] = "Zcasa ";
    ASSERT_TRUE(test::waitUntil([&] { return sidecarDelta(shot) == typed; }, 10000)) << sidecarDelta(shot).dump();
    closeViewer();
}

}  // namespace
}  // namespace zentrova
