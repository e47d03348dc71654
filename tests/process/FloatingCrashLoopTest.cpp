// The floating panel killed (SIGKILL) at random moments during a whole-desktop capture, again
// and again: no half-written PNG under a capture's name, the history always parses and names
// only whole captures, a capture recorded before stays recorded, and no temporary file is
// left in the project folder.
#include "CrashLoopFigures.h"
#include "core/services/PngIntegrity.h"
#include "features/capture/domain/CaptureEntity.h"
#include "support/ChildProcess.h"
#include "support/RawDatabase.h"
#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <set>

namespace zentrova {
namespace {

using test::xdotool;

// Each pixel's colour says where it is.
QRgb patternAt(int x, int y) { return 0xFF000000u | (static_cast<std::uint32_t>(x) << 12) | static_cast<std::uint32_t>(y); }

// Rows above this may show the slid-out panel's place and the pointer over its button.
constexpr int kClearBelow = 130;

class FloatingShellCrashLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
        desktop = std::make_unique<test::X11Desktop>(qEnvironmentVariable("DISPLAY").toStdString());
        std::vector<std::uint32_t> pixels(1920 * 1080);
        for (int y = 0; y < 1080; ++y) {
            for (int x = 0; x < 1920; ++x) pixels[static_cast<size_t>(y) * 1920 + x] = patternAt(x, y);
        }
        desktop->setBackground(0, 0, 1920, 1080, pixels);
        project = test::storeProjectFolder(folders, "qa/Login");
    }
    void TearDown() override {
        if (panel && panel->running()) panel->kill();
    }

    // Starts the panel, puts it in the whole-desktop mode and presses its capture button;
    // returns as the button is let go.
    void startCapture() {
        xdotool({"mousemove", "960", "700"});
        panel = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{},
                                                     folders.environment());
        ASSERT_TRUE(test::waitUntil([&] { return !window().isEmpty(); }, 10000)) << panel->standardError().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 18 - 96; }, 5000));
        clickOnPanel(330);  // screen mode
        test::pump(200);
        clickOnPanel(273);  // capture
    }
    void clickOnPanel(int x) { ASSERT_TRUE(test::clickOnDockedPanel(window(), x)); }
    QString window() const { return test::visibleWindow("^Zentrova - Pantalla flotante$"); }
    QRect geometry() const { return test::windowGeometry(window()); }

    // The history as stored, or nothing (counted as corrupted) when it does not parse.
    std::optional<std::vector<CaptureEntity>> storedHistory() {
        test::RawDatabase db(folders.databasePath(), 4000);
        const auto rows = db.rows("SELECT json_value FROM kv_store WHERE storage_key = 'capture_history'");
        std::vector<CaptureEntity> records;
        if (rows.empty()) return records;
        try {
            const auto outer = nlohmann::ordered_json::parse(rows.front().front());
            const auto list = nlohmann::ordered_json::parse(outer.get<std::string>());
            if (!list.is_array()) return std::nullopt;
            for (const auto& element : list) {
                auto record = CaptureEntity::fromJson(element);
                if (!record) return std::nullopt;
                records.push_back(*record);
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return records;
    }

    static bool isWholeCapture(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = file.readAll();
        if (!pngIsWhole(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()))) {
            return false;
        }
        const QImage image = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32);
        if (image.size() != QSize(1920, 1080)) return false;
        for (int y = kClearBelow; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((row[x] | 0xFF000000u) != patternAt(x, y)) return false;
            }
        }
        return true;
    }

    // How long a whole capture takes here, from the click until it is in the history.
    int measureCapture() {
        startCapture();
        if (HasFatalFailure()) return 0;
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(test::waitUntil([&] { const auto h = storedHistory(); return h && !h->empty(); }, 10000));
        const int ms = int(clock.elapsed());
        panel->kill();
        return ms;
    }

    test::ScopedUserFolders folders;
    std::unique_ptr<test::X11Desktop> desktop;
    std::unique_ptr<test::ChildProcess> panel;
    QString project;
};

TEST_F(FloatingShellCrashLoopTest, KilledDuringAScreenCaptureItLeavesNoHalfFileNoTemporaryFileAndAWholeHistory) {
    std::mt19937 random = test::crashRandom("floating-capture");
    const int span = measureCapture();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(span, 0);
    std::printf("crash-loop floating-capture window=%dms\n", span);
    std::uniform_int_distribution<int> delay(0, span + span / 4);

    test::CrashLoopFigures figures{"floating-capture"};
    std::set<QString> checked;
    const auto first = storedHistory();
    ASSERT_TRUE(first.has_value());
    std::vector<CaptureEntity> recorded = *first;
    for (int cycle = 0; cycle <= test::crashCycles(); ++cycle) {
        if (cycle > 0) {
            startCapture();
            if (HasFatalFailure()) break;  // the figures so far are still printed
            QThread::msleep(static_cast<unsigned long>(delay(random)));
            panel->kill();
            ++figures.cycles;
        }
        // Every file in the project folder is a whole capture; nothing else is there.
        for (const QFileInfo& entry : QDir(project).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (entry.suffix() != "png" || entry.fileName().startsWith('.')) {
                ++figures.leftovers;
                ADD_FAILURE() << "left in the project folder: " << entry.fileName().toStdString();
                QFile::remove(entry.filePath());
                continue;
            }
            if (checked.contains(entry.fileName())) continue;
            checked.insert(entry.fileName());
            ++figures.files;
            if (!isWholeCapture(entry.filePath())) {
                ++figures.corrupted;
                ADD_FAILURE() << "not a whole capture: " << entry.fileName().toStdString();
            }
        }
        // The history parses, keeps what it held, and names whole captures only.
        ++figures.files;
        const auto history = storedHistory();
        if (!history) {
            ++figures.corrupted;
            ADD_FAILURE() << "the history does not parse";
            continue;
        }
        std::set<QString> ids;
        for (const auto& record : *history) {
            ids.insert(record.id);
            if (!QFileInfo(record.path).isFile()) {
                ++figures.lost;
                ADD_FAILURE() << "recorded capture missing: " << record.path.toStdString();
            }
        }
        // One capture at most was added: the 49 newest records before it are still there.
        for (size_t i = 0; i < recorded.size() && i < 49; ++i) {
            if (!ids.contains(recorded[i].id)) {
                ++figures.lost;
                ADD_FAILURE() << "record lost: " << recorded[i].path.toStdString();
            }
        }
        recorded = *history;
    }
    figures.print();
    EXPECT_EQ(figures.corrupted + figures.lost + figures.leftovers, 0);
}

}  // namespace
}  // namespace zentrova
