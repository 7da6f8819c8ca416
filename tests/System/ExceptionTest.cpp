/*
 * Checks the exception builders and the guard that turns a fault signal into a record. A builder
 * makes two texts from the same parts: the multi-line box text carried by what(), and a single log
 * line written while the exception is being built. The expected strings pin both layouts, so a
 * change to either has to be made here too. The guard fills the same kind of record that the
 * structured exception builders print.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "LogCapture.h"
#include "Platform/SignalGuard.h"
#include "System/Exception.h"
#include "TestSupport.h"

using TestSupport::LogCapture;

namespace {
std::string boxOf(const std::exception& e) { return e.what(); }
} // namespace

TEST(Exception, TextsOfEveryBuilder)
{
  struct Case {
    std::function<std::runtime_error()> build;
    std::string box;
    std::string log;
  };
  // Only address and code are set; the module keeps its initial state, which the builders print as
  // "unknown".
  System::StructuredExceptionInfo info;
  info.address = reinterpret_cast<void*>(0x1234);
  info.code = 0xC0000005u;
  // The cases cover a note with a bare percent sign, which must come through as plain text, a
  // missing note, which drops its whole block, and wide arguments, which arrive as UTF-8.
  const Case cases[] = {
      {[] { return System::makeException("A::b", "bad thing.", "note 100%"); },
       "bad thing.\n\n[Note]\nnote 100%\n\n[Place]\nA::b()", "bad thing. in A::b() [note 100%]"},
      {[] { return System::makeException("A::b", "bad thing."); }, "bad thing.\n\n[Place]\nA::b()",
       "bad thing. in A::b()"},
      {[] { return System::makeFormattedException("A::b", "bad index.", L"%d/%ls", 3, L"x"); },
       "bad index.\n\n[Note]\n3/x\n\n[Place]\nA::b()", "bad index. in A::b() [3/x]"},
      {[] {
         // The box puts the code before the system's message, the log line after it.
         return System::makeHresultException("open", "System::File::open", static_cast<System::HRESULT>(0x80070002));
       },
       "open() failed.\n\n[Note]\nHRESULT: 0x80070002\nNo such file or directory\n\n[Place]\nSystem::File::open()",
       "open() failed in System::File::open() [No such file or directory] (HRESULT: 0x80070002)"},
      {[] { return System::makeErrorCodeException("System::File::readBlock", 30); },
       "The system cannot read from the specified device.\n\n[Place]\nSystem::File::readBlock()",
       "The system cannot read from the specified device. in System::File::readBlock()"},
      {[] { return System::makeErrorCodeException("System::DataBuffer::allocMemory", 14); },
       "Not enough memory resources are available to complete this "
       "operation.\n\n[Place]\nSystem::DataBuffer::allocMemory()",
       "Not enough memory resources are available to complete this operation. in System::DataBuffer::allocMemory()"},
      {[&] { return System::makeStructuredException("func", "P::q", info); },
       "func() structured exception\n\n[Note]\nCode: 0xC0000005\nAddress 0x0000000000001234\nModule: "
       "unknown\n\n[Place]\nP::q()",
       "func() structured exception in P::q() [Code: 0xC0000005 Address: 0x0000000000001234 Module: unknown]"},
      {[&] { return System::makePluginStructuredException("func", "P::q", info, L"\u30D7.tvf2"); },
       "func() structured exception\n\n[Note]\nCode: 0xC0000005\nAddress 0x0000000000001234\nModule: "
       "unknown\n\n[Place]\nP::q()"
       "\n\n[Plugin]\n\xE3\x83\x97.tvf2",
       "func() structured exception in P::q() [Code: 0xC0000005 Address: 0x0000000000001234 Module: unknown Plugin: "
       "\xE3\x83\x97.tvf2]"},
  };
  for (const Case& c : cases) {
    // The capture has to exist before build() runs, because the line is logged when the exception
    // is made, not when it is thrown. A new capture per case keeps the count at one.
    LogCapture log;
    const std::runtime_error e = c.build();
    EXPECT_EQ(boxOf(e), c.box);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << c.box;
    EXPECT_EQ(lines[0].level, "ERROR");
    EXPECT_EQ(lines[0].place, "Exception");
    EXPECT_EQ(lines[0].text, c.log);
  }
}

TEST(Exception, LastErrorMapsErrnoIntoTheWin32Facility)
{
  LogCapture log;
  // ENOENT is 2 on Linux, so it becomes 0x80070002: the Win32 facility in the upper half, the
  // error number in the lower.
  errno = ENOENT;
  EXPECT_NE(boxOf(System::makeLastErrorException("open", "P")).find("HRESULT: 0x80070002\nNo such file or directory"),
            std::string::npos);
  // Zero is passed through as 0x00000000 and does not get the facility bits, which would give
  // 0x80070000.
  errno = 0;
  const std::string zero = boxOf(System::makeLastErrorException("open", "P"));
  EXPECT_NE(zero.find("HRESULT: 0x00000000"), std::string::npos);
  // Index 1 is the line of this second call; the ENOENT call above logged index 0.
  EXPECT_NE(log.lines()[1].text.find("(HRESULT: 0x00000000)"), std::string::npos);
}

TEST(Exception, BoxTextIsCutAt1023Bytes)
{
  LogCapture log;
  // The message alone is longer than the limit, so the cut applies whatever the builder appends
  // after it.
  const std::string longMessage(2000, 'm');
  EXPECT_EQ(boxOf(System::makeException("P", longMessage.c_str())).size(), 1023u);
}

namespace {
void faultUnmapped() { TestSupport::faultOnUnmappedPage(); }
} // namespace

TEST(Exception, FaultGuardTurnsASignalIntoTheStructuredRecord)
{
  System::StructuredExceptionInfo info;
  EXPECT_TRUE(Platform::runGuarded([] {}, info));
  // False means the function was left through a fault; true, as for the empty one above, means it
  // ran to its end.
  EXPECT_FALSE(Platform::runGuarded(faultUnmapped, info));
  EXPECT_EQ(info.code, 0xC0000005u);
  // The faulting instruction lies in the test program itself.
  EXPECT_STREQ(info.module, "test_System");
  // A C++ exception passes through the guard unchanged, and the guard keeps working afterwards.
  EXPECT_THROW(Platform::runGuarded([] { throw std::logic_error("x"); }, info), std::logic_error);
  // Also shows that the guard still works after an earlier fault and after an exception has passed
  // through it.
  EXPECT_FALSE(Platform::runGuarded([] { raise(SIGFPE); }, info));
  // The mask drops the low byte, so any code from 0xC0000000 to 0xC00000FF is accepted for this
  // signal.
  EXPECT_EQ(info.code & 0xFFFFFF00u, 0xC0000000u);

  // Every thread has its own guard, nested guards unwind to the inner one.
  bool innerCaught = false, outerReturned = false;
  // The inner guard takes the fault and returns false, which sets innerCaught. The outer function
  // then finishes normally, so its guard returns true. Each level has its own record.
  std::thread t([&] {
    System::StructuredExceptionInfo a, b;
    outerReturned = Platform::runGuarded([&] { innerCaught = !Platform::runGuarded(faultUnmapped, b); }, a);
  });
  // The flags are written by the thread, so they may be read only after the join.
  t.join();
  EXPECT_TRUE(innerCaught);
  EXPECT_TRUE(outerReturned);

  // Calls the filter directly, with no signal raised, for an address that belongs to no loaded
  // module.
  System::StructuredExceptionInfo outside;
  System::filterStructuredException(reinterpret_cast<void*>(0x10), 0xC0000005u, outside);
  EXPECT_STREQ(outside.module, "unknown");
}
