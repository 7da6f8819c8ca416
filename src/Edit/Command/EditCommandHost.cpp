/*
 * Keeps one shared set of hooks and passes each question to the matching one. The hook is tested
 * before the call, so when it is unset the caller's output arguments keep their values.
 */
#include "Edit/Command/EditCommandHost.h"

namespace Edit {

EditCommandHost::Hooks& EditCommandHost::hooks()
{
  // Built on first use and handed out by reference, so hooks installed later also take effect.
  static Hooks h;
  return h;
}

bool EditCommandHost::askFrameLength(const std::wstring& title, int rate, int scale, int& frames)
{
  return hooks().frameLength && hooks().frameLength(title, rate, scale, frames);
}

bool EditCommandHost::askNumber(const std::wstring& title, const std::wstring& caption, double& value, double minimum,
                                double maximum)
{
  return hooks().inputNumber && hooks().inputNumber(title, caption, value, minimum, maximum);
}

bool EditCommandHost::askAliasName(const std::wstring& subtitle, std::wstring& name, std::wstring& label,
                                   const std::vector<std::wstring>& labels)
{
  return hooks().aliasName && hooks().aliasName(subtitle, name, label, labels);
}

} // namespace Edit
