#pragma once
// Connects the edit service to the layers above it: the dialog kit's dialogs, the footer's
// progress text, the modal scopes that hold back auto backup, the input dispatcher's holder of a
// selection made by clicking, and the frame image copied to the clipboard (render service and
// clipboard).
namespace Edit {
class EditService;
}

namespace Startup {

void installEditServiceHooks(Edit::EditService& edit);
// Takes the dialogs and the clipboard's command handler out again (the other hooks go with the
// service).
void removeEditServiceHooks();

} // namespace Startup
