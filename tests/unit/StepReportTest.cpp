// Reports of steps: what each capture shows in them, the HTML page and the PDF as a reader
// sees them (the PDF's pages rendered to pictures), and the dialog that asks for the words.
#include "core/utils/Failure.h"
#include "features/step_report/data/ClipSessionFiles.h"
#include "features/step_report/data/StepReportSource.h"
#include "features/step_report/data/StepReportWriter.h"
#include "features/step_report/presentation/StepReportDialog.h"
#include "features/step_report/presentation/StepReportFlow.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zentrova {
namespace {

QString writePicture(const QString& path, QSize size, QColor colour = QColor(40, 120, 200)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path));
    return path;
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The PDF's pages as pictures, the way a reader shows them.
std::vector<QImage> renderPages(const QString& pdf, const QString& into) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    EXPECT_FALSE(tool.isEmpty()) << "pdftoppm (poppler-utils) is missing: scripts/install-deps.sh installs it";
    std::vector<QImage> pages;
    if (tool.isEmpty()) return pages;
    QProcess render;
    render.start(tool, {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf, into + "/page"});
    EXPECT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    for (const QString& name : QDir(into).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name)) {
        pages.emplace_back(into + "/" + name);
    }
    return pages;
}

// Pixels of the click's red on a page.
int redPixels(const QImage& page) {
    int count = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            count += c.red() > 170 && c.green() < 110 && c.blue() < 110;
        }
    }
    return count;
}

class StepReportTest : public ::testing::Test {
protected:
    StepReportStep step(int number, const QString& path, std::optional<QPoint> click) const {
        StepReportStep s;
        s.number = number;
        s.capturePath = path;
        s.fileName = QFileInfo(path).fileName();
        s.imagePath = path;
        s.time = QDateTime(QDate(2026, 12, 17), QTime(10, 0, number));
        s.click = click;
        return s;
    }
    StepReport reportOf(std::vector<StepReportStep> steps) const {
        return {QStringLiteral("Alta de usuario"), QDateTime(QDate(2026, 12, 17), QTime(11, 30)), QStringLiteral("Login"),
                std::move(steps)};
    }

    // Runs the report as the user meets it: waits for its dialog, lets `look` see it, clicks
    // "Crear informe" and gives what was written; the message that follows is closed.
    std::optional<StepReportFiles> createThroughDialog(StepReportFlow::Request request,
                                                       const std::function<void(StepReportDialog&)>& look = {}) {
        // Kept apart from this frame: a run that outlives a failed test must not write into it.
        struct Outcome {
            std::optional<StepReportFiles> written;
            bool done = false;
        };
        auto outcome = std::make_shared<Outcome>();
        auto run = [](std::shared_ptr<Outcome> into, StepReportFlow::Request asked) -> QCoro::Task<> {
            into->written = co_await StepReportFlow::run(nullptr, std::move(asked));
            into->done = true;
        };
        run(outcome, std::move(request));
        StepReportDialog* dialog = nullptr;
        if (!test::waitUntil([&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* d = qobject_cast<StepReportDialog*>(w); d && d->isVisible()) dialog = d;
                }
                return dialog != nullptr;
            })) {
            ADD_FAILURE() << "no report dialog";
            return std::nullopt;
        }
        if (look) look(*dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("stepReportCreate"))->click();
        EXPECT_TRUE(test::waitUntil([&] { return outcome->done; }, 20000));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("stepReportMessage")) w->close();
        }
        return outcome->written;
    }

    test::ScopedUserFolders folders;
    QString folder = folders.makeFolder("qa/Login");
};

TEST_F(StepReportTest, EachCaptureShowsItsAnnotatedPictureWithTheClickWhereItStillFalls) {
    const QString plain = writePicture(folder + "/paso-01.png", {400, 300});
    const QString composedSource = writePicture(folder + "/paso-02.png", {400, 300});
    const QString composed = writePicture(folder + "/paso-02_compuesto.png", {900, 500});
    const QString annotatedLarger = writePicture(folder + "/paso-03.png", {800, 600});  // saved at twice the size
    const QString other = writePicture(folder + "/suelta.png", {50, 50});
    // Saved with a mark reaching past the capture's right edge: the picture is wider on one side.
    const QString widened = writePicture(folder + "/paso-04.png", {430, 300});
    int number = 0;
    for (const QString& path : {plain, composedSource, annotatedLarger, widened}) {
        ClipSessionFiles::appendStep(ClipStep{QStringLiteral("s-9"), ++number, path, QPoint(100, 50),
                                              QDateTime(QDate(2026, 12, 17), QTime(9, 0, number)), QSize(400, 300)},
                                     QStringLiteral("Login"));
    }
    const auto steps =
        StepReportSource::stepsFor({plain, composedSource, folder + "/borrada.png", annotatedLarger, other, widened});
    ASSERT_EQ(steps.size(), 5u);  // the deleted capture is left out
    EXPECT_EQ(steps[0].imagePath, plain);
    EXPECT_EQ(steps[0].click, QPoint(100, 50));
    EXPECT_EQ(steps[0].time, QDateTime(QDate(2026, 12, 17), QTime(9, 0, 1)));
    EXPECT_EQ(steps[0].sessionId, QStringLiteral("s-9"));
    EXPECT_EQ(steps[1].imagePath, composed);
    EXPECT_FALSE(steps[1].click);  // a composition lays the capture out anew
    EXPECT_EQ(steps[2].number, 3);
    EXPECT_EQ(steps[2].click, QPoint(200, 100));
    EXPECT_EQ(steps[3].fileName, QStringLiteral("suelta.png"));
    EXPECT_FALSE(steps[3].click);
    EXPECT_TRUE(steps[3].sessionId.isEmpty());
    EXPECT_FALSE(steps[4].click);  // where the click falls in it is not known
    EXPECT_EQ(steps[4].time, QDateTime(QDate(2026, 12, 17), QTime(9, 0, 4)));
}

// A session that has just ended hands over the clicks it holds: one whose session file could
// not be written still has its click, and the held step wins over a file's older one.
TEST_F(StepReportTest, StepsHeldByTheSessionCountWhereNoFileHasThem) {
    const QString unrecorded = writePicture(folder + "/sin-archivo.png", {400, 300});
    const QString recorded = writePicture(folder + "/con-archivo.png", {400, 300});
    const QDateTime at(QDate(2026, 12, 17), QTime(9, 0, 7));
    ClipSessionFiles::appendStep(ClipStep{QStringLiteral("viejo"), 1, recorded, QPoint(1, 1), at, QSize(400, 300)},
                                 QStringLiteral("Login"));
    const std::vector<ClipStep> held = {
        ClipStep{QStringLiteral("s-1"), 1, unrecorded, QPoint(30, 40), at.addSecs(60), QSize(400, 300)},
        ClipStep{QStringLiteral("s-1"), 2, recorded, QPoint(200, 100), at.addSecs(61), QSize(400, 300)},
    };
    const auto steps = StepReportSource::stepsFor({unrecorded, recorded}, held);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].click, QPoint(30, 40));
    EXPECT_EQ(steps[0].time, at.addSecs(60));
    EXPECT_EQ(steps[1].click, QPoint(200, 100));
    EXPECT_EQ(steps[1].sessionId, QStringLiteral("s-1"));
    EXPECT_FALSE(StepReportSource::stepsFor({unrecorded}).front().click);
}

TEST_F(StepReportTest, TheHtmlListsTheStepsInOrderWithTheirPicturesBesideItAndTheTextAsTyped) {
    std::vector<StepReportStep> steps;
    for (int i = 1; i <= 3; ++i) {
        steps.push_back(step(i, writePicture(folder + QStringLiteral("/paso %1 <b>&.png").arg(i), {400, 200}),
                             QPoint(100 * i, 50)));
    }
    steps[1].caption = QStringLiteral("Pulsa \"Entrar\" <script>alert(1)</script> 100% %1\nsegunda linea");
    steps[2].click.reset();
    StepReport report = reportOf(steps);
    report.title = QStringLiteral("Informe %1 <i>");
    const StepReportFiles files = StepReportWriter::write(report, folder);
    EXPECT_TRUE(QFileInfo(files.folder).absolutePath() == folder);
    EXPECT_TRUE(QFileInfo(files.folder).fileName().startsWith(QStringLiteral("informe-20261217-113000")));
    const QString html = readText(files.html);

    // In order, each with its own copy beside the page (a plain name, a relative link).
    qsizetype from = 0;
    for (int i = 1; i <= 3; ++i) {
        const qsizetype at = html.indexOf(QStringLiteral("<h2>Paso %1</h2>").arg(i), from);
        ASSERT_GT(at, from) << i;
        from = at;
        const QString copy = QStringLiteral("paso-0%1.png").arg(i);
        EXPECT_TRUE(html.contains(QStringLiteral("src=\"%1\"").arg(copy))) << i;
        EXPECT_EQ(QImage(files.folder + "/" + copy).size(), QSize(400, 200)) << i;
    }
    EXPECT_TRUE(html.contains(QStringLiteral("paso 2 &lt;b&gt;&amp;.png")));
    EXPECT_TRUE(html.contains(QStringLiteral("Pulsa &quot;Entrar&quot; &lt;script&gt;alert(1)&lt;/script&gt; 100% %1\n"
                                             "segunda linea")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Informe %1 &lt;i&gt;</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Proyecto: Login")));
    // The click as a ring over its pixel, placed in percent so that it follows the scaled picture.
    EXPECT_TRUE(html.contains(QStringLiteral("left:25.1250%;top:25.2500%\" data-x=\"100\" data-y=\"50\"")));
    EXPECT_EQ(html.count(QStringLiteral("class=\"click\"")), 2);

    // The PDF: one page per step, the click drawn over the pictures that have one.
    const std::vector<QImage> pages = renderPages(files.pdf, folders.makeFolder("pages"));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_GT(redPixels(pages[0]), 10);
    EXPECT_GT(redPixels(pages[1]), 10);
    EXPECT_EQ(redPixels(pages[2]), 0);
}

TEST_F(StepReportTest, AReportThatCannotBeWrittenSaysWhyAndLeavesNoFolder) {
    StepReport report = reportOf({step(1, writePicture(folder + "/a.png", {40, 30}), std::nullopt),
                                  step(2, folder + "/gone.png", std::nullopt)});
    try {
        StepReportWriter::write(report, folder);
        FAIL() << "a report of a capture that is gone was written";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("gone.png"))) << e.what();
    }
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("informe-*")}, QDir::Dirs).isEmpty());
    // A project folder that is a file: its report has nowhere to go.
    QFile blocker(folders.root() + "/archivo");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    report.steps.pop_back();
    EXPECT_THROW(StepReportWriter::write(report, blocker.fileName()), Failure);
    EXPECT_THROW(StepReportWriter::write(reportOf({}), folder), Failure);
    // Two reports in the same second get folders of their own.
    const StepReportFiles one = StepReportWriter::write(report, folder);
    const StepReportFiles two = StepReportWriter::write(report, folder);
    EXPECT_NE(one.folder, two.folder);
}

TEST_F(StepReportTest, TheDialogGivesTheCheckedStepsNumberedAgainWithTheirCaptions) {
    std::vector<StepReportStep> steps;
    for (int i = 1; i <= 3; ++i) steps.push_back(step(i, folder + QStringLiteral("/p%1.png").arg(i), std::nullopt));
    StepReportDialog dialog(steps, QStringLiteral("Login"), {false, true, true});
    auto* create = dialog.findChild<QPushButton*>(QStringLiteral("stepReportCreate"));
    ASSERT_TRUE(create);
    dialog.findChild<QLineEdit*>(QStringLiteral("stepReportCaption3"))->setText(QStringLiteral("Se guarda"));
    EXPECT_FALSE(dialog.findChild<QLineEdit*>(QStringLiteral("stepReportCaption1"))->isEnabled());
    const StepReport report = dialog.report();
    EXPECT_EQ(report.title, QStringLiteral("Informe de pasos"));
    EXPECT_EQ(report.projectName, QStringLiteral("Login"));
    ASSERT_EQ(report.steps.size(), 2u);
    EXPECT_EQ(report.steps[0].fileName, QStringLiteral("p2.png"));
    EXPECT_EQ(report.steps[0].number, 1);
    EXPECT_TRUE(report.steps[0].caption.isEmpty());
    EXPECT_EQ(report.steps[1].number, 2);
    EXPECT_EQ(report.steps[1].caption, QStringLiteral("Se guarda"));
    for (int i = 2; i <= 3; ++i) dialog.findChild<QCheckBox*>(QStringLiteral("stepReportInclude%1").arg(i))->setChecked(false);
    EXPECT_FALSE(create->isEnabled());
}

// The editor's strip asks for a report of the captures it lists: the dialog puts them in the
// order they were taken, checks those of the latest clip session, and writes what is accepted.
TEST_F(StepReportTest, AReportFromTheStripOffersTheLatestSessionsRunInOrder) {
    const auto stepAt = [&](const QString& session, const QString& name, int second) {
        const QString path = writePicture(folder + "/" + name, {80, 60});
        ClipSessionFiles::appendStep(ClipStep{session, 1, path, QPoint(4, 5),
                                              QDateTime(QDate(2026, 12, 17), QTime(9, 0, second)), QSize(80, 60)},
                                     QStringLiteral("Login"));
        return path;
    };
    const QString older = stepAt(QStringLiteral("antes"), "antes.png", 1);
    const QString second = stepAt(QStringLiteral("ultima"), "b.png", 20);
    const QString first = stepAt(QStringLiteral("ultima"), "a.png", 10);
    // As the strip lists them, newest file first.
    const QStringList names = {"antes.png", "a.png", "b.png"};
    const bool checked[] = {false, true, true};
    const auto written = createThroughDialog({{first, second, older}, QStringLiteral("Login"), folder, true, {}},
                                             [&](StepReportDialog& dialog) {
        for (int i = 0; i < 3; ++i) {
            auto* include = dialog.findChild<QCheckBox*>(QStringLiteral("stepReportInclude%1").arg(i + 1));
            ASSERT_TRUE(include);
            EXPECT_EQ(include->text(), names[i]);
            EXPECT_EQ(include->isChecked(), checked[i]) << i;
        }
    });
    ASSERT_TRUE(written);
    const QString html = readText(written->html);
    EXPECT_LT(html.indexOf(QStringLiteral("a.png")), html.indexOf(QStringLiteral("b.png")));
    EXPECT_FALSE(html.contains(QStringLiteral("antes.png")));
}

// Right after a clip session the report takes the clicks the session holds: a step whose
// session file could not be written still shows its click.
TEST_F(StepReportTest, AReportAfterASessionShowsTheClicksTheSessionHolds) {
    const QString capture = writePicture(folder + "/sin-archivo.png", {80, 60});
    const ClipStep held{QStringLiteral("s-1"), 1, capture, QPoint(30, 40), QDateTime::currentDateTime(), QSize(80, 60)};
    const auto written = createThroughDialog({{capture}, QStringLiteral("Login"), folder, false, {held}});
    ASSERT_TRUE(written);
    const QString html = readText(written->html);
    EXPECT_TRUE(html.contains(QStringLiteral("data-x=\"30\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("data-y=\"40\""))) << html.toStdString();
}

}  // namespace
}  // namespace zentrova
