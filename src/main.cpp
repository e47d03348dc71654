#include "main/ZentrovaMain.h"

int main(int argc, char** argv) { return zentrova::runZentrova(argc, argv); }
