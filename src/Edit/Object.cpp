/*
 * Maps frames to sections and back, and keeps an object's group membership in step on both sides.
 * Boundaries are ascending offsets from the start frame, so n boundaries make n + 1 sections and
 * moving the whole object leaves them valid. A new boundary goes strictly inside a section, which
 * keeps the offsets distinct.
 */
#include "Edit/Object.h"

#include <algorithm>

#include "Edit/Group.h"
#include "Effect/EffectService.h"

namespace Edit {

Object::Object(int layer, int start, int end)
    : EffectManager(Effect::EffectService::Get()), startFrame(start), endFrame(end), layerIndex(layer)
{}

// The group holds plain pointers to its members, so the entry must go before the object does.
Object::~Object() { leaveGroup(); }

void Object::joinGroup(const std::shared_ptr<Group>& newGroup)
{
  leaveGroup();
  if (!newGroup)
    return;
  group = newGroup;
  group->members.insert(this);
}

void Object::leaveGroup()
{
  if (group) {
    group->members.erase(this);
    group.reset();
  }
}

// A boundary frame belongs to the section it opens: with start 100 and boundaries 10 and 25, frame
// 109 gives 0 and 110 gives 1.
int Object::getSectionIndex(int frame) const
{
  const int offset = frame - startFrame;
  return static_cast<int>(std::upper_bound(sections.begin(), sections.end(), offset) - sections.begin());
}

int Object::getSectionStart(int index) const
{
  if (index <= 0 || sections.empty())
    return startFrame;
  index = std::min<int>(index, static_cast<int>(sections.size()));
  return startFrame + sections[static_cast<size_t>(index - 1)];
}

// The end frame is inclusive, so the last section's length is one less than its number of frames.
int Object::getSectionLength(int index) const
{
  const int n = static_cast<int>(sections.size());
  if (n == 0)
    return endFrame - startFrame;
  if (index <= 0)
    return sections[0];
  if (index >= n)
    return endFrame - startFrame - sections[static_cast<size_t>(n - 1)];
  return sections[static_cast<size_t>(index)] - sections[static_cast<size_t>(index - 1)];
}

bool Object::isInnerSectionFrame(int frame) const
{
  const int index = getSectionIndex(frame);
  const int offset = frame - getSectionStart(index);
  return 0 < offset && offset < getSectionLength(index);
}

bool Object::canCreateSection(int frame) const
{
  for (int i = getSectionIndex(frame); i < sectionCount(); ++i)
    if (getSectionLength(i) > 1)
      return true;
  return false;
}

int Object::insertSection(int frame)
{
  int i = getSectionIndex(frame);
  for (; i < sectionCount(); ++i)
    if (getSectionLength(i) > 1)
      break;
  if (i >= sectionCount())
    return -1;
  const int s = getSectionStart(i);
  const int length = getSectionLength(i);
  // With start 100 and boundaries 10 and 25, frame 110 is already a boundary, so the new one goes
  // to 111.
  if (s >= frame)
    frame = s + 1;
  const int boundary = std::min(frame, s + length - 1) - startFrame;
  sections.insert(sections.begin() + i, boundary);
  return i;
}

bool Object::eraseSection(int index)
{
  if (index <= 0 || index > static_cast<int>(sections.size()))
    return false;
  sections.erase(sections.begin() + (index - 1));
  return true;
}

std::vector<int> Object::getFrameList() const
{
  std::vector<int> frames;
  frames.reserve(sections.size() + 2);
  frames.push_back(startFrame);
  for (int b : sections)
    frames.push_back(startFrame + b);
  frames.push_back(endFrame);
  return frames;
}

} // namespace Edit
