/*
 * Runs a function so that a memory, bus, arithmetic or illegal-instruction fault inside it becomes
 * a false result. runGuarded() installs the process-wide handlers once, provides an alternate
 * stack for the thread and publishes a Guard through a thread-local pointer. The handler fills in
 * that Guard's info and jumps back to runGuarded(); on a thread without a Guard it passes the
 * signal to the earlier handler. Calls can nest, since each one saves the outer pointer and puts
 * it back.
 */
#include "Platform/SignalGuard.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <ucontext.h>
#include <vector>

namespace Platform {
namespace {

struct Guard {
  sigjmp_buf jump;
  System::StructuredExceptionInfo* info;
};

thread_local Guard* t_guard = nullptr;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[4];

// Windows exception codes, so the texts read the same as elsewhere.
std::uint32_t codeOf(int sig, int siCode)
{
  switch (sig) {
  case SIGSEGV:
    return 0xC0000005u; // access violation
  case SIGBUS:
    return 0xC0000006u; // in-page error
  case SIGILL:
    return 0xC000001Du; // illegal instruction
  case SIGFPE:
    switch (siCode) {
    case FPE_INTDIV:
      return 0xC0000094u;
    case FPE_INTOVF:
      return 0xC0000095u;
    case FPE_FLTDIV:
      return 0xC000008Eu;
    case FPE_FLTOVF:
      return 0xC0000091u;
    case FPE_FLTUND:
      return 0xC0000093u;
    case FPE_FLTINV:
      return 0xC0000090u;
    default:
      return 0xC0000090u;
    }
  default:
    return 0xC0000005u;
  }
}

void handler(int sig, siginfo_t* si, void* context)
{
  Guard* guard = t_guard;
  if (guard) {
    void* address = si ? si->si_addr : nullptr;
#if defined(__x86_64__)
    // The instruction pointer replaces si_addr, which for a memory fault is the address accessed
    // and not the code that accessed it.
    if (context) {
      address = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    }
#elif defined(__aarch64__)
    if (context) {
      address = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
    }
#endif
    System::filterStructuredException(address, codeOf(sig, si ? si->si_code : 0), *guard->info);
    siglongjmp(guard->jump, 1);
  }
  // Not ours: hand the fault to whoever was there before us.
  for (int i = 0; i < 4; ++i) {
    if (kSignals[i] != sig) {
      continue;
    }
    const struct sigaction& prev = g_previous[i];
    // The flag tells which member of the handler union is in use. The handler from
    // installRecoveryHandler() has no SA_SIGINFO and is reached through the second test.
    if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
      prev.sa_sigaction(sig, si, context);
      return;
    }
    if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler) {
      prev.sa_handler(sig);
      return;
    }
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void installOnce()
{
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 4; ++i) {
      struct sigaction sa {};
      sa.sa_sigaction = handler;
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
      sigemptyset(&sa.sa_mask);
      sigaction(kSignals[i], &sa, &g_previous[i]);
    }
  });
}

// A per-thread alternate stack, so that a stack overflow inside the guarded call is caught too.
void ensureAltStack()
{
  thread_local std::vector<char> stack;
  // A filled vector marks the thread as handled, so the work below is done once per thread.
  if (!stack.empty()) {
    return;
  }
  stack.resize(64 * 1024);
  stack_t ss{};
  ss.ss_sp = stack.data();
  ss.ss_size = stack.size();
  stack_t old{};
  if (sigaltstack(nullptr, &old) == 0 && !(old.ss_flags & SS_DISABLE)) {
    return; // the thread has one already
  }
  sigaltstack(&ss, nullptr);
}

struct Restore {
  Guard* previous;
  ~Restore() { t_guard = previous; }
};

} // namespace

bool runGuarded(const std::function<void()>& fn, System::StructuredExceptionInfo& info)
{
  installOnce();
  ensureAltStack();
  Guard guard;
  guard.info = &info;
  // Being volatile, the pointer is kept in memory and can be read after the jump.
  Guard* volatile previous = t_guard;
  if (sigsetjmp(guard.jump, 1) != 0) {
    // The jump bypasses the destructor of Restore, so the outer guard is put back by hand. Restore
    // covers a normal return and a C++ exception leaving fn.
    t_guard = previous;
    return false;
  }
  Restore restore{previous};
  t_guard = &guard;
  fn();
  return true;
}

} // namespace Platform
