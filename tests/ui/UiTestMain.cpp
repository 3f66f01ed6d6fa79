// Runs the registered QTest suites: `pelto_ui_tests [SUITE] [QTest options]`.
// The tests paint offscreen and keep their settings in a scratch folder.

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "UiTest.h"
#include "support/TestSupport.h"
#include "support/UpdateTestSource.h"
#include "ui/Application.h"
#include "ui/Scale.h"

namespace pelto::ui::test {

namespace {
std::map<std::string, SuiteFactory>& Suites() {
  static std::map<std::string, SuiteFactory> suites;
  return suites;
}
}  // namespace

SuiteRegistration::SuiteRegistration(const char* name, SuiteFactory factory) {
  Suites().emplace(name, std::move(factory));
}

}  // namespace pelto::ui::test

int main(int argc, char** argv) {
  using namespace pelto::ui::test;
  pelto::test::UseOwnTemporaryFolder();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings never reach the real home.
  static pelto::test::TempDir home;
  qputenv("PELTO_SETTINGS_DIR", (home.Path() + "/settings").c_str());
  qputenv("HOME", home.Path().c_str());
  qputenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str());
  qputenv("XDG_STATE_HOME", (home.Path() + "/state").c_str());
  qputenv("XDG_RUNTIME_DIR", home.Path().c_str());
  qputenv("TZ", "UTC");
  // The update check of this program may be pointed at a test's server.
  pelto::test::HonourTestUpdateSource();

  std::vector<char*> args(argv, argv + argc);
  std::string only;
  if (args.size() > 1 && args[1][0] != '-') {
    only = args[1];
    args.erase(args.begin() + 1);
  }
  int qtArgc = static_cast<int>(args.size());
  pelto::ui::TApplication app(qtArgc, args.data());
  pelto::ui::ReadScreenScale();

  int failed = 0;
  bool found = false;
  for (const auto& [name, make] : Suites()) {
    if (!only.empty() && name != only) continue;
    found = true;
    const auto suite = make();
    failed += QTest::qExec(suite.get(), qtArgc, args.data());
  }
  if (!found) {
    std::fprintf(stderr, "no test suite named %s\n", only.c_str());
    return 2;
  }
  return failed == 0 ? 0 : 1;
}
