#pragma once
// The test seam of every box: while an AnswerSeam lives, boxes are not shown; each call is
// recorded with its text and title and answered from a queue of prepared answers (when the queue
// is empty, with the box's default button, as pressing Enter would).
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace Dialog {

class AnswerSeam {
public:
  // The box's result; None when the box could not be shown (no screen).
  enum Answer { None = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };
  // Error, Information and Warning have OK only; Confirm is the warning OK/Cancel question,
  // YesNoCancel the warning question with Yes, No and Cancel.
  enum Kind { Error, Confirm, Information, Warning, YesNoCancel };

  struct Call {
    Kind kind;
    std::wstring text;
    std::wstring title;
    int defaultAnswer;
    int answer;
    bool modal = true; // shown inside the modal scope (playback stopped, other windows disabled)
  };

  AnswerSeam();
  ~AnswerSeam();
  AnswerSeam(const AnswerSeam&) = delete;
  AnswerSeam& operator=(const AnswerSeam&) = delete;

  void push(int answer);
  std::vector<Call> calls() const;
  void clear();

  // Used by the box code: the active seam, or null.
  static AnswerSeam* active();
  int answer(Kind kind, const std::wstring& text, const std::wstring& title, int defaultAnswer, bool modal = true);

private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::vector<Call> calls_;
  AnswerSeam* previous_;
};

} // namespace Dialog
