#pragma once
// Stands in for the session-end message a desktop program gets: SIGTERM (a desktop session
// ending, `kill`) and SIGHUP (the terminal or session going away) end the program the way closing
// it does, without questions. The handler only notes the signal and makes an eventfd readable;
// the orderly end runs on the UI thread, which watches that descriptor.
namespace Platform {

class SessionEndSignals {
public:
  // Installs the handlers (one instance at a time); the previous handlers are kept.
  SessionEndSignals();
  // Puts the previous handlers back.
  ~SessionEndSignals();
  SessionEndSignals(const SessionEndSignals&) = delete;
  SessionEndSignals& operator=(const SessionEndSignals&) = delete;

  // Readable once a signal arrived; -1 when no descriptor could be made (the signals then keep
  // their previous handling).
  int descriptor() const { return fd_; }
  // Empties the descriptor; the number of the last signal noted, 0 when none came.
  int take();

private:
  int fd_ = -1;
};

} // namespace Platform
