#pragma once

#include <QObject>
#include <map>
#include <memory>
#include <string>

// The test classes of the one GUI test program (gui_tests_main.cc), by class name: they share
// its QApplication, and ctest runs each class on its own.
using GuiTestFactory = std::unique_ptr<QObject> (*)();
std::map<std::string, GuiTestFactory>& GuiTests();

struct GuiTestRegistration {
  GuiTestRegistration(const char* name, GuiTestFactory factory) { GuiTests()[name] = factory; }
};

// In place of QTEST_MAIN: makes `TestClass` one of the program's test classes.
#define KORMERGE_GUI_TEST(TestClass)                        \
  static const GuiTestRegistration TestClass##Registration( \
      #TestClass, []() -> std::unique_ptr<QObject> { return std::make_unique<TestClass>(); });
