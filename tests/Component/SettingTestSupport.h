#pragma once
// The object setting window on the offscreen main window, with the services it works with (the
// effect registry with the built-ins, undo, the edit service) and a scene of image objects.
#include <QAction>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "../Window/WindowTestSupport.h"
#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "Undo/UndoService.h"
#include "Window/PopupMenu.h"

namespace SettingTest {

// Stands in for the user at every popup while it lives: chooses the entry of the given text and
// records the entries ("text", "text-" when greyed) and the checked ones.
struct PopupChoice {
  explicit PopupChoice(std::wstring pick) : pick(std::move(pick))
  {
    Window::PopupMenu::chooser = [this](QMenu& menu) {
      int id = 0;
      for (QAction* a : menu.actions()) {
        if (!a->isSeparator())
          entries.push_back(a->text().toStdWString() + (a->isEnabled() ? L"" : L"-"));
        if (a->isChecked())
          checked.push_back(a->text().toStdWString());
        if (a->text().toStdWString() == this->pick)
          id = a->data().toInt();
      }
      ++shown;
      return id;
    };
  }
  ~PopupChoice() { Window::PopupMenu::chooser = nullptr; }
  std::wstring pick;
  std::vector<std::wstring> entries;
  std::vector<std::wstring> checked;
  int shown = 0;
};

struct Fixture {
  Fixture() : s(800, 700)
  {
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    Effect::EffectService::acquire();
    edit = &Edit::EditService::acquire();
    window = &Component::SettingComponent::createInstance();
    s.layout();
  }
  ~Fixture()
  {
    Component::SettingComponent::destroyInstance();
    Edit::EditService::release();
    Effect::EffectService::release();
    Undo::UndoService::release();
    Event::EventService::release();
  }
  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  std::shared_ptr<Edit::Object> add(const wchar_t* effect, int layer, int start = 0, int end = 99)
  {
    auto o = scene().createLayerObject(effect, layer, start, end);
    scene().updateLayers();
    return o;
  }
  void focus(const std::shared_ptr<Edit::Object>& o)
  {
    edit->setFocusObject(o);
    window->setTarget(o);
    s.layout();
  }
  void select(const std::shared_ptr<Edit::Object>& o) { scene().selection.addObject(o, scene()); }
  // The row of the named item in the target's blocks.
  template <class T = Component::EffectItemBaseControl>
  T* row(const wchar_t* name, size_t block = 0)
  {
    for (const auto& c : window->blocks.at(block)->itemControls)
      if (c->getItem() && c->getItem()->name == name)
        return dynamic_cast<T*>(c.get());
    return nullptr;
  }
  QWidget* win() { return s.main(); }
  size_t undoSteps() { return scene().undoHistory.steps.size(); }

  WindowTest::Services s;
  Edit::EditService* edit;
  Component::SettingComponent* window;
};

// Types into a slider as a user does after the event loop's turn that drops the rows a rebuild
// retired (until then they still sit under the new ones).
inline void typeInto(Fixture& f, Window::WindowControl& body, const QString& text)
{
  f.window->dropRetired();
  f.s.now += 1000;
  WindowTest::press(f.win(), body.full.x + 10, body.full.y + 5);
  WindowTest::release(f.win(), body.full.x + 10, body.full.y + 5);
  WindowTest::key(f.win(), Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  for (QChar ch : text)
    WindowTest::key(f.win(), Qt::Key_unknown, Qt::NoModifier, QString(ch));
  WindowTest::key(f.win(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}

} // namespace SettingTest
