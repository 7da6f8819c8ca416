#pragma once
// The timeline panel on the offscreen main window, with the edit, undo and event services and the
// dispatcher's clock in the test's hands.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

#include "../Window/WindowTestSupport.h"
#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/EditLayerObjectControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "MediaTestSupport.h"
#include "Startup/EditServiceHooks.h"
#include "Undo/UndoService.h"
#include "Window/PopupMenu.h"

namespace TimelineTest {

struct Fixture {
  explicit Fixture(int width = 1000, int height = 500) : s(width, height)
  {
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    Startup::installEditServiceHooks(*edit);
    timeline = &Component::EditComponent::createInstance();
    s.layout();
    area = timeline->objectArea.get();
    s.mouse->dragWidth = s.mouse->dragHeight = 4;
  }
  ~Fixture()
  {
    Component::EditComponent::destroyInstance();
    Startup::removeEditServiceHooks();
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
  }
  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  std::shared_ptr<Edit::Object> add(int layer, int start, int end, std::vector<int> sections = {})
  {
    auto o = scene().addObject(layer, start, end);
    o->sections = std::move(sections);
    scene().updateLayers();
    return o;
  }
  // The panel made again, as after a change of the style values.
  void rebuild()
  {
    timeline = &Component::EditComponent::createInstance();
    s.layout();
    area = timeline->objectArea.get();
  }
  // After changing the scene by hand: the view as after an edit.
  void refresh() { timeline->refreshView(-1); }
  QWidget* win() { return s.main(); }
  // window point of an object-area point
  int wx(int x) const { return area->full.x + x; }
  int wy(int y) const { return area->full.y + y; }
  int rowY(int layer, int dy = 12) const { return timeline->yOf(layer) + dy; }
  void later(int ms = 1000) { s.now += ms; }
  void press(int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
  {
    WindowTest::move(win(), wx(x), wy(y), Qt::NoButton, m);
    WindowTest::press(win(), wx(x), wy(y), b, m);
  }
  void moveTo(int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
  {
    WindowTest::move(win(), wx(x), wy(y), b, m);
  }
  void release(int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
  {
    WindowTest::release(win(), wx(x), wy(y), b, m);
  }
  // A press, moves in steps past the drag distance and a release, modifiers held throughout.
  void drag(int x0, int y0, int x1, int y1, Qt::KeyboardModifiers m = Qt::NoModifier, int steps = 4)
  {
    later();
    press(x0, y0, m);
    for (int i = 1; i <= steps; ++i)
      moveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, m);
    release(x1, y1, m);
  }
  // A right click on the object area, which opens its menu.
  void rightClick(int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier)
  {
    later();
    moveTo(x - 1, y, m, Qt::NoButton);
    press(x, y, m, Qt::RightButton);
    release(x, y, m, Qt::RightButton);
  }
  QColor pixel(int x, int y) { return s.pixel(wx(x), wy(y)); }
  QColor colour(int entry) { return timeline->renderWindow->brushes.get(entry).color; }

  WindowTest::Services s;
  Edit::EditService* edit = nullptr;
  Component::EditComponent* timeline = nullptr;
  Component::EditLayerObjectControl* area = nullptr;
};

// Answers the popup menus shown while it lives as the user would: the entry of this text (searched
// through the sub-menus) is chosen when it is there and enabled; the menu's entries are kept.
struct Chooser {
  explicit Chooser(const QString& text) : text(text)
  {
    Window::PopupMenu::chooser = [this](QMenu& menu) {
      ++shown;
      entries.clear();
      found = enabled = false;
      QAction* a = find(menu, true);
      return enabled ? a->data().toInt() : 0;
    };
  }
  ~Chooser() { Window::PopupMenu::chooser = nullptr; }
  // An entry counts as enabled only when the sub-menus leading to it are too.
  QAction* find(QMenu& menu, bool open)
  {
    QAction* hit = nullptr;
    for (QAction* a : menu.actions()) {
      if (a->isSeparator())
        continue;
      entries.push_back(a->text());
      if (!hit && a->text() == text) {
        hit = a;
        found = true;
        enabled = open && a->isEnabled();
      }
      if (a->menu() && !hit)
        hit = find(*a->menu(), open && a->isEnabled() && a->menu()->isEnabled());
    }
    return hit;
  }
  QString text;
  int shown = 0;
  bool found = false, enabled = false;
  QStringList entries;
};

// The effect registry and the media services, made before the timeline's services and released
// after them, for tests that drop files.
struct Media {
  Media() { Effect::EffectService::acquire(); }
  ~Media() { Effect::EffectService::release(); }
  MediaTest::Services services;
};

struct MediaFixture : Media, Fixture {};

} // namespace TimelineTest
