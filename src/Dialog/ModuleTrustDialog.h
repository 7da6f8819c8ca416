#pragma once
// The trust question for a plug-in or script met for the first time (check mode) or dropped for
// installation (install mode), built on the dialog kit; installed as the trust list's dialog.
#include <string>

namespace Dialog {

// True when the user trusts the module.
bool showModuleTrustDialog(bool installMode, const std::wstring& key);
// Makes it the dialog of Plugin::ModuleService (start-up, after the window service).
void installModuleTrustDialog();
void removeModuleTrustDialog();

} // namespace Dialog
