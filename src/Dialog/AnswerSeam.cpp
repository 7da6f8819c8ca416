/*
 * Links live seams through one global pointer and hands out prepared answers in the order they
 * were pushed. Each seam restores the one that was active before it, so seams must be destroyed in
 * reverse order of creation.
 */
#include "Dialog/AnswerSeam.h"

#include <atomic>

namespace Dialog {
namespace {
std::atomic<AnswerSeam*> g_active{nullptr};
}

AnswerSeam::AnswerSeam() : previous_(g_active.exchange(this)) {}
AnswerSeam::~AnswerSeam() { g_active = previous_; }

AnswerSeam* AnswerSeam::active() { return g_active.load(); }

void AnswerSeam::push(int answer)
{
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

std::vector<AnswerSeam::Call> AnswerSeam::calls() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

void AnswerSeam::clear()
{
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
  answers_.clear();
}

int AnswerSeam::answer(Kind kind, const std::wstring& text, const std::wstring& title, int defaultAnswer, bool modal)
{
  std::lock_guard<std::mutex> lock(mutex_);
  int a = defaultAnswer;
  if (!answers_.empty()) {
    // After a single push(Yes), the first call gets Yes and the second its own default.
    a = answers_.front();
    answers_.pop_front();
  }
  calls_.push_back({kind, text, title, defaultAnswer, a, modal});
  return a;
}

} // namespace Dialog
