#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace zentrova::test {

// A child process whose standard output is collected line by line, each line stamped
// with the moment this process read it.
class ChildProcess {
public:
    struct Line {
        QString text;
        qint64 receivedAtMs;  // since the epoch
    };

    ChildProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env);
    ~ChildProcess();

    bool waitForLine(const std::function<bool(const QString&)>& match, int timeoutMs = 5000);
    bool waitForLineStartingWith(const QString& prefix, int timeoutMs = 5000);
    int countLinesStartingWith(const QString& prefix) const;
    const std::vector<Line>& lines() const { return _lines; }
    QString standardError() const { return QString::fromUtf8(_stderr); }

    void write(const QByteArray& bytes);
    // True when the process ended within the time; exitCode() tells how.
    bool waitForExit(int timeoutMs = 5000);
    int exitCode() const { return _process->exitCode(); }
    bool running() const { return _process->state() != QProcess::NotRunning; }
    qint64 pid() const { return _process->processId(); }
    void kill();

private:
    void collect();

    std::unique_ptr<QProcess> _process;
    QByteArray _pending;
    QByteArray _stderr;
    std::vector<Line> _lines;
};

}  // namespace zentrova::test
