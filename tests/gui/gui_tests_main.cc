// The GUI tests in one program: `gui_tests CLASS [Qt Test options]` runs one test class, as
// ctest does; `gui_tests` alone runs them all, one after the other.
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <vector>

#include "gui/gui_test_registry.h"

std::map<std::string, GuiTestFactory>& GuiTests() {
  static std::map<std::string, GuiTestFactory> tests;
  return tests;
}

int main(int argc, char* argv[]) {
  // As QTEST_MAIN sets up a widget test.
  QApplication application(argc, argv);
  application.setAttribute(Qt::AA_Use96Dpi, true);

  std::vector<char*> options(argv, argv + argc);
  std::vector<std::string> classes;
  if (options.size() > 1 && GuiTests().count(options[1]) != 0) {
    classes.push_back(options[1]);
    options.erase(options.begin() + 1);
  } else if (options.size() > 1 && options[1][0] != '-') {
    std::fprintf(stderr, "gui_tests: no test class %s\n", options[1]);
    return 2;
  } else {
    for (const auto& [name, factory] : GuiTests()) classes.push_back(name);
  }
  int failures = 0;
  for (const std::string& name : classes) {
    const std::unique_ptr<QObject> test = GuiTests().at(name)();
    failures += QTest::qExec(test.get(), int(options.size()), options.data());
  }
  return failures == 0 ? 0 : 1;
}
