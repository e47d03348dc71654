/*
 * Declares conversions between UTF-8 and wide strings, and error text built from a caller's label.
 */
#pragma once

#include <string>

namespace zentrova::platform::win32 {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);
std::string lastErrorText(const char* what);

}  // namespace zentrova::platform::win32
