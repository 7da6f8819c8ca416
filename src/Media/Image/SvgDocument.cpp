// glib's headers first: Qt's keyword macros ("signals") would break them.
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <dlfcn.h>

#include "Media/Image/SvgDocument.h"

#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <optional>

#include "Media/Draw/GpuPainter.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Text.h"

namespace Media {

namespace {

constexpr const char* kPlace = "Media::SvgDocument::SvgDocument";

[[noreturn]] void fail(const char* place, const std::string& what) { throw System::makeException(place, what.c_str()); }

// Red, green and blue run from 0 to 255 and alpha from 0 to 1, the scales of rgba() text, so
// colorText prints the fields unchanged.
struct Rgba {
  int r = 0, g = 0, b = 0;
  double a = 0;
};

// Gives -1 for anything but a hex digit, on which plainColor rejects the whole paint.
int hexDigit(QChar c)
{
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9')
    return u - '0';
  if (u >= 'a' && u <= 'f')
    return u - 'a' + 10;
  if (u >= 'A' && u <= 'F')
    return u - 'A' + 10;
  return -1;
}

// One component of rgb(): a number 0..255 or a percentage.
std::optional<double> component(QString text, bool alpha)
{
  text = text.trimmed();
  bool ok = false;
  double v;
  // "50%" becomes 0.5, which stays so for alpha and becomes 127.5 for a colour channel.
  if (text.endsWith('%')) {
    v = text.chopped(1).toDouble(&ok) / 100.0;
    if (!alpha)
      v *= 255.0;
  } else {
    v = text.toDouble(&ok);
  }
  if (!ok || !std::isfinite(v))
    return std::nullopt;
  return std::clamp(v, 0.0, alpha ? 1.0 : 255.0);
}

// A plain colour of a paint: hex forms, rgb()/rgba() and the colour keywords; none for "none",
// references, "currentColor" and anything else.
std::optional<Rgba> plainColor(const QString& paint)
{
  const QString text = paint.trimmed();
  if (text.isEmpty() || text.startsWith(QLatin1String("url("), Qt::CaseInsensitive))
    return std::nullopt;
  if (text.startsWith('#')) {
    const QString hex = text.mid(1);
    std::vector<int> d;
    for (QChar c : hex) {
      const int v = hexDigit(c);
      if (v < 0)
        return std::nullopt;
      d.push_back(v);
    }
    Rgba c;
    // A short form repeats each digit, and 16 * d + d is 17 * d: "#f80" gives 255, 136, 0. A
    // fourth digit is the alpha, 8 giving 136 / 255.
    if (d.size() == 3 || d.size() == 4) {
      c = {d[0] * 17, d[1] * 17, d[2] * 17, d.size() == 4 ? d[3] * 17 / 255.0 : 1.0};
    } else if (d.size() == 6 || d.size() == 8) {
      c = {d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5], d.size() == 8 ? (d[6] * 16 + d[7]) / 255.0 : 1.0};
    } else {
      return std::nullopt;
    }
    return c;
  }
  const QString lower = text.toLower();
  if (lower.startsWith(QLatin1String("rgb(")) || lower.startsWith(QLatin1String("rgba("))) {
    // With no closing parenthesis, close is -1 and so below open. Arguments must be separated by
    // commas: "rgb(1 2 3)" splits into one part and counts as no plain colour.
    const int open = lower.indexOf('('), close = lower.lastIndexOf(')');
    if (close < open)
      return std::nullopt;
    const QStringList parts = lower.mid(open + 1, close - open - 1).split(',');
    if (parts.size() != 3 && parts.size() != 4)
      return std::nullopt;
    const auto r = component(parts[0], false), g = component(parts[1], false), b = component(parts[2], false);
    const auto a = parts.size() == 4 ? component(parts[3], true) : std::optional<double>(1.0);
    if (!r || !g || !b || !a)
      return std::nullopt;
    return Rgba{int(std::lround(*r)), int(std::lround(*g)), int(std::lround(*b)), *a};
  }
  if (lower == QLatin1String("none") || lower == QLatin1String("currentcolor") || lower == QLatin1String("inherit"))
    return std::nullopt;
  const QColor named = QColor::fromString(lower);
  if (!named.isValid())
    return std::nullopt;
  return Rgba{named.red(), named.green(), named.blue(), named.alphaF()};
}

// Both forms can be read back by plainColor, so a document can be recoloured more than once. Red
// at alpha 0.5 becomes "rgba(255,0,0,0.5)".
QString colorText(const Rgba& c)
{
  if (c.a >= 1.0)
    return QString::asprintf("#%02x%02x%02x", c.r, c.g, c.b);
  return QString::asprintf("rgba(%d,%d,%d,%g)", c.r, c.g, c.b, c.a);
}

// The fill of an element: a "fill" declaration of its style attribute (which wins), else its
// "fill" attribute.
struct FillSpec {
  bool inStyle = false;
  QString value;
};

std::optional<FillSpec> fillOf(const QDomElement& e)
{
  if (e.hasAttribute("style")) {
    // Searched from the end because the last of repeated declarations wins: "fill:red;fill:blue"
    // gives blue. The whole property name is compared, so "fill-opacity" does not match.
    const QStringList declarations = e.attribute("style").split(';');
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
      const int colon = it->indexOf(':');
      if (colon > 0 && it->left(colon).trimmed() == QLatin1String("fill"))
        return FillSpec{true, it->mid(colon + 1).trimmed()};
    }
  }
  if (e.hasAttribute("fill"))
    return FillSpec{false, e.attribute("fill")};
  return std::nullopt;
}

void replaceFill(QDomElement& e, const FillSpec& spec, const QString& value)
{
  if (!spec.inStyle) {
    e.setAttribute("fill", value);
    return;
  }
  // Each fill declaration is rewritten, not just the winning one, and the rest go back in their
  // old order: "fill:red;stroke:blue" becomes "fill:#00ff00;stroke:blue".
  QStringList declarations = e.attribute("style").split(';');
  for (QString& d : declarations) {
    const int colon = d.indexOf(':');
    if (colon > 0 && d.left(colon).trimmed() == QLatin1String("fill"))
      d = "fill:" + value;
  }
  e.setAttribute("style", declarations.join(';'));
  // An attribute under the style would show nowhere; keep it equal all the same.
  if (e.hasAttribute("fill") && plainColor(e.attribute("fill")))
    e.setAttribute("fill", value);
}

// Depth first: false as soon as a second colour is met.
bool checkMonochrome(const QDomElement& e, Rgba& soFar)
{
  if (const auto spec = fillOf(e)) {
    // A gradient reference or "none" yields no colour here and does not count against the
    // document.
    if (const auto c = plainColor(spec->value)) {
      if (c->r != soFar.r || c->g != soFar.g || c->b != soFar.b) {
        if (soFar.a > 0)
          return false;
        soFar = *c;
      }
    }
  }
  for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
    if (!checkMonochrome(child, soFar))
      return false;
  return true;
}

// QDomElement is a handle to a shared node, so setting attributes here changes the tree that
// SvgDocument holds. Elements without a plain fill stay as they are, but the walk still goes into
// their children.
void recolor(QDomElement& e, int r, int g, int b)
{
  if (const auto spec = fillOf(e)) {
    if (auto c = plainColor(spec->value)) {
      c->r = r;
      c->g = g;
      c->b = b;
      replaceFill(e, *spec, colorText(*c));
    }
  }
  for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
    recolor(child, r, g, b);
}

// Clamped before scaling so that the result fits the two hex digits colorText prints: 0.5 gives
// 127.5, rounded to 128, and 1.7 gives 255.
int toByte(float v) { return int(std::lround(std::clamp(double(v), 0.0, 1.0) * 255.0)); }

} // namespace

// Defined here to keep Qt's XML types out of the header. The destructor is defaulted in this file
// for the same reason: unique_ptr needs the complete type to delete it.
struct SvgDocument::Tree {
  QDomDocument document;
};

SvgDocument::SvgDocument(const std::wstring& path) : tree_(std::make_unique<Tree>())
{
  const std::wstring expanded = System::FileName::toExpandedPath(path);
  path_ = System::wideToUtf8(expanded);
  // Through System::File, which reads regular files only (a FIFO or a device never ends).
  std::string bytes;
  if (!System::File::readBytes(expanded, bytes))
    fail(kPlace, "svg file open failed : " + path_);
  QString message;
  if (!tree_->document.setContent(QByteArray::fromStdString(bytes), &message))
    fail(kPlace, "svg document invalid : " + message.toStdString());
  QDomElement root = tree_->document.documentElement();
  // tagName includes any prefix, so a document that binds the SVG namespace to one has a root such
  // as "svg:svg".
  if (root.isNull() || (root.tagName() != QLatin1String("svg") && !root.tagName().endsWith(QLatin1String(":svg"))))
    fail(kPlace, "svg document invalid : no svg root");
  Rgba soFar;
  monochrome_ = checkMonochrome(root, soFar);
  // No fill colour anywhere: the document draws white, and so takes the figure's colour.
  if (soFar.a <= 0)
    root.setAttribute("fill", "#ffffff");
  // One of the two attributes is enough. renderSvgFile calls setSize only for such documents; a
  // root with neither already fills the viewport, as missing sizes count as 100%.
  explicitSize_ = root.hasAttribute("width") || root.hasAttribute("height");
}

SvgDocument::~SvgDocument() = default;

void SvgDocument::setColor(const std::array<float, 4>& color)
{
  QDomElement root = tree_->document.documentElement();
  // color[3] is not read.
  recolor(root, toByte(color[0]), toByte(color[1]), toByte(color[2]));
}

void SvgDocument::setSize(std::uint32_t width, std::uint32_t height)
{
  QDomElement root = tree_->document.documentElement();
  // Replaces the old value together with its unit: "10mm" becomes a bare number such as "256",
  // which SVG reads as pixels. The viewBox is left alone.
  root.setAttribute("width", QString::number(double(float(width))));
  root.setAttribute("height", QString::number(double(float(height))));
}

namespace {

constexpr const char* kRenderPlace = "Media::renderSvgFile";

// librsvg and the cairo, GIO and GObject functions drawing needs, taken from librsvg's library
// (whose dependencies hold the others) when the first SVG document is drawn: with what it pulls
// in, about 20 shared objects that the loader would otherwise map at every start.
struct Rsvg {
// One list drives both the pointer members and their binding in rsvg(), so a function added here
// is declared and loaded together.
#define TAVRIN2_RSVG_FUNCTIONS(X)                                                                                      \
  X(g_error_free)                                                                                                      \
  X(g_object_unref)                                                                                                    \
  X(g_memory_input_stream_new_from_data)                                                                               \
  X(g_file_new_for_path)                                                                                               \
  X(rsvg_handle_new_from_stream_sync)                                                                                  \
  X(rsvg_handle_render_document)                                                                                       \
  X(cairo_image_surface_create_for_data)                                                                               \
  X(cairo_create)                                                                                                      \
  X(cairo_destroy)                                                                                                     \
  X(cairo_surface_flush)                                                                                               \
  X(cairo_surface_destroy)
// decltype takes the signature from the library's header without using the symbol, so nothing here
// needs linking. Calling a listed function directly instead of through this table would bring the
// link dependency back.
#define TAVRIN2_RSVG_SLOT(name) decltype(&::name) name = nullptr;
  TAVRIN2_RSVG_FUNCTIONS(TAVRIN2_RSVG_SLOT)
#undef TAVRIN2_RSVG_SLOT
  std::string error; // empty once every function is found
};

const Rsvg& rsvg()
{
  // Runs once, even when several threads arrive together. A failure is stored in the error text
  // rather than thrown, because a throw would leave the static uninitialised and repeat the load
  // on the next call. As it is, a failed load is remembered and each later call throws the same
  // message.
  static const Rsvg loaded = [] {
    Rsvg r;
    dlerror();
    // dlsym on this handle also searches the library's dependencies, so the glib and cairo
    // functions are found through it too. The handle is not closed, since the pointers must stay
    // valid for the life of the process.
    void* handle = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* reason = dlerror();
      r.error = reason ? reason : "librsvg-2.so.2";
      return r;
    }
// Once one name is missing the rest are skipped, so the error names the first missing function.
#define TAVRIN2_RSVG_BIND(name)                                                                                        \
  if (r.error.empty() && !(r.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name))))                        \
    r.error = "undefined symbol: " #name;
    TAVRIN2_RSVG_FUNCTIONS(TAVRIN2_RSVG_BIND)
#undef TAVRIN2_RSVG_BIND
    return r;
  }();
  if (!loaded.error.empty())
    fail(kRenderPlace, "librsvg not loaded : " + loaded.error);
  return loaded;
}

// Takes ownership of the GError, which may be null. Its message is copied before the error is
// freed.
[[noreturn]] void failWith(const char* call, GError* error)
{
  std::string what = std::string(call) + " failed";
  if (error) {
    what += " : " + std::string(error->message);
    rsvg().g_error_free(error);
  }
  fail(kRenderPlace, what);
}

// librsvg's reading of the (edited) tree; relative references resolve against the file's folder.
RsvgHandle* openHandle(const QDomDocument& document, const std::string& path)
{
  // Fetched first, so that a failed load throws before anything needs releasing.
  const Rsvg& svg = rsvg();
  // An indent of -1 adds no whitespace, which could otherwise show up inside text elements. The
  // stream made next does not copy these bytes, so the array has to outlive it.
  const QByteArray data = document.toByteArray(-1);
  GInputStream* stream = svg.g_memory_input_stream_new_from_data(data.constData(), data.size(), nullptr);
  GFile* base = svg.g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  RsvgHandle* handle = svg.rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  // Both are released before the result is tested, so the throwing path leaks nothing. The caller
  // owns the returned handle and must unref it.
  svg.g_object_unref(base);
  svg.g_object_unref(stream);
  if (!handle)
    failWith("rsvg_handle_new_from_stream_sync", error);
  return handle;
}

} // namespace

// Parses the document and drops the handle at once; nothing is drawn.
void SvgDocument::check() const { rsvg().g_object_unref(openHandle(tree_->document, path_)); }

void SvgDocument::render(std::uint32_t width, std::uint32_t height, unsigned char* pixels, std::uint32_t pitch) const
{
  const Rsvg& svg = rsvg();
  RsvgHandle* handle = openHandle(tree_->document, path_);
  // The surface draws straight into the caller's memory, which must hold height rows of pitch
  // bytes and stay valid until the surface is destroyed.
  cairo_surface_t* surface =
      svg.cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, int(width), int(height), int(pitch));
  cairo_t* cr = svg.cairo_create(surface);
  // librsvg scales the document to fit this rectangle, here the whole image.
  const RsvgRectangle viewport{0, 0, double(width), double(height)};
  GError* error = nullptr;
  const gboolean drawn = svg.rsvg_handle_render_document(handle, cr, &viewport, &error);
  // The context goes before its surface, and the flush completes any pending drawing into the
  // caller's pixels.
  svg.cairo_destroy(cr);
  svg.cairo_surface_flush(surface);
  svg.cairo_surface_destroy(surface);
  svg.g_object_unref(handle);
  // Tested only after everything is released, because failWith throws.
  if (!drawn)
    failWith("rsvg_handle_render_document", error);
}

std::unique_ptr<ResourceBuffer> renderSvgFile(const std::wstring& path, std::uint32_t width, std::uint32_t height,
                                              const std::array<float, 4>& color, std::uint32_t format)
{
  if (width == 0 || height == 0 || width > ResourceBuffer::maxSide || height > ResourceBuffer::maxSide)
    return nullptr;
  // Format 0 takes the device service's pixel format, or 10 when there is no service.
  if (format == 0) {
    const Direct3DService* d3d = Direct3DService::Get();
    format = d3d ? d3d->pixelFormat : 10;
  }
  // A std::exception from loading, drawing or uploading ends as an empty result.
  try {
    SvgDocument document(path);
    if (document.monochrome())
      document.setColor(color);
    if (document.explicitSize())
      document.setSize(width, height);
    // Same layout as the cairo surface in render(): premultiplied 32-bit pixels, so no conversion
    // is needed between them. The image is null when its memory cannot be allocated.
    QImage drawn(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (drawn.isNull())
      return nullptr;
    // QImage leaves new memory uninitialised and librsvg draws over what is there, so undrawn
    // areas would show garbage without this.
    drawn.fill(Qt::transparent);
    document.render(width, height, drawn.bits(), std::uint32_t(drawn.bytesPerLine()));
    // 65 is passed on and any other format becomes 10; 28, for example, gives 10.
    GpuPainter pass(width, height, format == 65 ? 65 : 10);
    // Source mode copies colour and alpha as they are instead of blending them with the target's
    // earlier content.
    pass.painter().setCompositionMode(QPainter::CompositionMode_Source);
    pass.painter().drawImage(0, 0, drawn);
    return pass.upload();
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool canLoadSvgFile(const std::wstring& path)
{
  try {
    // Goes through the same parsing as a real render but not the drawing, so a document that
    // passes can still fail in render().
    SvgDocument(path).check();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Looks at the extension alone, so a true result does not promise that canLoadSvgFile accepts the
// file.
bool isSvgFile(const std::wstring& path) { return System::FileName::getExtension(path) == L"svg"; }

} // namespace Media
