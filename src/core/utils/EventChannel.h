#pragma once

#include <deque>
#include <functional>
#include <utility>

namespace zentrova {

// A single-listener channel that keeps its events until the listener subscribes, so an
// event sent during start-up reaches the screen that is built later.
template <typename T>
class EventChannel {
public:
    using Listener = std::function<void(const T&)>;

    void send(T value) {
        if (_closed) return;
        if (_listener) {
            _listener(value);
        } else {
            _buffer.push_back(std::move(value));
        }
    }

    void listen(Listener listener) {
        _listener = std::move(listener);
        while (_listener && !_buffer.empty()) {
            T value = std::move(_buffer.front());
            _buffer.pop_front();
            _listener(value);
        }
    }

    void cancel() { _listener = nullptr; }
    void close() {
        _closed = true;
        _listener = nullptr;
        _buffer.clear();
    }
    bool isClosed() const { return _closed; }

private:
    Listener _listener;
    std::deque<T> _buffer;
    bool _closed = false;
};

struct NoPayload {};

}  // namespace zentrova
