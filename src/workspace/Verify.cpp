/*
 * Passes the check on to VerifyRepository, unchanged.
 */
#include "workspace/Verify.h"

namespace pelto {

TVerifyReport CheckRepository(std::string_view dir, TProgress& progress) {
  return VerifyRepository(dir, progress);
}

}  // namespace pelto
