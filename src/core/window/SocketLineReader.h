#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpSocket>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zentrova {

// Reads lines ended by a line feed, a carriage return, or both together, from a socket,
// waiting at most `lineMs` in all for each line and refusing lines longer than `maxLineBytes`.
class SocketLineReader {
public:
    enum class Status { Line, EndOfStream, TimedOut, TooLong };

    SocketLineReader(QTcpSocket* socket, int lineMs, qsizetype maxLineBytes)
        : _socket(socket), _lineMs(lineMs), _maxLineBytes(maxLineBytes) {}

    // The next line without its end, or why there is none.
    QCoro::Task<Status> next(QByteArray& line);

private:
    bool takeLine(QByteArray& line);

    QPointer<QTcpSocket> _socket;
    int _lineMs;
    qsizetype _maxLineBytes;
    QByteArray _buffer;
    bool _skipLineFeed = false;  // the previous line ended with a carriage return
};

}  // namespace zentrova
