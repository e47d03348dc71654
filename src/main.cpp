#include "main/ShotProjectCommand.h"
#include "main/ZentrovaMain.h"
#include "platform/Process.h"

#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Two helpers of zentrova-shot live here, where the toolkit is loaded anyway: its project
    // mode and the clipboard's holder. Both are started by the command, never by hand.
    if (argc >= 2 && std::strcmp(argv[1], "--shot") == 0) {
        std::vector<std::string> args = zentrova::platform::arguments(argc, argv);
        if (!args.empty()) args.erase(args.begin());  // --shot
        return zentrova::runShotProjectCommand(args);
    }
    if (argc == 3 && std::strcmp(argv[1], "--hold-clipboard") == 0) {
        return zentrova::runClipboardHolder(argc, argv, argv[2]);
    }
    return zentrova::runZentrova(argc, argv);
}
