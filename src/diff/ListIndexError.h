#pragma once
// The error every indexed list of the diff layer raises for an index
// outside 0..Count-1.

#include "../platform/Errors.h"

namespace pelto {

class EListError : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

[[noreturn]] inline void RaiseListIndexError(long long index) {
  throw EListError(Format("List index out of bounds (%lld)", index));
}

}  // namespace pelto
