/*
 * Runs the Qt Test classes registered with KORMERGE_GUI_TEST in one QApplication: the class named
 * by the first argument, or else every registered class in name order. It returns 1 if any class
 * reports a failure.
 */
#include <QApplication>
#include <QTest>
#include <cstring>
#include <vector>

#include "gui/gui_test.h"

// A function-local static, so registering objects in other files find the map built whatever their
// initialisation order.
std::map<std::string, GuiTestFactory>& GuiTestRegistry() {
  static std::map<std::string, GuiTestFactory> registry;
  return registry;
}

// gui_tests [CLASS] [Qt Test options]: runs CLASS, or every class when none is named.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  std::vector<char*> arguments(argv, argv + argc);
  std::string only;
  if (arguments.size() > 1 && GuiTestRegistry().count(arguments[1])) {
    only = arguments[1];
    // Removed so Qt Test does not read the class name as one of its options; an unknown first
    // argument stays for Qt Test.
    arguments.erase(arguments.begin() + 1);
  }
  int failures = 0;
  for (const auto& [name, factory] : GuiTestRegistry()) {
    if (!only.empty() && name != only) continue;
    std::unique_ptr<QObject> test = factory();
    failures += QTest::qExec(test.get(), static_cast<int>(arguments.size()), arguments.data());
  }
  return failures == 0 ? 0 : 1;
}
