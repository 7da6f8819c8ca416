#pragma once
// The dialogs the edit commands ask through, installed into Edit::EditCommandHost: the length
// dialog, the number input and the alias dialog of the kit, and the Ctrl key state of the window
// layer's key tracking.
namespace Dialog {

void installEditCommandHost();
void uninstallEditCommandHost();

} // namespace Dialog
