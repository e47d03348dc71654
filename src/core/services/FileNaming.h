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

// The same names in the same order, each one that `taken` does not report handed to
// `claim`, which writes the file and returns false when another writer took the name
// between the check and the write: the next number is tried then. Returns the path
// claimed. `taken` must count anything holding the name, a link to nothing included,
// or a name that can never be claimed would be tried for ever.
std::string claimFreePath(const std::string& path, const std::function<bool(const std::string&)>& taken,
                          const std::function<bool(const std::string&)>& claim);

}  // namespace zentrova::FileNaming
