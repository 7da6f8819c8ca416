/*
 * Runs SceneDialog without a user and checks what it writes back through the pointers given to
 * show(). A test queues a script on a DialogSeam and then calls show(); the script types into the
 * rows and submits or cancels while the dialog is up. The script therefore has to be pushed before
 * show(), and the results are read after show() returns. A refused value leaves the dialog open
 * and adds an entry to seam.refusals, so one script can go on to a valid entry or to Escape.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <array>

#include "Dialog/DialogItemNumber.h"
#include "Dialog/DialogItemText.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/SceneDialog.h"
#include "DialogTestSupport.h"

using Dialog::DialogSeam;
using Dialog::DialogTemplate;
using Dialog::SceneDialog;

TEST(SceneDialog, SizeLimitsKeepTheDialogOpen)
{
  DialogTest::HeldSettings settings;
  // Each value is one step outside the limits of 32 to 16384: 31 is too small, 16385 too large.
  for (const wchar_t* bad : {L"31", L"16385"}) {
    DialogSeam seam;
    SceneDialog d(L"scene");
    int w = 1920, h = 1080;
    seam.push([&](DialogTemplate& t) {
      auto* size = static_cast<Dialog::DialogItemImageSize*>(t.items[0].get());
      DialogTest::type(size->widthEdit, bad);
      DialogTest::submit(t);
      EXPECT_TRUE(t.window()->isVisible());
      // The refused submit left the dialog open, so the same script can now type the two limits
      // themselves, which must be accepted.
      DialogTest::type(size->widthEdit, L"32");
      DialogTest::type(size->heightEdit, L"16384");
      DialogTest::submit(t);
    });
    ASSERT_TRUE(d.show(nullptr, &w, &h, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16384);
    ASSERT_EQ(seam.refusals.size(), 1u);
    EXPECT_EQ(seam.refusals[0].text, L"\u5024\u304C\u4E0D\u6B63\u3067\u3059 (32 - 16384)");
    EXPECT_EQ(d.items.size(), 1u); // absent values have no rows
  }
}

TEST(SceneDialog, ColourTextSwatchAndAlphaRoundTrip)
{
  DialogTest::HeldSettings settings;
  struct Case {
    std::array<float, 4> start;
    const wchar_t* shown;
    const wchar_t* typed; // null: OK on the text as shown
    bool accepted;
    std::array<float, 4> result;
  };
  // 128 is 0x80, so this alpha is shown as the last two digits of ff000080.
  const float half = 128 / 255.0f;
  const Case cases[] = {
      {{1, 0, 0, half}, L"ff000080", nullptr, true, {1, 0, 0, half}}, // alpha survives OK
      {{0, 0, 1, 1}, L"0000ff", L"ff0000", true, {1, 0, 0, 1}},
      {{0, 0, 1, 1}, L"0000ff", L"", true, {0, 0, 0, 0}},
      {{0, 0, 0, 0}, L"", L"12345678", true, {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0x78 / 255.0f}},
      {{0, 0, 1, 1}, L"0000ff", L"1234", false, {}},
      {{0, 0, 1, 1}, L"0000ff", L"ff00gg", false, {}},
      {{0, 0, 1, 1}, L"0000ff", L"1g0000", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdWString(c.shown).toStdString());
    DialogSeam seam;
    SceneDialog d(L"scene");
    std::array<float, 4> color = c.start;
    std::wstring shown;
    QColor swatch;
    seam.push([&](DialogTemplate& t) {
      shown = d.colorRow->edit()->text().toStdWString();
      if (c.typed)
        DialogTest::type(*d.colorRow, c.typed);
      // The pixel is 4 in from the right edge and 3 down, clear of the diagonal drawn when there
      // is no colour. It is grabbed after typing and before the submit, so it shows that the
      // swatch follows the text.
      swatch = d.colorRow->swatch->grab().toImage().pixelColor(d.colorRow->swatch->width() - 4, 3);
      DialogTest::submit(t);
      // After a refused text the dialog is still open and show() would not return; Escape ends it
      // with false.
      if (t.window()->isVisible())
        DialogTest::pressEscape(t);
    });
    EXPECT_EQ(d.show(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &color), c.accepted);
    EXPECT_EQ(shown, c.shown);
    if (c.accepted) {
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(color[size_t(i)], c.result[size_t(i)], 1e-6);
      // The swatch leaves alpha out: ff000080 is expected as opaque red. An alpha of 0 counts as
      // no colour.
      if (c.result[3] > 0)
        EXPECT_EQ(swatch, QColor::fromRgbF(c.result[0], c.result[1], c.result[2]));
      else
        EXPECT_EQ(swatch, QColor(240, 240, 240)); // no colour: grey (the diagonal runs elsewhere)
    } else {
      EXPECT_EQ(color, c.start);
      ASSERT_EQ(seam.refusals.size(), 1u);
    }
  }
}

TEST(SceneDialog, FrameRateShowsTheListedNumberAndNameIsOptional)
{
  DialogTest::HeldSettings settings; // the shipped system.conf lists 29.97 as 30000/1001
  DialogSeam seam;
  SceneDialog d(L"scene");
  int rate = 30000, scale = 1001, audio = 44100;
  std::wstring rateText;
  seam.push([&](DialogTemplate& t) {
    rateText = t.items[0]->control->property("text").toString().toStdWString();
    // Rate and scale share the first row, so the audio rate is items[1].
    DialogTest::type(*t.items[1], L"48000");
    DialogTest::submit(t);
  });
  ASSERT_TRUE(d.show(nullptr, nullptr, nullptr, &rate, &scale, &audio, nullptr));
  EXPECT_EQ(rateText, L"29.97");
  EXPECT_EQ(rate, 30000);
  EXPECT_EQ(scale, 1001);
  EXPECT_EQ(audio, 48000);

  SceneDialog d2(L"scene");
  std::wstring name = L"n";
  seam.push([&](DialogTemplate& t) {
    DialogTest::type(*t.items[0], L"25");
    DialogTest::submit(t);
  });
  ASSERT_TRUE(d2.show(nullptr, nullptr, nullptr, &rate, &scale, nullptr, nullptr));
  EXPECT_EQ(name, L"n");
  // The typed 25 must replace both numbers; with the old scale kept, the rate would become
  // 25/1001.
  EXPECT_EQ(rate, 25);
  EXPECT_EQ(scale, 1);
}

TEST(SceneDialog, NewProjectDialogHasOkAloneAndItsCloseBoxOrEscapeCancels)
{
  // As every dialog of the kit: an OK button, no Cancel button; the close box and Escape cancel.
  DialogTest::HeldSettings settings;
  for (bool escape : {false, true}) {
    DialogSeam seam;
    SceneDialog d(L"プロジェクトを新規作成");
    int w = 1920, h = 1080, rate = 30, scale = 1, audio = 44100;
    std::array<float, 4> colour{0, 0, 0, 1};
    QStringList buttons;
    bool closeBox = false;
    seam.push([&](DialogTemplate& t) {
      for (QPushButton* b : t.window()->findChildren<QPushButton*>())
        buttons << b->text();
      closeBox = t.window()->windowFlags().testFlag(Qt::WindowCloseButtonHint);
      auto* size = static_cast<Dialog::DialogItemImageSize*>(t.items[0].get());
      // A width is typed before cancelling so that a write-back would show: w would be 640 instead
      // of 1920.
      DialogTest::type(size->widthEdit, L"640");
      if (escape) {
        DialogTest::pressEscape(t);
      } else {
        QCloseEvent close;
        QCoreApplication::sendEvent(t.window(), &close);
      }
    });
    EXPECT_FALSE(d.show(nullptr, &w, &h, &rate, &scale, &audio, &colour));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(closeBox);
    EXPECT_EQ(w, 1920); // nothing written back
  }
}
