#pragma once
// Exceptions of the dataset layer. Rules in dataset events refuse an operation by throwing
// EDenyPost or EDenyDeleteEdit; the message is what the user sees.
#include <QString>
#include <stdexcept>

namespace quarnel {

class DatasetError : public std::runtime_error {
 public:
  explicit DatasetError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// Storage failures (SQLite errors, missing folders, unreadable files).
class DatabaseError : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

// A text that cannot be converted to a field's type.
class ConvertError : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

class EDenyPost : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

class EDenyDeleteEdit : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

// The message of the exception being handled; called inside a catch block.
QString currentErrorMessage();

// Logs the exception being handled as critical, saying what failed: for a destructor, which
// cannot pass it on. Called inside a catch block.
void logDroppedError(const char* what);

}  // namespace quarnel
