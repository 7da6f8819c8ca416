/*
 * Connects the edit commands to the dialogs that ask for a frame length, a number or an alias
 * name. installEditCommandHooks() stores three functions in the command host's hooks, and
 * removeEditCommandHooks() sets the same three back to null. The length and number functions write
 * the caller's value only after create() succeeds.
 */
#include "Startup/EditCommandHooks.h"

#include <cmath>

#include "Dialog/DialogHost.h"
#include "Dialog/DialogItemNumber.h"
#include "Dialog/FrameLengthDialog.h"
#include "Dialog/InputDialogs.h"
#include "Edit/Command/EditCommandHost.h"

namespace Startup {

namespace {

constexpr int kMaximumFrames = 2000000000;

bool askFrameLength(const std::wstring& title, int rate, int scale, int& frames)
{
  Dialog::FrameLengthDialog dialog(title, rate, scale);
  // With rate 30 and scale 1 a frame lasts 1/30 s, so 90 frames show as 3 seconds and the limit
  // becomes 66666666.666667. A rate of 0 or less gives 0 seconds per frame instead of a division
  // by zero.
  const double perFrame = rate > 0 ? static_cast<double>(scale) / rate : 0.0;
  // The seconds field shows six decimals: its limit is rounded up to them, so that the longest
  // frame count, written there as seconds, is not refused.
  const double maximumSeconds = std::ceil(kMaximumFrames * perFrame * 1e6) / 1e6;
  dialog.addLengthRows(frames * perFrame, 0.0, maximumSeconds, frames, 0, kMaximumFrames);
  if (!dialog.create())
    return false;
  frames = dialog.framesRow->value;
  return true;
}

bool askNumber(const std::wstring& title, const std::wstring& caption, double& value, double minimum, double maximum)
{
  Dialog::InputNumberDialog dialog(title);
  auto& row = dialog.addNumber(caption, value, minimum, maximum);
  if (!dialog.create(0, Dialog::mainWindow()))
    return false;
  value = row.value;
  return true;
}

bool askAliasName(const std::wstring& subtitle, std::wstring& name, std::wstring& label,
                  const std::vector<std::wstring>& labels)
{
  Dialog::AliasDialog dialog(subtitle);
  return dialog.show(L"エイリアス名", name, label, labels);
}

} // namespace

void installEditCommandHooks()
{
  auto& hooks = Edit::EditCommandHost::hooks();
  hooks.frameLength = askFrameLength;
  hooks.inputNumber = askNumber;
  hooks.aliasName = askAliasName;
}

void removeEditCommandHooks()
{
  auto& hooks = Edit::EditCommandHost::hooks();
  hooks.frameLength = nullptr;
  hooks.inputNumber = nullptr;
  hooks.aliasName = nullptr;
}

} // namespace Startup
