#pragma once
// The commands other threads hand to the UI thread (the command number of the posted event).
// Heap payloads are posted owned by their event (EventService::postCommand with a unique_ptr);
// the UI thread borrows them.
namespace Event {

enum EventCommandType : int {
  RenderedVideoFrame = 0,     // payload: frame; list 7 with (1, frame)
  RenderedAudioFrame = 1,     // payload: frame; list 8 with (1, frame)
  WaveformReady = 2,          // list 9
  PluginEditSection = 3,      // sent; payload: plug-in callback
  PluginEditSectionParam = 4, // sent; payload: {user value, callback}
  ThrowException = 5,         // payload: std::runtime_error*, thrown again on the UI thread
  ShowException = 6,          // payload: std::runtime_error*, shown in the exception box
  ShowError = 7,              // payload: std::wstring*, shown unchanged in the error box
  UpdateLayout = 8,           // layout of docked panels and floating frames
  CopyImage = 9,              // posted; payload: shared_ptr<Media::ImageBuffer>*, put on the clipboard
  OutputFileEnd = 10,         // the file export ended
};

} // namespace Event
