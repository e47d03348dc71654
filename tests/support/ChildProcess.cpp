/*
 * Starts a program and gathers its standard output into whole lines as Qt delivers it, keeping
 * standard error as raw bytes. Lines only grow while the event loop runs, so the wait methods poll
 * through waitUntil, which pumps it, and lines() and the counter see just what has been collected
 * by then.
 */
#include "support/ChildProcess.h"

#include "support/TestEnvironment.h"

#include <QDateTime>

namespace zentrova::test {

ChildProcess::ChildProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env)
    : _process(std::make_unique<QProcess>()) {
    _process->setProcessEnvironment(env);
    QObject::connect(_process.get(), &QProcess::readyReadStandardOutput, [this] { collect(); });
    QObject::connect(_process.get(), &QProcess::readyReadStandardError,
                     [this] { _stderr += _process->readAllStandardError(); });
    _process->start(program, args);
    _process->waitForStarted(5000);
}

ChildProcess::~ChildProcess() {
    if (running()) kill();
}

void ChildProcess::collect() {
    _pending += _process->readAllStandardOutput();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Splits only on newline: a trailing partial line stays in _pending until its newline arrives,
    // and every line from one read shares one timestamp.
    for (qsizetype end = _pending.indexOf('\n'); end >= 0; end = _pending.indexOf('\n')) {
        _lines.push_back({QString::fromUtf8(_pending.left(end)), now});
        _pending.remove(0, end + 1);
    }
}

bool ChildProcess::waitForLine(const std::function<bool(const QString&)>& match, int timeoutMs) {
    // Starts at the first collected line, so a match that arrived before the call counts; checked
    // keeps each poll from retesting lines already seen.
    size_t checked = 0;
    return waitUntil(
        [&] {
            for (; checked < _lines.size(); ++checked) {
                if (match(_lines[checked].text)) return true;
            }
            return false;
        },
        timeoutMs);
}

bool ChildProcess::waitForLineStartingWith(const QString& prefix, int timeoutMs) {
    return waitForLine([&](const QString& line) { return line.startsWith(prefix); }, timeoutMs);
}

int ChildProcess::countLinesStartingWith(const QString& prefix) const {
    int count = 0;
    for (const auto& line : _lines) count += line.text.startsWith(prefix) ? 1 : 0;
    return count;
}

void ChildProcess::write(const QByteArray& bytes) { _process->write(bytes); }

bool ChildProcess::waitForExit(int timeoutMs) {
    return waitUntil([&] { return _process->state() == QProcess::NotRunning; }, timeoutMs);
}

void ChildProcess::kill() {
    _process->kill();
    _process->waitForFinished(5000);
}

}  // namespace zentrova::test
