/*
 * Sends text and a tiny image through the system clipboard wrapper, reading the image back through
 * Qt to check channel order, alpha and the refusal of an unsupported format.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "System/Clipboard.h"

TEST(Clipboard, TextAndImageRoundTrip)
{
  ASSERT_TRUE(System::Clipboard::setText(L"\u30B7\u30FC\u30F3 1"));
  std::wstring text;
  ASSERT_TRUE(System::Clipboard::getText(text));
  EXPECT_EQ(text, L"\u30B7\u30FC\u30F3 1");

  // 2 x 1 pixels, B G R A: blue opaque, red half transparent; format 88 ignores alpha.
  const unsigned char pixels[8] = {255, 0, 0, 255, 0, 0, 255, 128};
  EXPECT_FALSE(System::Clipboard::setImage(2, 1, 8, 10, pixels));
  // The stride is 8 bytes, two pixels of 4 bytes each. The second pixel's alpha of 128 has to
  // survive here, while format 88 below turns the same bytes into 255.
  ASSERT_TRUE(System::Clipboard::setImage(2, 1, 8, 87, pixels));
  QImage got = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(got.size(), QSize(2, 1));
  EXPECT_EQ(got.pixel(0, 0), qRgba(0, 0, 255, 255));
  EXPECT_EQ(qAlpha(got.pixel(1, 0)), 128);
  ASSERT_TRUE(System::Clipboard::setImage(2, 1, 8, 88, pixels));
  got = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(got.pixel(1, 0)), 255);
  EXPECT_EQ(qRed(got.pixel(1, 0)), 255);
}
