// The editor killed (SIGKILL) at random moments while "Guardar final" writes and while an edit
// is autosaved, on a 4K capture that opens with 50 marks, again and again: afterwards the
// image always decodes and is either the picture it held before or the newly saved one, the
// sidecar and the draft always parse, and reopening never loses a mark that was saved
// before the kill, nor shows a base image with marks burnt in.
#include "CrashLoopFigures.h"
#include "ViewerWindowFixture.h"
#include "core/services/PngIntegrity.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <set>

namespace zentrova {
namespace viewerwindow {
namespace {

constexpr QSize kCapture(3840, 2160);
constexpr int kBandTop = 1800;  // the capture's rows from here down are noise and never marked
constexpr int kMarks = 50;

// A grey 4K capture whose bottom rows are noise: its PNG is large, and pixels there say
// whether a picture is whole.
QImage captureImage() {
    QImage image(kCapture, QImage::Format_RGB32);
    image.fill(kGrey);
    std::uint32_t seed = 12345;
    for (int y = kBandTop; y < kCapture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kCapture.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = 0xFF000000u | (seed >> 8);
        }
    }
    return image;
}

QImage decodeWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (!pngIsWhole(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()))) {
        return {};
    }
    return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32);
}

std::set<QString> markIds(const FramePtr& frame) {
    std::set<QString> ids;
    if (!frame) return ids;
    for (const auto& e : frame->elements()) {
        if (const auto* a = std::get_if<AnnotationElement>(&e)) ids.insert(a->id);
    }
    return ids;
}

class ViewerWindowCrashLoopTest : public ViewerWindowTest {
protected:
    enum class Moment { save, autosave };

    void SetUp() override {
        ViewerWindowTest::SetUp();
        if (IsSkipped()) return;
        original = captureImage();
        shot = folder() + "/shot.png";
        startOver();
    }

    // The capture as first opened: the picture untouched, and a sidecar of an earlier
    // session holding the 50 marks in the capture's left half over it; no draft, no copies.
    void startOver() {
        QDir(QFileInfo(shot).absolutePath() + "/.zentrova").removeRecursively();
        QFile::remove(shot);
        ASSERT_TRUE(original.save(shot));
        FileSystemService files;
        ViewerDocumentPersistenceService persistence{files};
        const FramePtr base = test::await(persistence.buildDefaultFrame(shot, {}));
        const QRectF image = std::get<ImageFrameComponent>(base->elements().front()).frameRect();
        std::vector<CanvasElement> elements = base->elements();
        for (int i = 0; i < kMarks; ++i) {
            AnnotationElement mark;
            mark.id = QStringLiteral("mark-%1").arg(i);
            mark.type = AnnotationType::rectangle;
            mark.position = image.topLeft() + QPointF(20 + (i % 5) * 120, 15 + (i / 5) * 55);
            mark.endPosition = mark.position + QPointF(50, 30);
            mark.zIndex = i + 1;
            elements.push_back(mark);
        }
        test::await(persistence.saveEditableFrame(base->copyWith(std::nullopt, elements), shot, 1.0));
        ASSERT_EQ(markIds(savedDocument(shot)).size(), size_t(kMarks));
    }

    QString sidecar() const { return ViewerDocumentPersistenceService::sidecarPathForImage(shot); }
    QString draft() const { return ViewerDocumentPersistenceService::recoveryDraftPathForImage(shot); }

    // Opens the capture and draws one more rectangle in its right half, returning as the
    // button is let go.
    QRect openAndDraw(std::mt19937& random) {
        launch(shot);
        if (HasFatalFailure()) return {};
        const QRect image = waitForImageShown(kGrey);
        chooseFromMenu("menuFormas", 2);  // Rectangulo
        std::uniform_real_distribution<double> fx(0.55, 0.85), fy(0.05, 0.65);
        const QPoint from = within(image, fx(random), fy(random));
        const QPoint to = from + QPoint(40, 25);
        move(from);
        test::pump(60);
        xdotool({"mousedown", "1"});
        for (int i = 1; i <= 4; ++i) move(from + (to - from) * i / 4);
        xdotool({"mouseup", "1"});
        return image;
    }

    // Clicks "Guardar final" and returns at once, the save under way.
    void pressSave() {
        move(button("actionSave"));
        test::pump(60);
        xdotool({"click", "1"});
    }

    // How long a whole "Guardar final" takes here, from the click until the draft is gone and
    // the image replaced, and when in that time the image is replaced.
    struct SaveTimes {
        int span = 0;
        int imageWritten = 0;
    };
    SaveTimes measureSave(std::mt19937& random) {
        openAndDraw(random);
        if (HasFatalFailure()) return {};
        EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(draft()); }, 5000));
        const QDateTime sidecarBefore = QFileInfo(sidecar()).lastModified();
        const QDateTime imageBefore = QFileInfo(shot).lastModified();
        SaveTimes times;
        QElapsedTimer clock;
        pressSave();
        clock.start();
        while (clock.elapsed() < 20000) {
            QThread::msleep(2);
            if (!times.imageWritten && QFileInfo(shot).lastModified() != imageBefore) times.imageWritten = int(clock.elapsed());
            // The sidecar is written first, the draft removed, and the picture replaced last.
            if (times.imageWritten && !QFile::exists(draft()) && QFileInfo(sidecar()).lastModified() != sidecarBefore)
                break;
        }
        times.span = int(clock.elapsed());
        EXPECT_LT(times.span, 20000);
        closeViewer();
        return times;
    }

    // The files as they are after a kill, against what they held before it.
    void check(test::CrashLoopFigures& figures, const std::set<QString>& marksBefore, QImage& picture) {
        // The image: whole, and the old picture or a new one that differs only where marks go.
        ++figures.files;
        const QImage now = decodeWhole(shot);
        if (now.isNull() || now.size() != kCapture) {
            ++figures.corrupted;
            ADD_FAILURE() << "the image does not decode as a whole picture";
        } else if (now != picture) {
            const QRect band(8, kBandTop + 8, kCapture.width() - 16, kCapture.height() - kBandTop - 16);
            if (now.copy(band) != original.copy(band)) {
                ++figures.corrupted;
                ADD_FAILURE() << "the image is neither the old picture nor a saved one";
            }
            picture = now;
        }
        // The documents: each one there parses and holds a frame.
        FileSystemService files;
        ViewerDocumentPersistenceService persistence{files};
        std::set<QString> marksOnDisk = marksBefore;
        for (const QString& document : {sidecar(), draft()}) {
            if (!QFile::exists(document)) continue;
            ++figures.files;
            QFile file(document);
            std::optional<FramePtr> frame;
            try {
                if (file.open(QIODevice::ReadOnly)) {
                    frame = persistence.parseFrameFromJson(
                        ViewerDocumentPersistenceService::ReadJson::parse(file.readAll().toStdString()), {}, shot);
                }
            } catch (const std::exception&) {
            }
            if (!frame) {
                ++figures.corrupted;
                ADD_FAILURE() << "unreadable document " << document.toStdString();
                continue;
            }
            marksOnDisk.merge(markIds(*frame));
        }
        // Reopening: every mark saved in any of them, over the capture as it was.
        const FramePtr reopened = savedDocument(shot);
        const std::set<QString> marksAfter = markIds(reopened);
        for (const QString& id : marksOnDisk) {
            if (!marksAfter.contains(id)) {
                ++figures.lost;
                ADD_FAILURE() << "mark " << id.toStdString() << " lost";
            }
        }
        const ImageFrameComponent* base = nullptr;
        for (const auto& e : reopened->elements()) {
            if (const auto* i = std::get_if<ImageFrameComponent>(&e); i && !i->parentId()) base = i;
        }
        ++figures.files;
        if (!base || decodeWhole(base->path) != original) {
            ++figures.corrupted;
            ADD_FAILURE() << "the reopened document's capture is not the untouched one: "
                          << (base ? base->path.toStdString() : "none");
        }
        // Temporary files: none beside the image nor among the documents, but for the hidden
        // name a whole file has in the instant before it replaces another, which the next
        // editor to save there removes (checked at the end of the loop).
        for (const QString& path : temporaryFiles()) {
            if (killedWritersFile(QFileInfo(path).fileName())) {
                hiddenLeftovers.insert(path);
                continue;
            }
            ++figures.leftovers;
            ADD_FAILURE() << "temporary file left: " << path.toStdString();
            QFile::remove(path);
        }
    }

    QStringList temporaryFiles() const {
        QStringList found;
        QDirIterator it(QFileInfo(shot).absolutePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName().contains("tmp-")) found << path;
        }
        return found;
    }

    // ".NAME.zentrova-tmp-PID.PLACE-FD-ATTEMPT" of an editor this loop killed, a whole file in
    // the instant before its rename, or ".NAME.zentrova-tmp-PID.PLACE-XXXXXX", the file being
    // written where the folder's file system has no unnamed files.
    bool killedWritersFile(const QString& name) const {
        static const QRegularExpression form(
            QStringLiteral("^\\..+\\.zentrova-tmp-([0-9]+)\\.[0-9a-f]{16}-(?:[0-9]+-[0-9]+|[A-Za-z0-9]{6})$"));
        const QRegularExpressionMatch match = form.match(name);
        return match.hasMatch() && killed.contains(match.captured(1).toLongLong());
    }

    void runLoop(Moment moment, const char* name) {
        std::mt19937 random = test::crashRandom(name);
        // The longest the moment lasts: a whole save, or the autosave's delay and its write.
        // Half the kills of a save fall near the moment the image is replaced, where the files
        // change one after the other.
        const SaveTimes times = moment == Moment::save ? measureSave(random) : SaveTimes{280 + 400, 0};
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_GT(times.span, 0);
        std::printf("crash-loop %s window=%dms image-written=%dms\n", name, times.span, times.imageWritten);
        test::CrashLoopFigures figures{name};
        QImage picture = decodeWhole(shot);
        std::uniform_int_distribution<int> anyTime(0, times.span + times.span / 4);
        std::uniform_int_distribution<int> nearWrite(std::max(0, times.imageWritten - 40), times.imageWritten + 40);
        const auto delay = [&](std::mt19937& r) { return times.imageWritten && r() % 2 ? nearWrite(r) : anyTime(r); };
        for (int cycle = 0; cycle < test::crashCycles(); ++cycle) {
            // Every other save is the capture's first, which is the one that copies it aside.
            if (moment == Moment::save && cycle % 2 == 0) {
                startOver();
                if (HasFatalFailure()) break;
                picture = original;
            }
            const std::set<QString> marksBefore = markIds(savedDocument(shot));
            openAndDraw(random);
            if (HasFatalFailure()) break;  // the figures so far are still printed
            if (moment == Moment::save) {
                test::pump(150);
                pressSave();
            }
            QThread::msleep(static_cast<unsigned long>(delay(random)));
            killed.insert(viewer->pid());
            viewer->kill();
            ++figures.cycles;
            check(figures, marksBefore, picture);
        }
        // One whole save by a new editor removes what the killed ones left (those a new start
        // of the loop did not remove with its folder).
        const QStringList stillThere = temporaryFiles();
        if (!stillThere.isEmpty() && !HasFatalFailure()) {
            measureSave(random);
            for (const QString& path : HasFatalFailure() ? QStringList() : temporaryFiles()) {
                ++figures.leftovers;
                ADD_FAILURE() << "temporary file still there after the next save: " << path.toStdString();
            }
        }
        std::printf("crash-loop %s hidden-until-next-save=%zu there-at-the-end=%lld\n", name, hiddenLeftovers.size(),
                    static_cast<long long>(stillThere.size()));
        figures.print();
        EXPECT_EQ(figures.corrupted + figures.lost + figures.leftovers, 0);
    }

    QImage original;
    QString shot;
    std::set<qint64> killed;
    std::set<QString> hiddenLeftovers;
};

TEST_F(ViewerWindowCrashLoopTest, KilledDuringGuardarFinalItLosesAndCorruptsNothing) {
    runLoop(Moment::save, "viewer-save");
}

TEST_F(ViewerWindowCrashLoopTest, KilledDuringAnAutosaveItLosesAndCorruptsNothing) {
    runLoop(Moment::autosave, "viewer-autosave");
}

}  // namespace
}  // namespace viewerwindow
}  // namespace zentrova
