#pragma once
// The dialogs of the output writers, given to them at start-up: the save dialog with the writer's
// panel (its information and settings text and the settings button), and the settings dialogs of
// the AVI, JPEG, sequence and PNG writers.
namespace Menu {

void installOutputDialogs();
void removeOutputDialogs();

} // namespace Menu
