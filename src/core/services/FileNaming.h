#pragma once

#include <ctime>
#include <functional>
#include <string>

// File naming rules in plain C++ (UTF-8 text), shared by the file service and the
// one-shot capture command.
namespace zentrova::FileNaming {

// YYYYMMDD_HHMMSS.
std::string defaultFileName(const std::tm& local);
std::string defaultFileNameNow();

// Each of < > : " / \ | ? * becomes an underscore.
std::string sanitize(const std::string& name);

// The path itself when free; otherwise "NAME _(n).ext" beside it, the first n free.
std::string uniquePath(const std::string& path, const std::function<bool(const std::string&)>& exists);

}  // namespace zentrova::FileNaming
