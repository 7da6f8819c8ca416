// The completion sound: a WAV file started on a device of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Media/Audio/SoundPlayer.h"
#include "TestSupport.h"

namespace {

std::string wavFile(std::uint32_t frames)
{
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s.push_back(char((v >> (8 * i)) & 0xFF));
    return s;
  };
  const std::uint32_t data = frames * 4;
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) + le(44100 * 4, 4) +
         le(4, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

TEST(SoundPlayer, PlaysAWavFileAndRefusesWhatIsNone)
{
  TestSupport::TempDir dir("tavrin2-sound");
  TestSupport::writeFile(dir / "done.wav", wavFile(4410));
  TestSupport::writeFile(dir / "text.wav", "not a sound");
  Media::SoundPlayer player;
  // Whether the test machine's driver gives a second device or none, a good file never fails.
  EXPECT_NO_THROW(player.playFile((dir / "done.wav").wstring(), "Test"));
  for (const char* bad : {"missing.wav", "text.wav"}) {
    const std::string text = TestSupport::exceptionText(
        [&] { player.playFile((dir / bad).wstring(), "Plugin::OutputService::outputFileEnd"); });
    EXPECT_EQ(text.rfind("PlaySound() failed.", 0), 0u) << bad << ": " << text;
    EXPECT_NE(text.find("Plugin::OutputService::outputFileEnd()"), std::string::npos);
  }
}

} // namespace
