/*
 * Converts text between CP932 and wide strings with iconv. Each direction creates a local
 * converter object, which raises a process-wide atomic counter and closes its descriptor on
 * leaving the scope. Empty input returns before a converter is created, and if iconv does not
 * offer the conversion the result is an empty string.
 */
#include "Platform/CodePage.h"

#include <atomic>
#include <cerrno>
#include <iconv.h>

namespace Platform {
namespace {

std::atomic<long> g_opened{0};

// iconv descriptors keep conversion state, so each conversion opens its own.
class Iconv {
public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) { ++g_opened; }
  ~Iconv()
  {
    if (ok()) {
      iconv_close(cd_);
    }
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

private:
  iconv_t cd_;
};

} // namespace

long cp932ConvertersOpened() { return g_opened.load(); }

std::wstring cp932ToWide(std::string_view bytes)
{
  std::wstring out;
  if (bytes.empty()) {
    return out;
  }
  Iconv cv("UTF-32LE", "CP932");
  if (!cv.ok()) {
    return out;
  }
  std::string in(bytes);
  char* src = in.data();
  size_t srcLeft = in.size();
  std::u32string buf(in.size() + 4, U'\0');
  while (srcLeft > 0) {
    char* dst = reinterpret_cast<char*>(buf.data());
    size_t dstLeft = buf.size() * sizeof(char32_t);
    // iconv moves src past the input it used and dst past its output, so characters decoded before
    // a bad byte are kept. For the bytes 41 81, 'A' is produced first and the lone lead byte then
    // becomes U+FFFD.
    const size_t r = iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft);
    const size_t produced = (buf.size() * sizeof(char32_t) - dstLeft) / sizeof(char32_t);
    for (size_t i = 0; i < produced; ++i) {
      out.push_back(static_cast<wchar_t>(buf[i]));
    }
    if (r == static_cast<size_t>(-1)) {
      // A full buffer is no input error: the next pass goes on at src and fills the buffer from
      // its start again.
      if (errno == E2BIG) {
        continue;
      }
      // An invalid or truncated sequence: replace one byte and go on.
      out.push_back(L'\xFFFD');
      ++src;
      --srcLeft;
      iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string wideToCp932(std::wstring_view text)
{
  std::string out;
  if (text.empty()) {
    return out;
  }
  Iconv cv("CP932", "UTF-32LE");
  if (!cv.ok()) {
    return out;
  }
  // One character at a time, so that a character without a mapping becomes '?'.
  for (wchar_t wc : text) {
    char32_t c = static_cast<char32_t>(wc);
    char* src = reinterpret_cast<char*>(&c);
    size_t srcLeft = sizeof(c);
    char buf[8];
    char* dst = buf;
    size_t dstLeft = sizeof(buf);
    if (iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
      out.push_back('?');
      // The null arguments put the converter back into its initial state, so a failed character
      // does not affect the next one.
      iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    out.append(buf, sizeof(buf) - dstLeft);
  }
  return out;
}

} // namespace Platform
