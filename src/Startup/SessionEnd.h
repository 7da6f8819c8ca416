#pragma once
// Every way out of the program asks the edit service's save question first: the main window's
// close (File > 終了, the close button), the desktop session manager's commit, and SIGTERM and
// SIGHUP (a session ending, `kill`, the terminal going away). Cancel keeps the program running.
//
// A signal may come with no one at the screen. Before its question is shown the project is
// written as the recovery project, which the next start offers; the question closes by itself
// after a time limit, and a second signal ends the program at once. Either way the end is the
// orderly one (resume project, settings) and the recovery project stays. An answered question
// removes the recovery project again.
//
// A signal during the start-up waits for the main loop, unless a box of the start-up is open or
// opens before: no one answers that box, so it is closed without an answer and the start-up is
// given up (Dialog::closeBoxes); what was made is released and the program ends.
#include <memory>

#include "Platform/SessionEndSignals.h"

class QSocketNotifier;
class QSessionManager;

namespace Startup {

class SessionEnd {
public:
  SessionEnd();
  ~SessionEnd();
  SessionEnd(const SessionEnd&) = delete;
  SessionEnd& operator=(const SessionEnd&) = delete;

  // Until watch: a noted signal closes the boxes of the start-up and is kept for the main loop.
  void watchStartUp();
  // From now until stopWatching, a noted signal and the session manager's commit are acted on
  // (a signal that came before is taken up now).
  void watch();
  void stopWatching();

  // A session-end signal on the UI thread.
  void signalled(int sig);
  // The session manager asks whether the session may end; interactive when the user may be
  // asked. True: it may.
  static bool commitData(bool interactive);

  // Asked before the main window closes: the save question, unless a session end has just
  // settled it (no edit since).
  static bool confirmQuit();
  // How long a signal's question waits for an answer (milliseconds).
  static void setAnswerTime(int milliseconds);

private:
  void endNow();
  void makeNotifier();

  Platform::SessionEndSignals signals_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool watching_ = false;
  bool ending_ = false; // the end was set going
  bool startingUp_ = false;
  int pending_ = 0; // a signal that came during the start-up
};

} // namespace Startup
