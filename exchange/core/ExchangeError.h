#pragma once
// Failures of imports, exports and exchange files. The message is what the user sees: it starts
// with the numbered message where there is one and goes on with the detail.
#include "platform/Errors.h"

namespace quarnel {

class ExchangeError : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

}  // namespace quarnel
