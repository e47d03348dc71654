#include "core/services/FfmpegRecordingSession.h"

#include "core/utils/Await.h"
#include "core/utils/Failure.h"
#include "platform/ProcessLifetime.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <memory>

namespace zentrova {

namespace {

QStringList toQt(const std::vector<std::string>& arguments) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(arguments.size()));
    for (const auto& a : arguments) list.append(QString::fromStdString(a));
    return list;
}

// ffmpeg prints the output's description once the encoder has taken the first frame and the
// file's header is written. Earlier signs ("Input #0") come before the encoder has opened,
// which can still fail (an unusable size, a busy encoder).
const QString kFirstFrameSign = QStringLiteral("Output #0, ");

const char* const kRecorderGone = "ffmpeg ya no está grabando: la grabación no se puede pausar.";

// A join copies the streams, so it takes about as long as reading and writing the parts once:
// a generous floor, and more time for every 10 MB.
int joinTimeLimitMs(qint64 bytes) {
    const qint64 ms = 30000 + bytes / (10 * 1024 * 1024) * 1000;
    return static_cast<int>(std::min<qint64>(ms, 30 * 60 * 1000));
}

}  // namespace

FfmpegRecordingSession::FfmpegRecordingSession(QString ffmpeg, platform::RecordingArea area, QString outputPath)
    : _ffmpeg(std::move(ffmpeg)), _area(area), _outputPath(std::move(outputPath)) {}

FfmpegRecordingSession::~FfmpegRecordingSession() {
    // Dropped while recording: the process is quitting (the system closed, the window went).
    // The recording is finished here, blocking, rather than left as parts.
    if (_recorder && _recorder->state() != QProcess::NotRunning) {
        _recorder->disconnect(this);
        // "q" as a stop sends it: ffmpeg closes the part's last fragment (on Windows a console
        // program has no gentler signal to take).
        _recorder->write("q\n");
        _recorder->closeWriteChannel();
        if (!_recorder->waitForFinished(kQuitWaitMs)) {
            _recorder->kill();
            _recorder->waitForFinished(1000);
        }
    }
    if (!_stopped) _joinPartsNow();
}

void FfmpegRecordingSession::_joinPartsNow() {
    _stopped = true;
    const JoinPlan plan = _planJoin();
    if (plan.arguments.isEmpty()) return;
    QProcess join;
    join.setProgram(_ffmpeg);
    join.setArguments(plan.arguments);
    join.setWorkingDirectory(plan.folder);
    platform::prepareChildForParentLifetime(join);
    join.start();
    bool succeeded = false;
    if (join.waitForStarted(5000)) {
        platform::adoptChildForParentLifetime(join.processId());
        join.closeWriteChannel();
        if (join.waitForFinished(joinTimeLimitMs(plan.bytes))) {
            succeeded = join.exitStatus() == QProcess::NormalExit && join.exitCode() == 0;
        } else {
            join.kill();
            join.waitForFinished(1000);
        }
    }
    _finishJoin(plan, succeeded);
}

QString FfmpegRecordingSession::stemOf(const QString& outputPath) {
    return outputPath.endsWith(QStringLiteral(".mp4")) ? outputPath.chopped(4) : outputPath;
}

QProcess* FfmpegRecordingSession::_spawn(const QStringList& arguments, const QString& workingDirectory) {
    auto* process = new QProcess(this);
    process->setProgram(_ffmpeg);
    process->setArguments(arguments);
    if (!workingDirectory.isEmpty()) process->setWorkingDirectory(workingDirectory);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    platform::prepareChildForParentLifetime(*process);
    auto out = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    auto err = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    // The sign may be split between two reads: the tail of what came before is kept.
    auto unseen = std::make_shared<QString>();
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process, out] { _append(*out, process->readAllStandardOutput()); });
    connect(process, &QProcess::readyReadStandardError, this, [this, process, err, unseen] {
        const qsizetype before = _log.size();
        _append(*err, process->readAllStandardError());
        if (_recording || process != _recorder) return;
        *unseen += _log.mid(before);
        if (unseen->contains(kFirstFrameSign)) {
            _recording = true;
            unseen->clear();
        } else {
            *unseen = unseen->right(kFirstFrameSign.size());
        }
    });
    process->start();
    // Tiny: it returns once the child has executed ffmpeg or failed to.
    if (!process->waitForStarted(5000)) {
        const QString reason = process->errorString();
        process->kill();
        process->deleteLater();
        throw Failure(reason);
    }
    if (!platform::adoptChildForParentLifetime(process->processId())) {
        _log += QStringLiteral("[ffmpeg no quedó ligado a este proceso: sobreviviría a un cierre forzoso]\n");
    }
    return process;
}

void FfmpegRecordingSession::_append(QStringDecoder& decoder, const QByteArray& bytes) {
    _log += QString(decoder.decode(bytes));
    // Trimmed in steps rather than on every read, so that appending stays cheap.
    if (_log.size() > kLogLimit + kLogLimit / 4) _log.remove(0, _log.size() - kLogLimit);
}

QString FfmpegRecordingSession::_recentLogLines(int count) const {
    QStringList lines = _log.split(QLatin1Char('\n'));
    // The line feed that ends the last line starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join(QLatin1Char('\n'));
}

QCoro::Task<> FfmpegRecordingSession::begin() {
    auto keep = shared_from_this();
    co_await _startPart();
}

QCoro::Task<> FfmpegRecordingSession::_startPart() {
    auto keep = shared_from_this();
    const QString part = stemOf(_outputPath) + QStringLiteral(".part%1.mp4").arg(_nextPart++);
    _recording = false;
    QPointer<QProcess> process = _spawn(toQt(platform::fragmentedRecorderArguments(_area, part.toStdString())));
    _recorder = process;

    // The caller's clock (the HUD's) starts when this returns: waiting for the first frame
    // makes it agree with the file. A child that has not shown it within the limit is taken
    // as recording all the same.
    QElapsedTimer waited;
    waited.start();
    while (process && process->state() != QProcess::NotRunning && !_recording) {
        const int remaining = kStartWaitMs - static_cast<int>(waited.elapsed());
        if (remaining <= 0) break;
        const int outcome = co_await async::waitForAny(process.data(), remaining, &QProcess::finished,
                                                       &QProcess::readyReadStandardError,
                                                       &QProcess::readyReadStandardOutput);
        (void)outcome;
    }

    if (process && process->state() != QProcess::NotRunning) {
        _parts.append(part);
        connect(process.data(), &QProcess::finished, this, [this, process] {
            if (process == _recorder) {
                _recorder = nullptr;
                Q_EMIT recorderEnded();
            }
        });
        co_return;
    }

    _recorder = nullptr;
    int code = -1;
    if (process) {
        process->kill();
        if (process->exitStatus() == QProcess::NormalExit) code = process->exitCode();
        process->disconnect(this);
        process->deleteLater();
    }
    // What a failed start wrote holds no recording worth keeping.
    QFile::remove(part);
    throw Failure(QStringLiteral("ffmpeg falló al arrancar (Código ") + QString::number(code) +
                  QStringLiteral(").\nLogs recientes:\n") + _recentLogLines(6));
}

QCoro::Task<> FfmpegRecordingSession::_quitRunningPart() {
    auto keep = shared_from_this();
    QPointer<QProcess> process = _recorder;
    _recorder = nullptr;
    if (!process) co_return;
    if (process->state() != QProcess::NotRunning) {
        // "q" makes ffmpeg finish the part and exit; the write channel is closed once the
        // command has gone out. Failures of these steps only show in the wait below.
        process->write("q\n");
        process->closeWriteChannel();
        const int outcome = co_await async::waitForAny(process.data(), kQuitWaitMs, &QProcess::finished);
        (void)outcome;
    }
    if (process && process->state() != QProcess::NotRunning) {
        // The part is fragmented MP4: killed, it keeps everything up to its last fragment.
        process->kill();
        const int outcome = co_await async::waitForAny(process.data(), kQuitWaitMs, &QProcess::finished);
        (void)outcome;
    }
    if (process) process->deleteLater();
}

QCoro::Task<> FfmpegRecordingSession::togglePause() {
    auto keep = shared_from_this();
    if (_stopped) co_return;
    if (!_paused) {
        if (!_recorder || _recorder->state() != QProcess::Running) throw Failure(kRecorderGone);
        co_await _quitRunningPart();
        _paused = true;
        co_return;
    }
    co_await _startPart();
    _paused = false;
}

QCoro::Task<VideoRecordingStopResult> FfmpegRecordingSession::stop() {
    auto keep = shared_from_this();
    if (!_stopped) {
        _stopped = true;
        co_await _quitRunningPart();
        try {
            const VideoRecordingStopResult joined = co_await _joinParts();
            co_return joined;
        } catch (const Failure& failure) {
            _log += QStringLiteral("[no se pudieron unir las partes: ") + failure.message() + QStringLiteral("]\n");
        }
    }
    QFileInfo out(_outputPath);
    VideoRecordingStopResult result;
    result.fileExists = out.isFile();
    result.fileSizeBytes = result.fileExists ? out.size() : 0;
    co_return result;
}

FfmpegRecordingSession::JoinPlan FfmpegRecordingSession::_planJoin() const {
    JoinPlan plan;
    QStringList usable;
    for (const QString& part : _parts) {
        const QFileInfo info(part);
        if (info.isFile() && info.size() > 0) {
            usable.append(part);
            plan.bytes += info.size();
        }
    }
    if (usable.isEmpty()) return plan;

    plan.folder = QFileInfo(_outputPath).absolutePath();
    plan.joining = stemOf(_outputPath) + QStringLiteral(".joining.mp4");
    QStringList arguments{QStringLiteral("-y")};
    if (usable.size() == 1) {
        arguments << QStringLiteral("-i") << usable.first();
    } else {
        plan.listPath = stemOf(_outputPath) + QStringLiteral(".parts.txt");
        // Names relative to the list, which sits beside the parts: the folder's own path
        // never has to survive the list's quoting.
        QByteArray list;
        for (const QString& part : usable) {
            list += QByteArray::fromStdString(platform::concatListEntry(QFileInfo(part).fileName().toStdString()));
        }
        QFile file(plan.listPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(list) != list.size()) {
            file.close();
            QFile::remove(plan.listPath);
            return plan;
        }
        file.close();
        // The list is named by its bare name, the join running in its folder: ffmpeg reads the
        // list's path as a URL to find the parts beside it, and a folder named "Bug #12" or
        // "qa?" would lose everything after the "#" or "?".
        arguments << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0")
                  << QStringLiteral("-i") << QFileInfo(plan.listPath).fileName();
    }
    // Written under a name of its own and renamed when whole: a join cut short (the machine
    // shut down) never leaves a broken file under the recording's name.
    arguments << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-movflags")
              << QStringLiteral("+faststart") << plan.joining;
    plan.arguments = arguments;
    return plan;
}

VideoRecordingStopResult FfmpegRecordingSession::_finishJoin(const JoinPlan& plan, bool succeeded) {
    const QFileInfo joined(plan.joining);
    succeeded = succeeded && joined.isFile() && joined.size() > 0;
    if (!plan.listPath.isEmpty()) QFile::remove(plan.listPath);
    if (succeeded) {
        // The name was free when the recording began; whatever took it since gives way, as
        // ffmpeg's own "-y" would have.
        if (QFileInfo::exists(_outputPath)) QFile::remove(_outputPath);
        // A file just written may be held a moment by whoever looks at new files (an indexer,
        // a virus scanner): the rename is tried again for a while.
        bool renamed = QFile::rename(plan.joining, _outputPath);
        for (int attempt = 0; !renamed && attempt < 10; ++attempt) {
            QThread::msleep(50);
            renamed = QFile::rename(plan.joining, _outputPath);
        }
        if (!renamed) {
            // The whole recording is in the joined file: it stays, under its working name,
            // beside the parts, and the user is told that the recording was not saved.
            VideoRecordingStopResult kept;
            return kept;
        }
    }
    VideoRecordingStopResult result;
    if (!succeeded) {
        // A half-written file must not pass for the recording; the parts still hold it.
        QFile::remove(plan.joining);
        return result;
    }
    for (const QString& part : _parts) QFile::remove(part);
    const QFileInfo out(_outputPath);
    result.fileExists = out.isFile();
    result.fileSizeBytes = result.fileExists ? out.size() : 0;
    return result;
}

QCoro::Task<VideoRecordingStopResult> FfmpegRecordingSession::_joinParts() {
    auto keep = shared_from_this();
    const JoinPlan plan = _planJoin();
    if (plan.arguments.isEmpty()) co_return VideoRecordingStopResult{};

    QPointer<QProcess> join;
    try {
        join = _spawn(plan.arguments, plan.folder);
    } catch (const Failure&) {
        if (!plan.listPath.isEmpty()) QFile::remove(plan.listPath);
        throw;
    }
    join->closeWriteChannel();
    const int outcome = co_await async::waitForAny(join.data(), joinTimeLimitMs(plan.bytes), &QProcess::finished);
    (void)outcome;
    const bool succeeded = join && join->state() == QProcess::NotRunning &&
                           join->exitStatus() == QProcess::NormalExit && join->exitCode() == 0;
    if (join && join->state() != QProcess::NotRunning) {
        join->kill();
        const int killed = co_await async::waitForAny(join.data(), kQuitWaitMs, &QProcess::finished);
        (void)killed;
    }
    if (join) join->deleteLater();
    co_return _finishJoin(plan, succeeded);
}

}  // namespace zentrova
