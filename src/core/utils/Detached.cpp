/*
 * Wraps a task in a coroutine that awaits it and writes any escaping std::exception as a
 * diagnostic line naming `what`, so the failure is not lost when the caller drops the returned
 * task.
 */
#include "core/utils/Detached.h"

#include "core/utils/Diagnostics.h"

#include <QString>

#include <exception>

namespace zentrova {
namespace {

QCoro::Task<> guarded(QCoro::Task<> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        writeDiagnostic(QStringLiteral("Zentrova: fallo no controlado en %1: %2")
                            .arg(QString::fromLatin1(what), QString::fromUtf8(e.what())));
    }
}

}  // namespace

void runDetached(QCoro::Task<> task, const char* what) { guarded(std::move(task), what); }

}  // namespace zentrova
