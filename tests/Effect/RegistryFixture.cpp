/*
 * Builds a small installation in a temporary folder, points the file name variables at it and only
 * then starts the services and the registry, so that they find these configuration files. Teardown
 * goes the other way, dropping the registry while the settings are still held. The helpers turn an
 * effect into its ini text and ini text into a model.
 */
#include "RegistryFixture.h"

#include "Effect/EffectBase.h"
#include "GpuTestSupport.h"
#include "Setting/SettingService.h"
#include "System/FileName.h"
#include "System/Text.h"

namespace EffectTest {

namespace fs = std::filesystem;

void RegistryFixture::SetUp()
{
  TestSupport::writeFile(install / "system.conf", "[Config]\nShadowBufferSize=1024\n"
                                                  "[PresetExclude]\n標準描画=X|Y\n"
                                                  "[YUV2RGB]\n0=BT.601,0,1,0,1.402,1,-0.344,-0.714,1,1.772,0\n"
                                                  "1=BT.709,720,1,0,1.5748,1,-0.1873,-0.4681,1,1.8556,0\n");
  TestSupport::writeFile(install / "style.conf", "[Layout]\nTitleHeaderHeight=22\n");
  // Gives the tests one legacy name, 旧座標, which resolves to 座標.
  TestSupport::writeFile(install / "effect.conf", "[OldScript]\n旧座標=座標\n"
                                                  "[OldScript.座標]\ntrack0=X\ntrack1=Y\n");
  System::FileName::initializeVariableList(System::utf8ToWide(install.path().string()));
  // With an error code, a folder that is not there does not throw.
  std::error_code error;
  fs::remove_all(defaultFolder(), error);
  fs::create_directories(defaultFolder(), error);
  Setting::SettingService::acquire();
  GpuTest::service();
  registry = std::make_unique<Effect::EffectService>();
}

void RegistryFixture::TearDown()
{
  registry.reset();
  Setting::SettingService::release();
  const fs::path appData(System::wideToUtf8(System::FileName::getVariable(L"%AppData%")));
  std::error_code error;
  fs::remove(appData / "tavrin2.ini", error);
  fs::remove_all(defaultFolder(), error);
  // Comes last, as the paths removed above are still expanded from the test's variables.
  System::FileName::initializeVariableList();
}

fs::path RegistryFixture::defaultFolder() const
{
  return fs::path(System::wideToUtf8(System::FileName::toExpandedPath(L"%Default%")));
}

std::string RegistryFixture::sectionText(const Effect::EffectBase& effect)
{
  TestSupport::TempDir dir;
  const std::wstring path = System::utf8ToWide((dir / "s.ini").string());
  {
    // The writer is closed and destroyed before the file is read back.
    System::IniFile::Save writer(path);
    effect.saveIniSectionParameter(writer);
    writer.close();
  }
  return TestSupport::readFile(dir / "s.ini");
}

System::IniFile& RegistryFixture::parse(const std::string& text)
{
  // Held by pointer, so references returned earlier stay valid when the vector grows.
  models.push_back(std::make_unique<System::IniFile>());
  models.back()->loadMemory(text);
  return *models.back();
}

} // namespace EffectTest
