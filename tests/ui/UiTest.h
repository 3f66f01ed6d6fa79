#pragma once
// The desktop program's tests: QTest suites, each registered under its
// class name and run by pelto_ui_tests (all of them, or the one named on
// the command line), offscreen.

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelto::ui::test {

using SuiteFactory = std::function<std::unique_ptr<QObject>()>;

struct SuiteRegistration {
  SuiteRegistration(const char* name, SuiteFactory factory);
};

}  // namespace pelto::ui::test

#define PELTO_UI_TEST(Class)                                             \
  static const ::pelto::ui::test::SuiteRegistration Class##Registration( \
      #Class, [] { return std::unique_ptr<QObject>(new Class()); })
