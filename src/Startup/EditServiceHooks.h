#pragma once
// Connects the edit service to the layers above it: the dialog kit's dialogs, the footer's
// progress text, the modal scopes that hold back auto backup, the input dispatcher's holder of a
// selection made by clicking, the frame image copied to the clipboard (render service and
// clipboard), and the save question before the main window closes.
namespace Edit {
class EditService;
}

namespace Startup {

void installEditServiceHooks(Edit::EditService& edit);
// Takes the dialogs, the close question and the clipboard's command handler out again (the other
// hooks go with the service).
void removeEditServiceHooks();

} // namespace Startup
