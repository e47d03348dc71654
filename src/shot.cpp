/*
 * Entry point that passes its arguments to the shot command and returns its result as the exit
 * code.
 */
#include "main/ShotCommand.h"

int main(int argc, char** argv) { return zentrova::runShotCommand(argc, argv); }
