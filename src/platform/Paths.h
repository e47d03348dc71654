#pragma once

#include <string>

// Per-user locations. Plain C++ so that the Windows backend builds without Qt.
// Every path is UTF-8 text.
namespace zentrova::platform {

// APPDATA when it is set (tests rely on it), else the platform's per-user data folder
// (XDG data home on Linux, the roaming application-data folder on Windows). Throws
// PlatformError when the account has no home folder to put it in.
std::string userDataDir();

// A folder only this user can enter, for lock files and the channel secret.
// Created on first use; throws PlatformError when it cannot be made private.
std::string privateRuntimeDir();

// The system's temporary folder.
std::string tempDir();

char pathSeparator();

// Joins two path pieces with the platform separator.
std::string joinPath(const std::string& base, const std::string& name);

// Creates a folder with its missing ancestors; throws PlatformError on failure.
void createDirectories(const std::string& path);

}  // namespace zentrova::platform
