// The update check's own rules without a network: the version text, the
// install that refuses to start when something is in the way, and the
// maker's signing script against the program's verification.

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"
#include "support/UpdatePackages.h"
#include "workspace/UpdateCheck.h"
#include "workspace/UpdatePackage.h"

namespace pelto {
namespace {

// Each row is a remote version text, whether ParseVersionText accepts it, and whether IsNewer
// ranks it above own. Only three dot-separated runs of plain digits parse; signs, spaces, empty
// parts, a fourth part or a number too large are refused. Leading zeros are allowed: "01.055.2556"
// reads as 1.55.2556, newer than own build 2555.
TEST(UpdateCheck, VersionTextsAndTheNewerRule) {
  const TProgramVersion own{1, 55, 0, 2555};
  const struct {
    const char* Text;
    bool Parsed;
    bool Newer;
  } cases[] = {
      {"1.55.2556", true, true},    {"1.55.2555", true, false},
      {"1.54.9999", true, false},   {"1.56.0", true, true},
      {"2.0.0", true, true},        {"0.99.99999", true, false},
      {"01.055.2556", true, true},  {"1.55", false, false},
      {"1.55.", false, false},      {"1..2556", false, false},
      {".55.2556", false, false},   {"1.55.2556.1", false, false},
      {"-1.55.2556", false, false}, {"+1.55.2556", false, false},
      {"1.55.25x6", false, false},  {"1. 55.2556", false, false},
      {"", false, false},           {"99999999999.0.0", false, false},  // too large for a number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::optional<TRemoteVersion> v = ParseVersionText(c.Text);
    // ASSERT_EQ ends the whole test on a mismatch, so IsNewer is only called on a value that was
    // parsed.
    ASSERT_EQ(v.has_value(), c.Parsed);
    if (v) {
      EXPECT_EQ(IsNewer(*v, own), c.Newer);
    }
  }
}

// ReadMe.txt is a folder, so the install cannot write that file. The checks show the refusal comes
// before any write: no PeltoNew, FileTypes.list unchanged, and still only the three entries made
// here.
TEST(UpdateCheck, AFileInTheWayStopsTheInstallBeforeAnythingIsWritten) {
  test::TempDir dir;
  dir.Write("pelto", "old program");
  dir.Write("FileTypes.list", "old types");
  platform::CreateDirectories(dir / "ReadMe.txt");
  TUpdateFiles files{"new program", "new types", "read me"};
  EXPECT_THROW(InstallUpdate(files, dir.Path() + "/"), EFileError);
  EXPECT_FALSE(dir.Exists("PeltoNew"));
  EXPECT_EQ(dir.Read("FileTypes.list"), "old types");
  EXPECT_EQ(platform::ListDirectory(dir.Path()).size(), 3u);
}

// The script makes a key and prints its public key as hex, which must decode to 32 bytes. It then
// writes Pelto.zip.sig beside the zip, and that signature must pass VerifyPackageSignature.
TEST(UpdateCheck, TheSigningScriptSignsWhatTheProgramVerifies) {
  test::TempDir dir;
  const std::string script = std::string(PELTO_SOURCE_DIR) + "/scripts/sign-update.sh";
  const std::string key = dir / "maker.pem";
  ASSERT_EQ(test::RunProcess({"sh", script, "--new-key", key}).ExitCode, 0);
  const auto shown = test::RunProcess({"sh", script, "--public-key", key});
  ASSERT_EQ(shown.ExitCode, 0);
  const std::string publicKey = test::FromHex(shown.Out);
  ASSERT_EQ(publicKey.size(), 32u);

  const std::string package = test::MakeZip({{"Pelto/pelto", "program"}});
  dir.Write("Pelto.zip", package);
  ASSERT_EQ(test::RunProcess({"sh", script, key, dir / "Pelto.zip"}).ExitCode, 0);
  const std::string signature = dir.Read("Pelto.zip.sig");
  EXPECT_NO_THROW(VerifyPackageSignature(package, signature, publicKey));
  // One extra byte in the package, or another key pair's public key, must each raise ERefused.
  EXPECT_THROW(VerifyPackageSignature(package + " ", signature, publicKey), ERefused);
  EXPECT_THROW(VerifyPackageSignature(package, signature, test::NewKeyPair().PublicKey), ERefused);
  // A key of its own is never overwritten.
  EXPECT_NE(test::RunProcess({"sh", script, "--new-key", key}).ExitCode, 0);
}

}  // namespace
}  // namespace pelto
