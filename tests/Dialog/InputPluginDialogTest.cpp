// "入力プラグインの設定": reader order and extensions, and what OK and Cancel change.
#include <gtest/gtest.h>

#include <QMenu>
#include <atomic>
#include <chrono>
#include <thread>

#include "Cache/CacheService.h"

#include "Dialog/DialogHost.h"
#include "Dialog/DialogItemText.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/InputPluginDialog.h"
#include "DialogTestSupport.h"
#include "MediaTestSupport.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"

using Dialog::InputPluginDialog;

TEST(InputPluginDialog, ExtensionTextsKeepOnlyTheirAllowedCharactersLowerCased)
{
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"MP4, Mov", L"mp4,mov"},
      {L"avi;mkv.webm", L"avimkvwebm"}, // other separators are dropped, not made commas
      {L"a_b-c,ＡＢ,é", L"a_b-c,,"},
      {L"", L""},
  };
  for (const auto& [typed, kept] : cases) {
    EXPECT_EQ(InputPluginDialog::filterExtensionText(typed), kept);
  }
}

TEST(InputPluginDialog, OkReordersTheReadersAndStoresTheirExtensions)
{
  MediaTest::Services services;
  Plugin::InputService& input = services.input();
  Plugin::InputPlugin* wave = nullptr;
  Plugin::InputPlugin* avi = nullptr;
  for (const auto& reader : input.getReaderList()) {
    if (reader->name == L"Wave File Reader") {
      wave = reader.get();
    } else if (reader->name == L"AVI/AVI2 File Reader") {
      avi = reader.get();
    }
  }
  ASSERT_TRUE(wave && avi);
  const int generation = Plugin::InputService::getMediaGeneration();

  // Cancel changes nothing.
  Dialog::DialogSeam seam;
  seam.push([](Dialog::DialogTemplate& t) { DialogTest::pressEscape(t); });
  EXPECT_FALSE(InputPluginDialog().show());
  EXPECT_EQ(Plugin::InputService::getMediaGeneration(), generation);

  seam.push([&](Dialog::DialogTemplate& t) {
    auto& dialog = dynamic_cast<InputPluginDialog&>(t);
    auto* list = dialog.list;
    ASSERT_EQ(list->rowCount(), int(input.getReaderList().size()));
    EXPECT_EQ(list->getItem(0)->getText(0), input.getReaderList()[0]->name);
    // The WAV reader goes to the top through its context menu; the AVI reader claims ".mov" as well.
    for (auto* item : list->getItemViewList()) {
      Dialog::DialogItemText editor(L"", L"", false);
      if (&item->reader == wave) {
        // The popup answers with its first entry, "先頭に移動"; "プラグインの設定" is greyed
        // for a reader without settings.
        list->contextItem = item;
        list->menuPrepare();
        EXPECT_FALSE(list->contextMenu.menu->actions().back()->isEnabled());
        const Dialog::DialogHost host = Dialog::dialogHost();
        Dialog::DialogHost choosing = host;
        choosing.runPopup = [](QMenu& menu) { return menu.actions().at(0); };
        Dialog::setDialogHost(choosing);
        list->contextMenu.show();
        Dialog::setDialogHost(host);
      }
      if (&item->reader == avi) {
        editor.value = L"AVI; MOV";
        item->storeEditor(1, editor);
        EXPECT_EQ(item->getText(1), L"avimov");
        editor.value = L"avi,mov";
        item->storeEditor(1, editor);
      }
    }
    DialogTest::pressOk(t);
  });
  ASSERT_TRUE(InputPluginDialog().show());
  EXPECT_EQ(wave->priority, 0);
  EXPECT_EQ(avi->ext, L"avi,mov");
  EXPECT_EQ(input.getVideoTable().at(L"mov").front(), avi);
  EXPECT_EQ(input.getAudioTable().at(L"wav").front(), wave);
  EXPECT_NE(Plugin::InputService::getMediaGeneration(), generation);

  // An emptied cell goes back to the reader's own extensions.
  seam.push([&](Dialog::DialogTemplate& t) {
    for (auto* item : dynamic_cast<InputPluginDialog&>(t).list->getItemViewList()) {
      if (&item->reader == avi) {
        Dialog::DialogItemText editor(L"", L"", false);
        item->storeEditor(1, editor);
        EXPECT_EQ(item->getText(1), L"avi");
      }
    }
    DialogTest::pressOk(t);
  });
  ASSERT_TRUE(InputPluginDialog().show());
  EXPECT_EQ(avi->ext, L"");
  const auto mov = input.getVideoTable().find(L"mov");
  EXPECT_TRUE(mov == input.getVideoTable().end() || mov->second.front() != avi);
}

// While the dialog is open nothing is pre-loaded: a load already running has finished before it
// opens, loads queued behind it and while it is open do nothing; once the dialog has closed,
// cancelled or confirmed, pre-loading goes on.
TEST(InputPluginDialog, PreLoadingPausesWhileTheDialogIsOpen)
{
  MediaTest::Services services;
  Cache::ImageCache& images = services.caches().getImageCache();
  const auto key = [](int index) {
    Cache::ImageCacheKey k;
    k.name = L"/pause/test";
    k.index = index;
    return k;
  };
  Dialog::DialogSeam seam;
  for (const bool confirm : {false, true}) {
    const int base = confirm ? 10 : 0;
    std::atomic<bool> started{false}, finished{false}, queuedRan{false}, ranWhileOpen{false};
    images.prefetch(key(base), [&] {
      started = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      finished = true;
    });
    images.prefetch(key(base + 1), [&] { queuedRan = true; });
    while (!started)
      std::this_thread::yield();
    seam.push([&](Dialog::DialogTemplate& t) {
      EXPECT_TRUE(finished) << "the running load ended before the dialog opened";
      EXPECT_FALSE(images.isPending(key(base + 1)));
      EXPECT_TRUE(services.caches().preLoadingPaused());
      images.prefetch(key(base + 2), [&] { ranWhileOpen = true; });
      images.getLoader().waitTasks();
      if (confirm)
        DialogTest::pressOk(t);
      else
        DialogTest::pressEscape(t);
    });
    EXPECT_EQ(InputPluginDialog().show(), confirm);
    EXPECT_FALSE(queuedRan) << confirm;
    EXPECT_FALSE(ranWhileOpen) << confirm;
    EXPECT_FALSE(services.caches().preLoadingPaused()) << confirm;
  }
  std::atomic<bool> ranAfter{false};
  images.prefetch(key(20), [&] { ranAfter = true; });
  images.getLoader().waitTasks();
  EXPECT_TRUE(ranAfter);
}
