#include "platform/StartupWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace zentrova::platform {
namespace {

class FontConfigWarmUp final : public StartupWarmUp {
public:
    // Parsing the configuration and its caches takes about 10 ms; the toolkit later finds
    // them loaded.
    FontConfigWarmUp() : _thread([] { FcInit(); }) {}
    ~FontConfigWarmUp() override { finish(); }
    void finish() override {
        if (_thread.joinable()) _thread.join();
    }

private:
    std::thread _thread;
};

}  // namespace

std::unique_ptr<StartupWarmUp> StartupWarmUp::begin() { return std::make_unique<FontConfigWarmUp>(); }

}  // namespace zentrova::platform
