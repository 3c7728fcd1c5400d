#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

// The test classes of gui_tests, by name; each .cc registers its class with
// KORMERGE_GUI_TEST so that main() can run one class or all of them.
using GuiTestFactory = std::function<std::unique_ptr<QObject>()>;
std::map<std::string, GuiTestFactory>& GuiTestRegistry();

struct GuiTestRegistration {
  GuiTestRegistration(const char* name, GuiTestFactory factory) {
    GuiTestRegistry().emplace(name, std::move(factory));
  }
};

#define KORMERGE_GUI_TEST(Class)                        \
  static const GuiTestRegistration Class##Registration( \
      #Class, [] { return std::unique_ptr<QObject>(new Class); })
