/*
 * Unit tests for the capture path: cropping a requested region to the desktop, the PNG encoder
 * that takes rows in strips, the Windows clipboard bitmap, share labelling, capture records and
 * their stored history, the service that grabs and names files, and the bloc that runs a whole
 * capture. Small subclasses replace the screen grab, the clipboard copy and the window, so each
 * step can be made to fail or be counted. The bloc tests record every state emitted through
 * stateChanged and wait until the machine leaves CaptureInProgress before they check files,
 * history and window calls.
 */
#include "core/services/CaptureService.h"
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "core/services/PngEncoder.h"
#include "core/services/ShareService.h"
#include "platform/ScreenGrabber.h"
#include "core/storage/StorageService.h"
#include "core/utils/Failure.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/capture/domain/CaptureWindow.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUuid>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

namespace zentrova {
namespace {

TEST(CropSafe, ClampsRoundsAndKeepsAtLeastOnePixel) {
    // A 100 x 50 desktop, so the last column is 99 and the last row 49.
    const QSize desktop(100, 50);
    // Coordinates round half away from zero (10.5 to 11, -10.5 to -11, then 0). An origin outside
    // the desktop is pulled to its edge before the size is cut to fit, so (150, 10, 30, 5) becomes
    // x 99 with width 1, and (-20, -20, 50, 40) keeps its full 50 x 40 from the corner.
    const std::tuple<QRectF, QRect> cases[] = {
        {QRectF(10, 5, 20, 10), QRect(10, 5, 20, 10)},
        {QRectF(10.5, 0, 5, 5), QRect(11, 0, 5, 5)},       // half away from zero
        {QRectF(20, 10, 0, 0), QRect(20, 10, 1, 1)},       // zero width and height
        {QRectF(150, 10, 30, 5), QRect(99, 10, 1, 5)},     // right of the desktop: the last column
        {QRectF(-20, -20, 50, 40), QRect(0, 0, 50, 40)},   // x clamped first, then the width
        {QRectF(90, 40, 50, 50), QRect(90, 40, 10, 10)},   // past the bottom right
        {QRectF(-10.5, 0, 5, 5), QRect(0, 0, 5, 5)},
    };
    for (const auto& [rect, expected] : cases) {
        EXPECT_EQ(NativeScreenCaptureService::cropSafe(desktop, rect), expected)
            << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    }
}

TEST(PngEncoder, DecodesToExactlyTheGivenPixelsAndOpaque) {
    // Each row carries 12 bytes past its 123 pixels, so the encoder must step by the stride, not
    // by width times four.
    const int width = 123, height = 45, stride = width * 4 + 12;  // padded rows
    std::vector<std::uint8_t> bgrx(static_cast<size_t>(stride) * height);
    // A fixed seed gives the same bytes on each run; the fourth byte of every pixel is random as
    // well and must not turn into alpha.
    std::mt19937 random(7);
    for (auto& byte : bgrx) byte = static_cast<std::uint8_t>(random());
    const QImage decoded =
        QImage::fromData(QByteArray::fromStdString(PngEncoder::encodeBgrx(bgrx.data(), width, height, stride)));
    ASSERT_EQ(decoded.size(), QSize(width, height));
    EXPECT_FALSE(decoded.hasAlphaChannel());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels are stored blue, green, red, unused, so byte 2 is red and byte 0 is blue.
            const std::uint8_t* p = &bgrx[static_cast<size_t>(y) * stride + x * 4];
            ASSERT_EQ(decoded.pixel(x, y), qRgb(p[2], p[1], p[0])) << x << "," << y;
        }
    }
}

TEST(PngEncoder, StripsOfAnySizeGiveTheSameImage) {
    const int width = 37, height = 29, stride = width * 4;
    std::vector<std::uint8_t> bgrx(static_cast<size_t>(stride) * height);
    std::mt19937 random(3);
    for (auto& byte : bgrx) byte = static_cast<std::uint8_t>(random() % 7 * 40);
    const QImage whole = QImage::fromData(QByteArray::fromStdString(PngEncoder::encodeBgrx(bgrx.data(), width, height, stride)));
    ASSERT_FALSE(whole.isNull());
    // 29 is the whole height in one call; 5 and 16 leave a shorter last strip (4 and 13 rows), and
    // 1 sends the image row by row.
    for (int strip : {1, 5, 16, 29}) {
        PngEncoder encoder;
        encoder.begin(width, height);
        // The same buffer is overwritten before each addRows, so the result only matches if the
        // encoder has taken a strip's rows before the call returns.
        std::vector<std::uint8_t> reused(static_cast<size_t>(stride) * strip);  // as a grab reuses its buffer
        for (int y = 0; y < height; y += strip) {
            const int rows = std::min(strip, height - y);
            std::memcpy(reused.data(), &bgrx[static_cast<size_t>(y) * stride], static_cast<size_t>(rows) * stride);
            encoder.addRows(reused.data(), rows, stride);
        }
        // The compressed bytes depend on how the rows arrive; the pixels must not.
        EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(encoder.finish())), whole) << "strips of " << strip;
    }
    PngEncoder unfinished;
    unfinished.begin(width, height);
    // Finishing with no rows given throws std::logic_error instead of returning a cut-off file.
    EXPECT_THROW(unfinished.finish(), std::logic_error);
}

TEST(ClipboardDib, ThreeByTwoIsSixtyFourBytesBottomRowFirstAlphaKept) {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(1, 2, 3, 4));
    image.setPixel(1, 0, qRgba(5, 6, 7, 8));
    image.setPixel(2, 0, qRgba(9, 10, 11, 12));
    image.setPixel(0, 1, qRgba(13, 14, 15, 16));
    image.setPixel(1, 1, qRgba(17, 18, 19, 20));
    image.setPixel(2, 1, qRgba(21, 22, 23, 0));
    const QByteArray dib = ClipboardService::buildWindowsClipboardDib(image);
    // 40 bytes of header plus 3 x 2 pixels of 4 bytes each make 64.
    ASSERT_EQ(dib.size(), 64);
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(dib.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(dib.constData() + at); };
    // Header fields in standard order: header size 40, width 3, a positive height of 2 that puts
    // rows bottom-up, one plane and 32 bits per pixel.
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), 3u);
    EXPECT_EQ(u32(8), 2u);
    EXPECT_EQ(u16(12), 1u);
    EXPECT_EQ(u16(14), 32u);
    // No compression, and 24 bytes of pixel data.
    EXPECT_EQ(u32(16), 0u);
    EXPECT_EQ(u32(20), 24u);
    // Both resolution fields hold the same value, and the colour count of 0 means no palette
    // follows the header.
    EXPECT_EQ(u32(24), 3780u);
    EXPECT_EQ(u32(28), 3780u);
    EXPECT_EQ(u32(32), 0u);
    // First pixel: the bottom-left one, blue green red alpha.
    EXPECT_EQ(dib.mid(40, 4), QByteArray("\x0F\x0E\x0D\x10", 4));
    // Offset 60 holds the sixth and last pixel, the right end of the top row, again in blue,
    // green, red, alpha order.
    EXPECT_EQ(dib.mid(60, 4), QByteArray("\x0B\x0A\x09\x0C", 4));  // top-right last
    // Offset 51 is the alpha byte of the bottom row's third pixel, the one set with alpha 0; it is
    // not forced to opaque.
    EXPECT_EQ(dib.at(40 + 2 * 4 + 3), '\0');                       // a transparent pixel stays transparent

    QImage opaque(1, 1, QImage::Format_RGB32);
    opaque.fill(qRgb(1, 2, 3));
    // An image with no alpha channel is written fully opaque.
    EXPECT_EQ(ClipboardService::buildWindowsClipboardDib(opaque).mid(40), QByteArray("\x03\x02\x01\xFF", 4));
}

TEST(ClipboardService, EmptyBytesDoNothingAndGarbageFails) {
    ClipboardService clipboard;
    // Empty input returns without copying or failing; any other input must decode or throw a
    // Failure.
    EXPECT_NO_THROW(test::await(clipboard.copyImageToClipboard({})));
    try {
        test::await(clipboard.copyImageToClipboard("definitely not an image"));
        FAIL();
    } catch (const Failure& e) {
        EXPECT_EQ(e.message(), "No se pudo decodificar la imagen para el portapapeles");
    }
}

TEST(ShareService, PngBytesAreLabelledPng) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QByteArray png = test::encodeImage(image), jpeg = test::encodeImage(image, "JPG");
    // The label follows the bytes' format: the same picture encoded as JPG is labelled image/jpeg.
    EXPECT_EQ(ShareService::itemFor(png).mimeType, "image/png");
    EXPECT_EQ(ShareService::itemFor(jpeg).mimeType, "image/jpeg");
}

TEST(CaptureEntity, TimestampsAndTheStoredForm) {
    const QDateTime t(QDate(2026, 12, 16), QTime(8, 30, 5, 42));
    // Milliseconds always take three digits, so 42 ms is written as 042.
    EXPECT_EQ(CaptureEntity::formatTimestamp(t), "2026-12-16T08:30:05.042");
    EXPECT_EQ(CaptureEntity::parseTimestamp("2026-12-16T08:30:05.042"), t);
    // Digits past the millisecond are dropped, a space may stand in place of the T, and a missing
    // fraction reads as zero; plain words and impossible dates such as month 13 give no value.
    EXPECT_EQ(CaptureEntity::parseTimestamp("2026-12-16T08:30:05.042123"), t);
    EXPECT_EQ(CaptureEntity::parseTimestamp("2026-12-16 08:30:05"), QDateTime(QDate(2026, 12, 16), QTime(8, 30, 5)));
    EXPECT_FALSE(CaptureEntity::parseTimestamp("yesterday"));
    EXPECT_FALSE(CaptureEntity::parseTimestamp("2026-13-40T08:30:05"));
    const CaptureEntity c{"3f1c", "/qa/a.png", t, "QA"};
    // Compares the exact text, so the key order of the stored form is fixed too.
    EXPECT_EQ(c.toJson().dump(), R"({"id":"3f1c","path":"/qa/a.png","timestamp":"2026-12-16T08:30:05.042","projectName":"QA"})");
    EXPECT_EQ(CaptureEntity::fromJson(c.toJson()), c);
}

TEST(CaptureHistory, UnreadableHistoriesReadAsEmpty) {
    using Json = StorageService::Json;
    const CaptureEntity c{"1", "/a.png", QDateTime(QDate(2026, 1, 1), QTime(1, 2, 3)), "QA"};
    const Json good = CaptureRepository::encodeHistory({c});
    // The array's text is stored as a single JSON string, not as a JSON array.
    EXPECT_TRUE(good.is_string());  // the array's JSON text, stored as a JSON string
    EXPECT_EQ(CaptureRepository::decodeHistory(good).size(), 1u);
    // A real JSON array, text that isn't JSON, an object, and an array with one bad timestamp all
    // read as empty: a single bad record empties the whole list rather than being skipped.
    for (const Json& bad : {Json::array(), Json("not json"), Json("{}"),
                            Json(R"([{"id":"1","path":"/a","timestamp":"nope","projectName":"x"}])")}) {
        EXPECT_TRUE(CaptureRepository::decodeHistory(bad).empty()) << bad.dump();
    }
    // No stored value at all also reads as an empty history.
    EXPECT_TRUE(CaptureRepository::decodeHistory(std::nullopt).empty());
}

class CaptureRepositoryTest : public ::testing::Test {
protected:
    CaptureEntity capture(int n) {
        // Seconds wrap at 60, so past 59 only the ids tell captures apart.
        return {QString::number(n), QStringLiteral("/qa/%1.png").arg(n), QDateTime(QDate(2026, 1, 1), QTime(0, 0, n % 60)),
                "QA"};
    }
    test::ScopedUserFolders folders;
    StorageService storage;
    CaptureRepository repository{storage};
};

TEST_F(CaptureRepositoryTest, NewestFirstAtMostFifty) {
    // 51 saves against a limit of 50 drop the oldest, id 1, leaving ids 51 down to 2, newest
    // first.
    for (int n = 1; n <= 51; ++n) test::await(repository.saveCapture(capture(n)));
    const auto history = test::await(repository.getHistory());
    ASSERT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front().id, "51");
    EXPECT_EQ(history.back().id, "2");
    // After the newest is deleted, the next newest comes first.
    test::await(repository.deleteCapture("51"));
    EXPECT_EQ(test::await(repository.getHistory()).front().id, "50");
}

TEST_F(CaptureRepositoryTest, ARecordAndADeletionFromTwoProcessesAreBothKept) {
    test::await(repository.saveCapture(capture(1)));
    test::await(repository.saveCapture(capture(2)));
    // This storage reads the file now, holding ids 2 and 1, and never sees the save of 3 made next
    // through the first one.
    StorageService historyWindow;  // another process, whose cache has not caught up
    historyWindow.init();
    CaptureRepository other(historyWindow);
    test::await(repository.saveCapture(capture(3)));
    test::await(other.deleteCapture("1"));
    // A fresh storage reads what is on disk, not either repository's cache.
    StorageService reader;
    reader.init();
    QStringList ids;
    for (const auto& c : CaptureRepository::decodeHistory(reader.getValue("capture_history"))) ids << c.id;
    // The deletion made from the stale copy did not write back its old list: the file ends with 3
    // and 2, so the new record and the removal both survive.
    EXPECT_EQ(ids, (QStringList{"3", "2"}));
}

TEST_F(CaptureRepositoryTest, AnUnreadableHistoryStartsOverWithTheNextCapture) {
    // A stored string that isn't valid JSON reads as empty, and the next save replaces it with a
    // one-record history instead of failing.
    storage.setValue("capture_history", StorageService::Json("[broken"));
    EXPECT_TRUE(test::await(repository.getHistory()).empty());
    test::await(repository.saveCapture(capture(7)));
    EXPECT_EQ(test::await(repository.getHistory()).size(), 1u);
}

// A screen that always shows the same small picture.
class FixedScreen : public NativeScreenCaptureService {
public:
    FixedScreen() : NativeScreenCaptureService(nullptr) {}
    bool fail = false;
    // Counts every call, failed or not, so a test can tell whether a second capture reached the
    // screen.
    int grabs = 0;
    QCoro::Task<QByteArray> capturePngBytes(std::optional<QRectF>) override {
        ++grabs;
        if (fail) throw Failure("BitBlt fallo al capturar pantalla");
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        co_return test::encodeImage(image);
    }
};

class CaptureServiceTest : public ::testing::Test {
protected:
    ProjectEntity project(const QString& folder) {
        ProjectEntity p;
        p.name = "QA";
        p.folderPath = folder;
        return p;
    }
    std::optional<QString> capture(const QString& folder, std::optional<QString> name = std::nullopt) {
        // Returns the saved path, or nothing when the service gave up.
        return test::await(service.captureAndSave(std::nullopt, std::move(name), project(folder)));
    }
    test::ScopedUserFolders folders;
    FileSystemService files;
    FixedScreen screen;
    CaptureService service{files, screen};
};

TEST_F(CaptureServiceTest, NamesAreSanitisedAndNeverOverwritten) {
    const QString dir = folders.root() + "/qa";
    // Spaces at the ends are trimmed and the colon becomes an underscore; the same cleaned name a
    // second time gets " _(1)" instead of overwriting the first file.
    EXPECT_EQ(capture(dir, QStringLiteral(" login: paso 1 ")), dir + "/login_ paso 1.png");
    EXPECT_EQ(capture(dir, QStringLiteral("login: paso 1")), dir + "/login_ paso 1 _(1).png");
    const auto first = capture(dir);
    const auto second = capture(dir);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Two unnamed captures get distinct generated names, each 15 characters long.
    EXPECT_EQ(QFileInfo(*first).completeBaseName().size(), 15);
}

TEST_F(CaptureServiceTest, ADeletedProjectFolderIsRecreated) {
    const QString dir = folders.root() + "/gone/deeper";
    // Both missing levels of the path are created before the file is written.
    EXPECT_TRUE(capture(dir).has_value());
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST_F(CaptureServiceTest, FailuresGiveNothing) {
    // A blank folder and a failing grab both return no path instead of throwing.
    EXPECT_FALSE(capture("   "));
    screen.fail = true;
    EXPECT_FALSE(capture(folders.root() + "/qa"));
}

// A floating window that records what the capture flow asks of it.
class FakeWindow : public CaptureWindow {
public:
    bool visible = true;
    bool broken = false;
    QStringList calls;
    bool isVisible() override {
        // Lets a test make the visibility check itself throw, to see how the bloc treats a window
        // it cannot query.
        if (broken) throw std::runtime_error("no window");
        return visible;
    }
    void hide() override {
        calls << "hide";
        visible = false;
    }
    void show() override {
        calls << "show";
        visible = true;
    }
};

class FailingClipboard : public ClipboardService {
public:
    bool fail = false;
    QCoro::Task<> copyImageFileToClipboard(QString) override {
        if (fail) throw Failure("No se pudo abrir el portapapeles de Windows");
        co_return;
    }
};

class CaptureBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        bloc.setWindow(&window);
        // Every emitted state is recorded, so a test can check the whole sequence and not only the
        // last state.
        QObject::connect(&bloc, &BlocBase::stateChanged, [this] { states.push_back(bloc.state()); });
        p.name = "QA";
        p.folderPath = folders.root() + "/qa";
    }
    bool settled() {
        // Needs at least one emitted state as well, so the idle state from before the request does
        // not count as settled.
        return test::waitUntil([&] {
            return !states.empty() && !std::holds_alternative<CaptureInProgress>(bloc.state());
        });
    }
    test::ScopedUserFolders folders;
    StorageService storage;
    CaptureRepository repository{storage};
    FileSystemService files;
    FixedScreen screen;
    CaptureService service{files, screen};
    FailingClipboard clipboard;
    CaptureBloc bloc{repository, service, clipboard};
    FakeWindow window;
    ProjectEntity p;
    std::vector<CaptureState> states;
};

TEST_F(CaptureBlocTest, ACaptureHidesWritesRecordsAndShowsAgain) {
    bloc.add(CaptureRequested{p, std::nullopt, std::nullopt, true, false});
    ASSERT_TRUE(settled());
    EXPECT_TRUE(std::holds_alternative<CaptureInProgress>(states.front()));
    const auto& success = std::get<CaptureSuccessViewer>(bloc.state());
    EXPECT_EQ(success.capture.projectName, "QA");
    EXPECT_EQ(success.capture.id.size(), 36);
    // The id is a 36-character random (version 4) UUID.
    EXPECT_EQ(QUuid(success.capture.id).version(), QUuid::Random);
    EXPECT_TRUE(QFileInfo(success.capture.path).size() > 0);
    EXPECT_EQ(test::await(repository.getHistory()).front(), success.capture);
    // The panel was hidden for the grab and shown again afterwards, once each.
    EXPECT_EQ(window.calls, (QStringList{"hide", "show"}));
    bloc.add(CaptureResetRequested{});
    // Checked right after add, with no wait, so the reset takes effect at once.
    EXPECT_TRUE(std::holds_alternative<CaptureIdle>(bloc.state()));
}

TEST_F(CaptureBlocTest, ASecondRequestDuringACaptureIsDropped) {
    bloc.add(CaptureRequested{p, std::nullopt, std::nullopt, true, false});
    bloc.add(CaptureRequested{p, std::nullopt, std::nullopt, true, false});
    ASSERT_TRUE(settled());
    // The extra 200 ms leave time for a queued second capture to run before anything is counted.
    test::pump(200);
    // One grab, one file and only two states show the second request was ignored, not queued.
    EXPECT_EQ(screen.grabs, 1);
    EXPECT_EQ(QDir(p.folderPath).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(states.size(), 2u);  // in progress, success
}

TEST_F(CaptureBlocTest, AClipSessionCaptureLeavesTheWindowHidden) {
    window.visible = false;
    // The window is already hidden and the request carries a region, a name and the final two
    // flags flipped; the bloc neither hides nor shows it, and uses the given name for the file.
    bloc.add(CaptureRequested{p, QRectF(0, 0, 2, 2), QStringLiteral("clip_01"), false, true});
    ASSERT_TRUE(settled());
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_TRUE(std::get<CaptureSuccessViewer>(bloc.state()).capture.path.endsWith("/clip_01.png"));
}

TEST_F(CaptureBlocTest, AClipboardFailureKeepsTheFileAndTheRecord) {
    clipboard.fail = true;
    bloc.add(CaptureRequested{p, std::nullopt, std::nullopt, true, false});
    ASSERT_TRUE(settled());
    // The clipboard error reaches the state behind the common prefix.
    EXPECT_EQ(std::get<CaptureError>(bloc.state()).message,
              "Error al realizar la captura: No se pudo abrir el portapapeles de Windows");
    const auto history = test::await(repository.getHistory());
    ASSERT_EQ(history.size(), 1u);
    // The file and its record remain after the failure, and the window still comes back.
    EXPECT_TRUE(QFileInfo::exists(history.front().path));
    EXPECT_EQ(window.calls, (QStringList{"hide", "show"}));
}

TEST_F(CaptureBlocTest, NoFileEndsIdleAndABrokenWindowCountsAsHidden) {
    // The visibility check throws and the grab fails in the same capture.
    window.broken = true;
    screen.fail = true;
    bloc.add(CaptureRequested{p, std::nullopt, std::nullopt, true, false});
    ASSERT_TRUE(settled());
    // A grab that yields no file ends idle, not in error; the window that could not be queried is
    // treated as hidden, so it is neither hidden nor shown.
    EXPECT_TRUE(std::holds_alternative<CaptureIdle>(bloc.state()));
    EXPECT_TRUE(window.calls.isEmpty());
    screen.fail = false;
    bloc.add(CaptureRequested{p, std::nullopt, std::nullopt, true, false});  // the flag was cleared
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<CaptureSuccessViewer>(bloc.state()); }));
}

}  // namespace
}  // namespace zentrova
