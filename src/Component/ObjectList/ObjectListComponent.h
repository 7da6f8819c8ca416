#pragma once
// The panel "オブジェクトリスト": one row per layer for the object under the cursor frame of the
// current scene, filtered by kind and media. A row focuses and selects its object, switches it on
// or off, locks it against preview edits, and carries the object edit commands in its menu.
#include <QFont>
#include <QStaticText>
#include <memory>
#include <string>
#include <vector>

#include "Control/ButtonControl.h"
#include "Control/ListItemControl.h"
#include "Event/EventInstance.h"
#include "Resource/TextFormat.h"
#include "System/Config.h"
#include "System/Singleton.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

class QImage;

namespace Control {
class CheckButtonControl;
class CheckBitmapButtonControl;
class LayoutControl;
class TitleHeaderControl;
} // namespace Control

namespace Edit {
class Object;
}

namespace Setting {
class SectionBinding;
}

namespace Component {

class ObjectButtonControl : public Control::ButtonControl, public Control::ListItemBase, public Resource::FontResource {
public:
  ObjectButtonControl(Control::ListItemControl* list, std::shared_ptr<Edit::Object> object);
  ~ObjectButtonControl() override;

  void procKeyRelease() override;
  void procMouseRelease() override;
  void procContextMenu(int x, int y) override;
  void procMouseHover() override;
  void procPaint() override;
  void procMove() override;

  int getIndex() override { return 0; }
  void setIndex(int) override {}

  // Takes the object (its icon when it is another one) and its switches' states.
  void setObject(const std::shared_ptr<Edit::Object>& object);
  // The picture of the row for an object, as a program image resource number.
  static int iconResource(const Edit::Object& object);

  std::shared_ptr<Edit::Object> object;
  const QImage* icon = nullptr;
  std::unique_ptr<Control::LayoutControl> box;
  std::unique_ptr<Control::CheckBitmapButtonControl> lockButton;
  std::unique_ptr<Control::CheckButtonControl> enableButton;

private:
  void press();
  // The row's text, cut to the width and laid out, kept while text, width and font stay.
  const QStaticText& shownText(const std::wstring& name, int width, const QFont& font);
  // Selected, or focused while nothing is selected.
  bool highlighted() const;
  int stateBrushIndex(bool selected) const;

  int iconResource_ = 0;
  std::wstring textSource_;
  int textWidth_ = -1;
  QFont textFont_;
  QStaticText text_;
};

class ObjectListComponent : public Window::WindowClientRenderTarget,
                            public Event::EventInstance,
                            public System::Singleton<ObjectListComponent> {
public:
  ObjectListComponent();
  ~ObjectListComponent() override;

  static ObjectListComponent* Get() { return getPointer(); }

  void procContextMenu(int x, int y) override;
  void procPaint() override;
  void procMove() override;
  void procMenu(Window::BaseMenu& menu) override;
  void procShow(bool show) override;
  void recreateInstance() override;

  void updateList();
  // The cursor's move: the rows again only when other objects are under it.
  void cursorMoved();
  // The objects of the current scene under its cursor frame that the options show, by layer.
  void collectObjects();
  // The rows for the collected objects, laid out (always when rows were made) and painted.
  void showObjects(bool layout = true);

  System::Config::Section section{"Window.object.list"};
  std::int32_t DisplayVideoObject = 1, DisplayAudioObject = 1, DisplayControlObject = 1, DisplayFilterObject = 1,
               DisplayMediaObject = 1;
  System::Config::Int pDisplayVideoObject{section, "DisplayVideoObject", &DisplayVideoObject, 1};
  System::Config::Int pDisplayAudioObject{section, "DisplayAudioObject", &DisplayAudioObject, 1};
  System::Config::Int pDisplayControlObject{section, "DisplayControlObject", &DisplayControlObject, 1};
  System::Config::Int pDisplayFilterObject{section, "DisplayFilterObject", &DisplayFilterObject, 1};
  System::Config::Int pDisplayMediaObject{section, "DisplayMediaObject", &DisplayMediaObject, 1};

  std::vector<std::shared_ptr<Edit::Object>> objects;
  Window::ControlContainer controls;
  std::unique_ptr<Control::TitleHeaderControl> header;
  std::unique_ptr<Control::ListItemControl> list;

private:
  std::unique_ptr<Setting::SectionBinding> binding_;
};

} // namespace Component
