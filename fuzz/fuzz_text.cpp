// Texts with inline tags: every "<" read by the tag scanner as the tag patterns read it (texts short
// enough for the patterns' recursion), and the text laid out, horizontally or vertically, and drawn
// into a small image, without a fault or a hang. The first byte chooses the writing direction,
// display speed and elapsed time; the rest is the text in UTF-8.
#include <QImage>
#include <QPainter>

#include <regex>
#include <string>

#include "FuzzSupport.h"
#include "Media/Text/TextDraw.h"
#include "Media/Text/TextTag.h"
#include "System/Text.h"
#include "TextTagPatterns.h"

namespace {

using TextTagPatterns::pattern;

void compareTags(const std::wstring& text)
{
  const Media::TextTagScanner scanner(text);
  for (size_t pos = 0; pos + 1 < text.size(); ++pos) {
    if (text[pos] != L'<')
      continue;
    Media::TextTag tag;
    const bool found = scanner.scan(pos, tag);
    const std::wregex* r = pattern(text[pos + 1]);
    std::wsmatch m;
    const bool matched = r && std::regex_search(text.begin() + std::ptrdiff_t(pos + 1), text.end(), m, *r,
                                                std::regex_constants::match_continuous);
    Fuzz::check(found == matched, "a tag the scanner and the pattern disagree on");
    if (!found)
      continue;
    Fuzz::check(tag.length == size_t(m.length(0)) + 1, "a tag of another length than the pattern's");
    const bool emptyIsNone = tag.kind == L'#' || tag.kind == L'@';
    for (size_t i = 0; i < 4; ++i) {
      const bool present = i + 1 < m.size() && m[i + 1].matched && !(emptyIsNone && m[i + 1].length() == 0);
      Fuzz::check(tag.fields[i].present() == present, "a tag field the scanner and the pattern disagree on");
      if (present)
        Fuzz::check(scanner.field(tag, i) == m[i + 1].str(), "a tag field of another text than the pattern's");
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::initialise();
  if (size == 0)
    return 0;
  const uint8_t flags = data[0];
  const std::wstring text = System::utf8ToWide(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  // the patterns recurse once per character: short texts only
  if (text.size() <= 512)
    compareTags(text);

  Media::TextDraw::Params p;
  p.text = text;
  p.fontName = L"IPAGothic";
  p.size = float(8 + (flags >> 4));
  p.vertical = flags & 1;
  p.outlineFactor = flags & 2 ? 0.1f : 0;
  p.shadowFactor = flags & 4 ? 0.5f : 0;
  p.displaySpeed = flags & 8 ? 10 : 0;
  p.elapsed = flags & 8 ? 1.5 : 1e9;
  p.lineAlign = 0.5f;
  Media::TextDraw draw(std::move(p));
  draw.drawLines(nullptr);
  // drawn into a small image (every glyph is drawn, clipped): for shorter texts only
  if (text.size() <= 4096 && draw.glyphCount() > 0) {
    QImage image(64, 64, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    draw.drawLines(&painter);
  }
  return 0;
}
