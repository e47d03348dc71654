#pragma once

namespace zentrova {

// The whole life of a role process; returns its exit code.
int runZentrova(int argc, char** argv);

}  // namespace zentrova
