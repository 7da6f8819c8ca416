#pragma once
// Connects the edit service to the layers above it: the dialog kit's dialogs, the footer's
// progress text, the modal scopes that hold back auto backup and the input dispatcher's holder of
// a selection made by clicking.
namespace Edit {
class EditService;
}

namespace Startup {

void installEditServiceHooks(Edit::EditService& edit);
// Takes the dialogs out again (the other hooks go with the service).
void removeEditServiceHooks();

} // namespace Startup
