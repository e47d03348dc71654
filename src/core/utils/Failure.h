#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace zentrova {

// An ordinary failure: its text is the Spanish message that a state machine puts after
// its error prefix. Anything else that escapes a handler is a programming error.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
    explicit Failure(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit Failure(const char* message) : std::runtime_error(message) {}

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace zentrova
