#include "main/ShotCommand.h"

#include <cstring>

int main(int argc, char** argv) {
    // The holder is this program too: started by a capture with --project, never by hand.
    if (argc == 3 && std::strcmp(argv[1], "--hold-clipboard") == 0) return zentrova::runClipboardHolder(argc, argv, argv[2]);
    return zentrova::runShotCommand(argc, argv);
}
