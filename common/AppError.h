#pragma once

#include <QString>
#include <stdexcept>

// A failure that ends the running command. Its text is meant for the user
// and is shown as it stands by the window's common error report.
class AppError : public std::runtime_error {
  public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& Message() const { return message_; }

  private:
    QString message_;
};
