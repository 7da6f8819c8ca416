#pragma once
// The edit service with its neighbours in a fresh per-user folder: the settings service and the
// effect registry, the event hub (posted errors are shown by pump()), undo, and the test seams of
// the message boxes and of the dialogs.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogSeam.h"
#include "DialogTestSupport.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "EditTestSupport.h"
#include "Event/EventService.h"
#include "EventLoop.h"
#include "Startup/EditServiceHooks.h"
#include "System/ApplicationFlags.h"
#include "System/File.h"
#include "System/FileName.h"
#include "TestSupport.h"
#include "Undo/UndoService.h"

// While it lives, the calling thread obeys file permissions even when it runs as root (the
// capabilities that override them are taken out of its effective set, and put back after).
class PermissionsEnforced {
public:
  PermissionsEnforced()
  {
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    syscall(SYS_capset, &header_, reduced);
  }
  ~PermissionsEnforced() { syscall(SYS_capset, &header_, saved_); }
  PermissionsEnforced(const PermissionsEnforced&) = delete;
  PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

class EditServiceFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    previous_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    home_ = TestSupport::makeTempDir("tavrin2-edit");
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    System::FileName::initializeVariableList();
    std::filesystem::create_directories(appData() / "Backup");
    System::resetApplicationFlagsForTest();
  }
  void TearDown() override
  {
    stop();
    System::resetApplicationFlagsForTest();
    setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    System::FileName::initializeVariableList();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  // Builds the services (after the test has placed its settings files).
  void start()
  {
    registry_ = std::make_unique<EditTest::Registry>();
    events = &Event::EventService::acquire();
    undo = &Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    Startup::installEditServiceHooks(*edit);
  }
  void stop()
  {
    if (edit) {
      Startup::removeEditServiceHooks();
      Edit::EditService::release();
      edit = nullptr;
    }
    if (undo) {
      Undo::UndoService::release();
      undo = nullptr;
    }
    if (events) {
      Event::EventService::release();
      events = nullptr;
    }
    registry_.reset();
  }

  // Lets the event hub run what was posted to it (the posted error boxes).
  static void pump() { TestSupport::pumpFor(30); }

  std::filesystem::path appData() const { return home_ / "tavrin2"; }
  std::filesystem::path backupFolder() const { return appData() / "Backup"; }
  static std::wstring wide(const std::filesystem::path& path) { return System::File::fromNativePath(path.string()); }

  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  // Texts of the boxes shown so far.
  std::vector<std::wstring> shownTexts() const
  {
    std::vector<std::wstring> texts;
    for (const auto& call : seam.calls())
      texts.push_back(call.text);
    return texts;
  }

  // Answers every box while it lives (a test that wants real boxes resets it first).
  std::unique_ptr<Dialog::AnswerSeam> answers = std::make_unique<Dialog::AnswerSeam>();
  Dialog::AnswerSeam& seam = *answers;
  // Answers the dialogs and file dialogs (cancelled when nothing was prepared).
  Dialog::DialogSeam dialogs;
  Event::EventService* events = nullptr;
  Undo::UndoService* undo = nullptr;
  Edit::EditService* edit = nullptr;

private:
  std::unique_ptr<EditTest::Registry> registry_;
  std::filesystem::path home_;
  std::string previous_;
};
