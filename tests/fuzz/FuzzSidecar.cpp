// The sidecar document beside a capture, as the editor opens it.
#include "FuzzViewerDocument.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zentrova::fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zentrova::fuzz::runViewerDocument(data, size, false);
    return 0;
}
