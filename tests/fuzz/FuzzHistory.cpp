// The history's JSON text (the list of records the store keeps as one string), as the
// history screen reads it, filters it and names its files; what is read survives being
// written back.
#include "FuzzSupport.h"

#include "features/capture/data/CaptureRepository.h"
#include "features/history/presentation/HistoryBloc.h"
#include "features/history/presentation/HistoryPaths.h"

using namespace zentrova;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CaptureHistory history = CaptureRepository::decodeHistory(StorageService::Json(text));

    for (const CaptureEntity& capture : history) {
        (void)isLocalFilePath(capture.path);
        (void)captureFileName(capture.path);
        (void)HistoryBloc::applyFilter(history, capture.projectName);
    }

    // Written back (a deletion rewrites the whole list) and read again: the same records,
    // and from then on the same text.
    const StorageService::Json written = CaptureRepository::encodeHistory(history);
    const CaptureHistory reread = CaptureRepository::decodeHistory(written);
    if (reread.size() != history.size()) fuzz::fail("a rewritten history lost records");
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (reread[i].id != history[i].id || reread[i].path != history[i].path ||
            reread[i].projectName != history[i].projectName) {
            fuzz::fail("a rewritten history changed a record");
        }
    }
    if (CaptureRepository::encodeHistory(reread) != written) fuzz::fail("a rewritten history is not stable");
    return 0;
}
