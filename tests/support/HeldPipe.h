#pragma once

#include <QByteArray>

namespace zentrova::test {

// A named pipe standing in for a file, so that a read of it blocks until the test lets it
// go on: holds a save or a load at a known point.
class HeldPipe {
public:
    // Makes the pipe at `path` (the file there must be gone).
    explicit HeldPipe(const QByteArray& path);
    ~HeldPipe();  // releases with nothing, so that no reader is left blocked
    HeldPipe(const HeldPipe&) = delete;
    HeldPipe& operator=(const HeldPipe&) = delete;

    bool made() const { return _made; }
    // Waits until something reads the pipe (a writer can only open it then).
    bool waitForReader(int timeoutMs = 10000);
    // Hands the reader `bytes` and the end of the file.
    void release(const QByteArray& bytes);

private:
    QByteArray _path;
    bool _made = false;
    int _feed = -1;
};

}  // namespace zentrova::test
