/*
 * Installs an update-source override. When the override runs, it reads PELTO_TEST_UPDATE_URL and
 * PELTO_TEST_UPDATE_KEY from the environment, and it yields no source when the URL is unset or
 * empty.
 */
#include "support/UpdateTestSource.h"

#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "workspace/UpdateCheck.h"

namespace pelto::test {

void HonourTestUpdateSource() {
  SetUpdateSourceOverride([]() -> std::optional<TUpdateSource> {
    const std::optional<std::string> url = platform::GetEnv("PELTO_TEST_UPDATE_URL");
    if (!url || url->empty()) return std::nullopt;
    TUpdateSource source;
    source.BaseUrl = platform::WithTrailingSeparator(*url);
    // A missing key variable is read as "", which FromHex turns into an empty key.
    source.PublicKey = FromHex(platform::GetEnv("PELTO_TEST_UPDATE_KEY").value_or(""));
    source.AllowLoopbackHttp = true;
    return source;
  });
}

}  // namespace pelto::test
