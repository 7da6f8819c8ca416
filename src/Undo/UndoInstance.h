#pragma once
// Mix-in of panels and controls that record undo: an uncounted pointer to the undo service.

namespace Undo {

class UndoService;

class UndoInstance {
public:
  explicit UndoInstance(UndoService* service) : undoService(service) {}

protected:
  UndoService* undoService;
};

} // namespace Undo
