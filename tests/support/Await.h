#pragma once

#include "core/utils/BlockingWait.h"

namespace zentrova::test {

// Runs the event loop until the task ends and gives its result, rethrowing its failure: the
// tool's own blocking wait, under the name the tests read best.
template <typename T>
T await(QCoro::Task<T> task) {
    return async::blockingWait(std::move(task));
}

}  // namespace zentrova::test
