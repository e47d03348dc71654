#pragma once

#include "core/utils/Await.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace zentrova::async {

// The threads that run background work: a pool of its own, not Qt's global one, which
// renders the canvas and parallelises the painter's own fills. An export or a decode that
// takes seconds thus never holds up a frame of the canvas.
QThreadPool* backgroundPool();
// The background pool if anything has made it, else null: for the application's end, which
// must not make one only to wait for it.
QThreadPool* existingBackgroundPool();

// Runs `work` on the background pool and resumes the awaiting coroutine on its own thread
// with the result. An exception thrown by `work` is thrown again there, as it was.
// Give it a named callable (`auto work = [..] {..}; co_await inBackground(std::move(work));`):
// g++ 12 destroys a lambda written inside a co_await expression twice.
template <typename Work, typename Result = std::invoke_result_t<Work>>
QCoro::Task<Result> inBackground(Work work) {
    struct Outcome {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
    };
    QFutureWatcher<Outcome> watcher;
    watcher.setFuture(QtConcurrent::run(backgroundPool(), [work = std::move(work)]() mutable -> Outcome {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                return {true, nullptr};
            } else {
                return {work(), nullptr};
            }
        } catch (...) {
            return {{}, std::current_exception()};
        }
    }));
    if (!watcher.isFinished()) co_await waitForAny(&watcher, -1, &QFutureWatcher<Outcome>::finished);
    Outcome outcome = watcher.result();
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<Result>) co_return std::move(*outcome.value);
}

}  // namespace zentrova::async
