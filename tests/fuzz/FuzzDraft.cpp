// The recovery draft of a capture, as the editor opens it after a crash.
#include "FuzzViewerDocument.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zentrova::fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zentrova::fuzz::runViewerDocument(data, size, true);
    return 0;
}
