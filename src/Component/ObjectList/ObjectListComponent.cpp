/*
 * Lists the objects under the current scene's cursor frame and lets the user select and switch
 * them. Edit events lead to updateList or cursorMoved, which refill objects through collectObjects
 * and hand them to the rows through showObjects; rows are reused while their number stays the
 * same. An object's first effect decides its kind, name, icon and switch states. Clicks go out
 * through EditService and EditCommand, and the rows read selection and focus from the scene when
 * they paint, so a change of either needs a repaint but no new list.
 */
#include "Component/ObjectList/ObjectListComponent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <map>
#include <type_traits>

#include <QPainter>

#include "Control/CheckButtonControl.h"
#include "Control/LayoutControl.h"
#include "Control/PaintFrame.h"
#include "Control/TitleHeaderControl.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Setting/SectionBinding.h"
#include "System/Exception.h"
#include "Window/PopupMenu.h"
#include "Window/Style.h"
#include "Window/StyleBitmapList.h"
#include "Window/StyleBrushList.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Component {
namespace {

using Brushes = Window::StyleBrushList;
using Bitmaps = Window::StyleBitmapList;
using Effect::EffectType;
using Effect::MediaType;
const Window::ClientPlacement kPlacement{0.7f, 0.0f, 1.0f, 0.3f, 1, true};

// Null for an empty chain, which callers must check; collectObjects leaves such objects out of the
// list.
Effect::EffectBase* firstEffect(const Edit::Object& o) { return o.chain.empty() ? nullptr : o.chain[0].get(); }

// Compares the displayName field exactly, not the result of getDisplayName() that the row shows.
bool named(const Effect::EffectBase& e, const wchar_t* name) { return std::wcscmp(e.displayName, name) == 0; }

// The shared bitmap of a program image resource number.
const QImage* bitmapOf(Bitmaps* bitmaps, int resource)
{
  if (!bitmaps)
    return nullptr;
  for (int i = 0; i < Bitmaps::Count; ++i)
    if (Bitmaps::resourceId(i) == resource)
      return &bitmaps->get(i);
  // An unknown number gives null, and the row is then painted without a picture.
  return nullptr;
}

// A row's switch keeps the picture of each look it was drawn with (its opaque body covers it
// whole, so the picture is every pixel of it): a cursor move repaints every visible row.
template <class Button>
class FaceKeepingButton : public Button {
public:
  using Button::Button;

  // Takes one of three ways: the ordinary paint when the look can't be kept, the ordinary paint
  // followed by a copy when the look is new, or a single drawImage of the kept picture.
  void procPaint() override
  {
    const Window::Rect& v = this->visible;
    const Window::Rect& r = this->full;
    const Media::Brush* body = Control::canPaint(*this) ? this->bodyBrush() : nullptr;
    const Media::Brush* mark = body ? &this->brushes->get(Brushes::Text) : nullptr;
    const Media::Brush* border = body ? &this->brushes->get(Brushes::Border) : nullptr;
    // A picture is kept only for a wholly visible button with an opaque body and plain colours. A
    // clipped button would store a cut picture, a translucent body would store the row behind it,
    // and a gradient is not described by the one colour in the key.
    if (!body || body->gradient || body->color.alpha() != 255 || mark->gradient || border->gradient || v.x != r.x ||
        v.y != r.y || v.width != r.width || v.height != r.height) {
      Button::procPaint();
      return;
    }
    // Holds what tells two looks apart, so whatever else comes to affect the drawing must be added
    // here, or a stale picture is shown. Hover and selection enter through the body colour.
    const Key key{r.width,
                  r.height,
                  this->checked,
                  this->framed,
                  body->color.rgba(),
                  mark->color.rgba(),
                  border->color.rgba(),
                  bitmapKey(true),
                  bitmapKey(false)};
    std::map<Key, QImage>& faces = kept();
    const auto it = faces.find(key);
    if (it == faces.end()) {
      Button::procPaint();
      // Bounds the memory: the 65th look empties the map and starts it again.
      if (faces.size() >= 64)
        faces.clear();
      // Copies the pixels just painted, so it has to follow Button::procPaint directly.
      faces.emplace(key, this->render.window->backBuffer().copy(QRect(r.x, r.y, r.width, r.height)));
      return;
    }
    Control::PaintFrame f(*this);
    this->render.painter().drawImage(QPoint(this->render.originX, this->render.originY), it->second);
  }

private:
  using Key = std::array<qint64, 9>;
  // One map for each Button type, since it belongs to a template instance. All rows share it, so
  // two rows with the same look need one picture.
  static std::map<Key, QImage>& kept()
  {
    static std::map<Key, QImage> faces; // UI thread only
    return faces;
  }
  qint64 bitmapKey(bool checkedOne) const
  {
    // Decided at compile time, because the plain check button has no bitmap fields to name. Zero
    // stands for no bitmap.
    if constexpr (std::is_base_of_v<Control::CheckBitmapButtonControl, Button>) {
      const QImage* b = checkedOne ? this->checkedBitmap : this->uncheckedBitmap;
      return b ? b->cacheKey() : 0;
    } else {
      return 0;
    }
  }
};

// Null without an edit service or a scene. The pointer is borrowed: callers use it within one call
// and do not store it.
Edit::Scene* currentScene()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit ? edit->getCurrentScene().get() : nullptr;
}

} // namespace

// ---- rows --------------------------------------------------------------------------------------

ObjectButtonControl::ObjectButtonControl(Control::ListItemControl* list, std::shared_ptr<Edit::Object> o)
    : ButtonControl(&list->rowContainer, 0, 0, 0, Window::Style::listItemHeight + 2), ListItemBase(list, this)
{
  takesContextMenu = true;
  const int H = Window::Style::listItemHeight;
  const int side = std::max(1, H - 6);
  // Holds both switches at the row's right end. With H 24 the box is 42 wide and side is 18: the
  // lock covers 0 to 18, the enable switch 21 to 39, and 3 pixels remain as margin.
  box = std::make_unique<Control::LayoutControl>(this, -(2 * H - 6), 3, 2 * H - 6, side);
  lockButton =
      std::make_unique<FaceKeepingButton<Control::CheckBitmapButtonControl>>(box.get(), 0, 0, side, side, false);
  lockButton->checkedBitmap = bitmapOf(bitmaps, 144);
  lockButton->uncheckedBitmap = bitmapOf(bitmaps, 145);
  lockButton->toolTip = L"プレビュー編集の操作をロック";
  // Asked for at paint time, so the lock's background follows the row's selected and hovered
  // colours.
  lockButton->backgroundCallback = [this](bool) { return &brushes->get(stateBrushIndex(highlighted())); };
  // Reads object when the switch is used, not when the row is made, since setObject can give the
  // row another one.
  lockButton->setCheckCallback([this](Control::CheckButtonControl* b) {
    if (object)
      Edit::EditCommand::setLockTargetObject(object, b->checked);
  });
  enableButton = std::make_unique<FaceKeepingButton<Control::CheckButtonControl>>(box.get(), H - 3, 0, side, side);
  enableButton->setCheckCallback([this](Control::CheckButtonControl* b) {
    if (object)
      Edit::EditCommand::setEnableTargetObject(object, b->checked);
  });
  onClick = [this](Control::ButtonControl*) { press(); };
  // Comes last because it writes to both switches, which must exist by then.
  setObject(std::move(o));
}

ObjectButtonControl::~ObjectButtonControl()
{
  // The switches were created inside the box, so they go before it.
  enableButton.reset();
  lockButton.reset();
  box.reset();
}

// The effect's type is tested first, then special cases by name, then the media. An object without
// effects and an unlisted type share the fallback 154.
int ObjectButtonControl::iconResource(const Edit::Object& o)
{
  Effect::EffectBase* e = firstEffect(o);
  if (!e)
    return 154;
  switch (e->type) {
  case EffectType::Input:
    // Clipping outranks the name and media tests, so a clipping text object gets 147, not 156.
    if (o.clipping)
      return 147;
    if (named(*e, L"動画ファイル") || named(*e, L"シーン"))
      return 150;
    if (named(*e, L"テキスト"))
      return 156;
    return e->media == MediaType::Audio ? 142 : 151;
  case EffectType::Control:
    if (named(*e, L"カメラ制御"))
      return 138;
    if (named(*e, L"グループ制御") || named(*e, L"グループ制御(音声)"))
      return 152;
    return 154;
  case EffectType::Filter:
    return e->media == MediaType::Video ? 155 : 154;
  default:
    return 154;
  }
}

void ObjectButtonControl::setObject(const std::shared_ptr<Edit::Object>& o)
{
  if (o != object) {
    object = o;
    const int resource = object ? iconResource(*object) : 0;
    // Different objects often share a picture, and then the search through the bitmaps is skipped.
    if (resource != iconResource_) {
      iconResource_ = resource;
      icon = object ? bitmapOf(bitmaps, resource) : nullptr;
    }
  }
  Effect::EffectBase* e = object ? firstEffect(*object) : nullptr;
  // Read again on every call, even for the same object, because an edit may have changed the
  // flags. Without a first effect both switches are off.
  lockButton->checked = e && e->locked;
  enableButton->checked = e && !e->disabled;
  const wchar_t* tip = e && e->type == EffectType::Filter ? L"フィルタ効果の有効・無効" : L"オブジェクトの表示・非表示";
  if (enableButton->toolTip != tip)
    enableButton->toolTip = tip;
  // Sound has nothing to lock in the preview.
  lockButton->hitTestable = !(e && e->media == MediaType::Audio);
}

void ObjectButtonControl::press()
{
  Edit::EditService* edit = Edit::EditService::Get();
  Edit::Scene* scene = currentScene();
  if (!edit || !scene || !object)
    return;
  const bool ctrl = mouse && mouse->keyState(Window::VK_CONTROL);
  // A plain click moves the focus to this object before selecting it; a Ctrl click leaves the
  // focus alone.
  if (!ctrl) {
    edit->setFocusObject(object);
  } else if (scene->selection.empty() && scene->focusObject) {
    // The focused object looks selected while the selection is empty, so the first Ctrl click
    // takes it in as well: with A focused, Ctrl-clicking B selects A and B.
    edit->selectObjectOrGroup(this, scene->focusObject, false);
  }
  edit->selectObjectOrGroup(this, object, false);
}

// Key and mouse release both finish what press() began, passing the same row that was given to
// selectObjectOrGroup.
void ObjectButtonControl::procKeyRelease()
{
  if (Edit::EditService* edit = Edit::EditService::Get())
    edit->clearSelectionUnlessAdditive(this);
}

void ObjectButtonControl::procMouseRelease()
{
  ButtonControl::procMouseRelease();
  if (Edit::EditService* edit = Edit::EditService::Get())
    edit->clearSelectionUnlessAdditive(this);
}

void ObjectButtonControl::procContextMenu(int x, int y)
{
  Edit::EditService* edit = Edit::EditService::Get();
  Edit::Scene* scene = currentScene();
  const bool ctrl = mouse && mouse->keyState(Window::VK_CONTROL);
  // The panel builds its menu from the scene's selection, so the object is selected before the
  // menu opens. Ctrl with an existing selection skips this, which keeps a multiple selection for
  // the menu to act on.
  if (edit && scene && object && (!ctrl || scene->selection.empty()))
    edit->selectObjectOrGroup(this, object, false);
  if (ObjectListComponent* owner = ObjectListComponent::Get())
    owner->procContextMenu(x, y);
}

void ObjectButtonControl::procMouseHover()
{
  Edit::EditService* edit = Edit::EditService::Get();
  Effect::EffectBase* e = object ? firstEffect(*object) : nullptr;
  if (!edit || !e)
    return;
  // Gives the layer and the full effect name, which the row itself may show cut.
  Window::ToolTips::showAtCursor(edit->getLayerName(object->layerIndex) + L" : " + e->getDisplayName(), -1);
}

void ObjectButtonControl::procMove()
{
  // The box is placed first, since the switches' positions are relative to it.
  box->procPlace();
  lockButton->procPlace();
  enableButton->procPlace();
}

const QStaticText& ObjectButtonControl::shownText(const std::wstring& name, int width, const QFont& font)
{
  if (name != textSource_ || width != textWidth_ || font != textFont_) {
    textSource_ = name;
    textWidth_ = width;
    textFont_ = font;
    // cut as the text format cuts it; one line, every line break and tab a space
    QString shown = (*fontList)[Resource::TextFormatList::Control].trim(QString::fromStdWString(name), width);
    for (QChar& c : shown)
      if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
        c = QLatin1Char(' ');
    text_.setText(shown);
    // Keeps a name that looks like markup, such as "<b>a</b>", literal; the default format would
    // try to detect rich text.
    text_.setTextFormat(Qt::PlainText);
    // Does the layout now, for this font and no transform, so that drawing can reuse it.
    text_.prepare(QTransform(), font);
  }
  return text_;
}

void ObjectButtonControl::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f)
    return;
  const int H = Window::Style::listItemHeight;
  Effect::EffectBase* e = object ? firstEffect(*object) : nullptr;
  render.fillRect(0, 0, float(f.w), float(H), brushes->get(stateBrushIndex(highlighted())));
  if (icon && !icon->isNull())
    render.drawBitmap(*icon, 3, 3, H - 3, H - 3);
  if (e) {
    // The text is laid out again only when it, the width or the font changed: a cursor move
    // repaints every visible row.
    Resource::TextFormat& format = (*fontList)[Resource::TextFormatList::Control];
    const int textHeight = int(std::ceil(format.getLineHeight()));
    // The text runs from H to the switches' box: a row 300 wide with H 24 leaves 300 - 72 + 6 =
    // 234, from 24 to 258, where the 42-wide box begins. A narrow row would go negative and is
    // held at 0.
    const int width = std::max(0, f.w - 3 * H + 6);
    const QFont& font = format.font();
    const QStaticText& text = shownText(e->getDisplayName(), f.w - 3 * H + 6, font);
    const Media::Brush& brush = brushes->get(enabled ? Brushes::Text : Brushes::TextDisable);
    const int left = render.originX + H, top = render.originY + (H - textHeight) / 2;
    // as drawText: clipped to the text's rectangle, which reaches the area's edge at width 0
    const QRect r(left, top, width ? width : std::max(0, render.x + render.width - left), textHeight);
    // The pen below is built from a single colour, so a gradient goes through drawText, which
    // takes the whole brush.
    if (brush.gradient) {
      render.drawText(text.text().toStdWString(), font, brush, H, (H - textHeight) / 2, width, textHeight);
    } else {
      QPainter& p = render.painter();
      // Font, pen and clip are restored afterwards, because the switches are painted with the same
      // window's painter.
      p.save();
      p.setFont(font);
      p.setPen(QPen(QBrush(brush.color), 1));
      // Intersecting keeps a clip that is already set, so text can't spill out of a partly visible
      // row.
      p.setClipRect(r, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
      p.drawStaticText(r.topLeft(), text);
      p.restore();
    }
  }
  // Rows are made two pixels taller than H; this strip below the body separates them.
  render.fillRect(0, float(H), float(f.w), float(f.h), brushes->get(Brushes::Grouping));
  // Painted after the row's background, which would otherwise cover them.
  lockButton->procPaint();
  enableButton->procPaint();
}

bool ObjectButtonControl::highlighted() const
{
  Edit::Scene* scene = currentScene();
  if (!scene || !object)
    return false;
  // Focus counts only while the selection is empty; after that the object's own flag decides.
  return scene->selection.empty() ? scene->focusObject == object : object->selected;
}

int ObjectButtonControl::stateBrushIndex(bool selected) const
{
  // Selection outranks hover, so a selected row does not change colour under the mouse.
  if (selected)
    return Brushes::ButtonBodySelect;
  return hovered ? Brushes::ButtonBodyHover : Brushes::ButtonBody;
}

// ---- the panel ---------------------------------------------------------------------------------

ObjectListComponent::ObjectListComponent()
    : WindowClientRenderTarget(L"オブジェクトリスト", "Window.object.list", kPlacement, Window::FloatFrame),
      controls(this, 0, 0, priority, &clientRect, &clientRect),
      binding_(std::make_unique<Setting::SectionBinding>(section))
{
  header = std::make_unique<Control::TitleHeaderControl>(&controls, L"オブジェクトリスト");
  list = std::make_unique<Control::ListItemControl>(&controls, Window::Style::titleHeaderHeight + 2);
  // Edits and scene changes collect the objects anew, a cursor move first checks whether they
  // differ, and selection or focus changes merely repaint.
  if (eventService) {
    eventService->objectEdited.add(eventOwner(), [this](const std::shared_ptr<Edit::Object>&) { updateList(); });
    eventService->cursorFrame.add(eventOwner(), [this](int) { cursorMoved(); });
    eventService->sceneChanged.add(eventOwner(), [this](int) { updateList(); });
    eventService->selectionChanged.add(eventOwner(), [this] { list->procPaint(); });
    eventService->focusObject.add(eventOwner(), [this](const std::shared_ptr<Edit::Object>&) { list->procPaint(); });
  }
  updateList();
}

ObjectListComponent::~ObjectListComponent()
{
  list.reset();
  header.reset();
  binding_.reset(); // writes the section back
}

void ObjectListComponent::recreateInstance()
{
  if (!getPointer())
    throw System::makeException("System::Singleton<class Component::ObjectListComponent>::recreateInstance",
                                "singleton instance not created.");
  createInstance().procShow(true);
}

void ObjectListComponent::procShow(bool show)
{
  hide = show ? 0 : 1;
  updatePlacement(false);
  // Collects again on showing, so the rows match the present cursor and options.
  updateList();
}

void ObjectListComponent::collectObjects()
{
  objects.clear();
  Edit::Scene* scene = currentScene();
  if (!scene)
    return;
  const int highest = scene->getHighestLayer();
  // The highest layer is included, so 4 means layers 0 to 4, and the layer count limits it as
  // well.
  for (int layer = 0; layer <= highest && layer < scene->getLayerCount(); ++layer) {
    std::shared_ptr<Edit::Object> o = scene->getLayerEntry(layer).findObjectAt(scene->cursorFrame);
    Effect::EffectBase* e = o ? firstEffect(*o) : nullptr;
    if (!e)
      continue;
    // Kind and media must both be switched on: an audio input is left out when DisplayAudioObject
    // is 0, even with DisplayMediaObject at 1. Types not named in the switch are not listed.
    bool byType = false;
    switch (e->type) {
    case EffectType::Input:
      byType = DisplayMediaObject != 0;
      break;
    case EffectType::Control:
      byType = DisplayControlObject != 0;
      break;
    case EffectType::Filter:
      byType = DisplayFilterObject != 0;
      break;
    default:
      break;
    }
    // VideoAudio counts as video, so the audio option does not affect it; any media other than
    // these two falls under the audio option.
    const bool video = e->media == MediaType::Video || e->media == MediaType::VideoAudio;
    if (byType && (video ? DisplayVideoObject != 0 : DisplayAudioObject != 0))
      objects.push_back(std::move(o));
  }
}

void ObjectListComponent::updateList()
{
  collectObjects();
  showObjects();
}

void ObjectListComponent::cursorMoved()
{
  // A move among the same objects changes nothing the rows show (their states change only by
  // edits, selection and focus, which refresh the list themselves): no layout and no paint.
  const std::vector<std::shared_ptr<Edit::Object>> before = objects;
  // Overwrites objects, hence the copy above. The comparison is by pointer and order, so an edited
  // but identical object counts as unchanged.
  collectObjects();
  if (objects == before && list->items.size() == objects.size())
    return;
  // as many rows as before: they stay where they are and only take their objects
  showObjects(list->items.size() != objects.size());
}

void ObjectListComponent::showObjects(bool layout)
{
  if (list->items.size() == objects.size()) {
    // The cast relies on this method being where rows are added, all of them ObjectButtonControl.
    for (size_t i = 0; i < objects.size(); ++i)
      static_cast<ObjectButtonControl*>(list->items[i])->setObject(objects[i]);
  } else {
    // A different count rebuilds all rows, not just the missing ones, and new rows have no
    // position yet, so layout is forced.
    list->clearItems();
    for (const auto& o : objects)
      list->items.push_back(new ObjectButtonControl(list.get(), o));
    layout = true;
  }
  if (layout) {
    // Item layout comes before procMove, and both before the paint, which needs the final
    // positions.
    list->updateItemLayout();
    list->procMove();
  }
  list->procPaint();
}

void ObjectListComponent::procMove() { controls.layout(); }

void ObjectListComponent::procPaint() { paintControls(controls); }

void ObjectListComponent::procMenu(Window::BaseMenu& menu)
{
  {
    Window::BaseMenu options(menu, L"オプション");
    auto toggle = [this, &options](const wchar_t* text, std::int32_t* value) {
      // The item's action captures the option's address by value and not the submenu, so it does
      // not depend on options still existing. The check mark shows the value at the time the menu
      // is built.
      options
          .insertItem(text,
                      [this, value] {
                        *value = *value ? 0 : 1;
                        updateList();
                      })
          .setChecked(*value != 0);
    };
    toggle(L"メディアオブジェクトを表示する", &DisplayMediaObject);
    toggle(L"フィルタオブジェクトを表示する", &DisplayFilterObject);
    toggle(L"制御オブジェクトを表示する", &DisplayControlObject);
    options.insertSeparator();
    toggle(L"映像(画像)系のオブジェクトを表示する", &DisplayVideoObject);
    toggle(L"音声系のオブジェクトを表示する", &DisplayAudioObject);
  }
  WindowClient::procMenu(menu);
}

void ObjectListComponent::procContextMenu(int, int)
{
  Edit::EditService* edit = Edit::EditService::Get();
  Edit::Scene* scene = currentScene();
  Window::PopupMenu menu;
  if (edit && scene) {
    // With nothing selected only pasting is offered, greyed out while the object clipboard is
    // empty.
    if (scene->selection.empty()) {
      menu.insertItem(L"貼り付け", [] { Edit::EditCommand::pasteObject(); })
          .setEnabled(!edit->getObjectClipboard().empty());
    } else {
      Edit::EditCommand::appendEditMenuItems(menu);
      menu.insertSeparator();
      // Adjusting the layer range needs a control object and at least one other object in the
      // selection.
      if (scene->selection.objects.size() > 1 && scene->selection.controlObjectSelected) {
        menu.insertItem(L"対象レイヤー範囲を調整", [] { Edit::EditCommand::adjustLayerRange(); });
        menu.insertSeparator();
      }
      Edit::EditCommand::appendGroupMenuItems(menu);
    }
    menu.insertSeparator();
  }
  // Added even without a scene, so the display options stay reachable.
  procMenu(menu);
  menu.show();
}

} // namespace Component
