#pragma once
// Members of a Tab focus group: Tab moves the keyboard focus to the next member that can take it
// (Shift+Tab to the previous one). Every member holds the same shared list.
#include <memory>
#include <vector>

namespace Control {

class EditFocusGroup {
public:
  EditFocusGroup() = default;
  EditFocusGroup(const EditFocusGroup&) = delete;
  EditFocusGroup& operator=(const EditFocusGroup&) = delete;
  // A member that goes breaks up the whole group.
  virtual ~EditFocusGroup()
  {
    if (focusGroup)
      focusGroup->clear();
  }

  virtual void setGroupFocus(bool on) = 0;
  virtual bool canTakeFocus() = 0;

  std::shared_ptr<std::vector<EditFocusGroup*>> focusGroup;
};

} // namespace Control
