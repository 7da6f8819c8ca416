#pragma once
// The edit commands with the services they reach through their holders: settings, the effect
// registry (with a test movie input), the event hub, undo and the edit service, in a fresh
// per-user folder; the commands' dialogs are the kit's, answered through the dialog seam, and
// the message boxes are answered through the answer seam.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogItemNumber.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/FrameLengthDialog.h"
#include "DialogTestSupport.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/Command/EditCommandHost.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "EditTestSupport.h"
#include "Effect/Item/EffectEvent.h"
#include "Event/EventService.h"
#include "EventLoop.h"
#include "Startup/EditCommandHooks.h"
#include "Startup/EditServiceHooks.h"
#include "System/FileName.h"
#include "TestSupport.h"
#include "Undo/UndoItem.h"
#include "Undo/UndoService.h"

namespace EditTest {

// A movie input with sound: it reports `tracks` audio tracks and remembers the events it gets.
class TestMovie : public TestEffect {
public:
  TestMovie() : TestEffect(L"テスト動画", Effect::EffectType::Input, Effect::MediaType::VideoAudio) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<TestMovie>(); }
  int queryMedia(int code) override { return code == 0 ? 1 : tracks; }
  bool itemEvent(Effect::EffectEvent& event) override
  {
    events.push_back(event.code);
    if (event.code == Effect::kSeparatedAudio)
      number.points.assign(number.points.size(), event.argument.integer * 10);
    return true;
  }
  static inline int tracks = 1;
  static inline std::vector<int> events;
};

} // namespace EditTest

class EditCommandFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    previous_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    home_ = TestSupport::makeTempDir("tavrin2-command");
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    System::FileName::initializeVariableList();
    registry_ = std::make_unique<EditTest::Registry>();
    registry_->effects().registerEffect<EditTest::TestMovie>();
    EditTest::TestMovie::tracks = 1;
    EditTest::TestMovie::events.clear();
    Event::EventService::acquire();
    undo = &Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    Startup::installEditServiceHooks(*edit);
    Startup::installEditCommandHooks();
  }
  void TearDown() override
  {
    Startup::removeEditCommandHooks();
    Startup::removeEditServiceHooks();
    Edit::EditCommandHost::hooks() = {};
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    registry_.reset();
    setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    System::FileName::initializeVariableList();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  Effect::EffectService& effects() { return registry_->effects(); }
  std::filesystem::path home() const { return home_; }

  // A new object of the effect (an image object by default), in order on its layer.
  std::shared_ptr<Edit::Object> add(int layer, int start, int end, const wchar_t* effect = L"画像ファイル")
  {
    auto object = scene().createLayerObject(effect, layer, start, end);
    scene().updateLayers();
    return object;
  }
  void select(const std::vector<std::shared_ptr<Edit::Object>>& objects)
  {
    for (const auto& o : objects)
      edit->selectObject(o, false);
  }

  // The objects of every layer that holds any: "0:100-149,150-199 2:20-99", sections in brackets.
  std::string layout()
  {
    std::ostringstream out;
    for (int l = 0; l <= scene().getHighestLayer(); ++l) {
      const auto& objects = scene().getLayerEntry(l).objects;
      if (objects.empty())
        continue;
      out << (out.tellp() > 0 ? " " : "") << l << ":";
      for (size_t i = 0; i < objects.size(); ++i) {
        out << (i ? "," : "") << objects[i]->startFrame << "-" << objects[i]->endFrame;
        if (!objects[i]->sections.empty()) {
          out << "[";
          for (size_t k = 0; k < objects[i]->sections.size(); ++k)
            out << (k ? "," : "") << objects[i]->startFrame + objects[i]->sections[k];
          out << "]";
        }
      }
    }
    return out.str();
  }
  // The copies in the object clipboard: "layer:start-end" in list order.
  std::string clipboard()
  {
    std::ostringstream out;
    for (const auto& o : edit->getObjectClipboard().objects)
      out << (out.tellp() > 0 ? " " : "") << o->layerIndex << ":" << o->startFrame << "-" << o->endFrame;
    return out.str();
  }

  // The document as the project file holds it; the cursor and the focus are view state that
  // undo leaves where they are.
  std::string documentText()
  {
    std::string project;
    edit->makeProjectText(project);
    std::istringstream in(project);
    std::string line, text;
    while (std::getline(in, line))
      if (line.rfind("focus=", 0) != 0 && line.rfind("cursor.frame=", 0) != 0)
        text += line + "\n";
    return text;
  }
  size_t stepCount() { return scene().undoHistory.steps.size(); }

  // Runs the command and checks that it made one undo step, that one undo gives back the
  // document exactly and one redo the command's result. Returns the layout the command left.
  std::string expectStep(const std::function<void()>& command)
  {
    const std::string before = documentText();
    const size_t steps = stepCount();
    command();
    const std::string after = documentText();
    const std::string result = layout();
    EXPECT_EQ(stepCount(), steps + 1) << "one undo step";
    undo->undo();
    EXPECT_EQ(documentText(), before) << "undo restores the document";
    undo->redo();
    EXPECT_EQ(documentText(), after) << "redo gives the command's result";
    return result;
  }
  // Runs the command and checks that the document and the history stayed as they were.
  void expectNoChange(const std::function<void()>& command)
  {
    const std::string before = documentText();
    const size_t steps = stepCount();
    command();
    EXPECT_EQ(documentText(), before);
    EXPECT_EQ(stepCount(), steps);
  }

  // The next length dialog gets the frame count typed and confirmed.
  void answerLength(Dialog::DialogSeam& dialogs, const std::wstring& frames);

  Dialog::AnswerSeam answers;
  Undo::UndoService* undo = nullptr;
  Edit::EditService* edit = nullptr;

private:
  std::unique_ptr<EditTest::Registry> registry_;
  std::filesystem::path home_;
  std::string previous_;
};

inline void EditCommandFixture::answerLength(Dialog::DialogSeam& dialogs, const std::wstring& frames)
{
  dialogs.push([frames](Dialog::DialogTemplate& d) {
    DialogTest::type(*static_cast<Dialog::FrameLengthDialog&>(d).framesRow, frames);
    DialogTest::submit(d);
  });
}
