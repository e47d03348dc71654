/*
 * Gathers whatever the socket holds into a buffer, cuts lines from its front, and between tries
 * waits for readyRead or disconnected until the per-line deadline runs out. Two things carry over
 * between calls. Bytes past a returned line stay in the buffer for the next call. _skipLineFeed
 * lets a "\r\n" split across two reads count as a single line end.
 */
#include "core/window/SocketLineReader.h"

#include "core/utils/Await.h"

#include <QDeadlineTimer>

namespace zentrova {

bool SocketLineReader::takeLine(QByteArray& line) {
    // A '\r' ended the previous line at the very end of the buffer, so a '\n' arriving first now
    // belongs to that end and is dropped.
    if (_skipLineFeed && !_buffer.isEmpty()) {
        if (_buffer.front() == '\n') _buffer.remove(0, 1);
        _skipLineFeed = false;
    }
    for (qsizetype i = 0; i < _buffer.size(); ++i) {
        char c = _buffer[i];
        if (c == '\n' || c == '\r') {
            line = _buffer.left(i);
            _buffer.remove(0, i + 1);
            // For example, "a\r\nb" gives the line "a" and leaves "\nb"; the '\n' is then removed,
            // leaving "b".
            _skipLineFeed = c == '\r';
            if (_skipLineFeed && !_buffer.isEmpty()) {
                if (_buffer.front() == '\n') _buffer.remove(0, 1);
                _skipLineFeed = false;
            }
            return true;
        }
    }
    return false;
}

QCoro::Task<SocketLineReader::Status> SocketLineReader::next(QByteArray& line) {
    // The limit covers the whole line, not the gaps between its bytes: a peer sending a
    // byte now and then would otherwise hold the reader for as long as it likes.
    const QDeadlineTimer deadline(_lineMs);
    for (;;) {
        if (_socket) _buffer.append(_socket->readAll());
        if (takeLine(line)) {
            // A whole overlong line can arrive in a single read, so the length is checked even
            // when a line end was found.
            if (line.size() > _maxLineBytes) co_return Status::TooLong;
            co_return Status::Line;
        }
        // No line end has arrived yet and the buffer already exceeds the limit, so the rest is not
        // waited for.
        if (_buffer.size() > _maxLineBytes) co_return Status::TooLong;
        if (!_socket || _socket->state() != QAbstractSocket::ConnectedState) {
            if (_socket) _buffer.append(_socket->readAll());
            if (takeLine(line)) co_return Status::Line;
            // A last line with no line end is still returned; only an empty buffer gives
            // EndOfStream.
            if (!_buffer.isEmpty()) {
                line = _buffer;
                _buffer.clear();
                co_return Status::Line;
            }
            co_return Status::EndOfStream;
        }
        const qint64 remainingMs = deadline.remainingTime();
        if (remainingMs == 0) co_return Status::TimedOut;
        const int woke = co_await async::waitForAny(_socket.data(), static_cast<int>(remainingMs),
                                                    &QTcpSocket::readyRead, &QTcpSocket::disconnected);
        if (woke == async::kTimedOut) co_return Status::TimedOut;
    }
}

}  // namespace zentrova
