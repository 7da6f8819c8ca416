// The offscreen application and window services a panel bench draws in; a bench's program derives
// from it and starts its own services after.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "Setting/SettingService.h"
#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

struct BenchWindow {
  BenchWindow(const char* name, int width, int height)
  {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static std::string program;
    program = name;
    static char* argv[] = {program.data(), nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    Setting::SettingService::acquire();
    mouse = std::make_unique<Window::WindowMouseService>();
    shortcut = std::make_unique<Window::Shortcut>();
    service = std::make_unique<Window::WindowService>();
    service->mainWindow->resize(width, height);
    QApplication::processEvents();
  }
  std::unique_ptr<QApplication> app;
  std::unique_ptr<Window::WindowMouseService> mouse;
  std::unique_ptr<Window::Shortcut> shortcut;
  std::unique_ptr<Window::WindowService> service;
};
