#pragma once
// Connects the edit commands to the dialog kit: the length dialog, the number input and the alias
// dialog they ask through (Edit::EditCommandHost).
namespace Startup {

void installEditCommandHooks();
void removeEditCommandHooks();

} // namespace Startup
