/*
 * Turns the exception being handled into a message, taking a DatasetError's own message first, and
 * logs it as critical under a caller's label.
 */
#include "platform/Errors.h"

#include <QtGlobal>
#include <exception>

namespace quarnel {

QString currentErrorMessage() {
  try {
    // Rethrows the active exception, so this may only be called from inside a catch block; with
    // none active, std::terminate is called.
    throw;
  } catch (const DatasetError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

void logDroppedError(const char* what) {
  qCritical("%s: %s", what, qUtf8Printable(currentErrorMessage()));
}

}  // namespace quarnel
