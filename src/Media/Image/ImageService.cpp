#include "Media/Image/ImageService.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Media/Gpu/GpuError.h"
#include "Media/Image/BmpRunLength.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PngEncoder.h"
#include "Platform/ErrorCode.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/Log.h"

namespace Media {

namespace {
constexpr std::int32_t missingFile = std::int32_t(0x80070000u | ENOENT);

// The reader's or the writer's own error in the HRESULT slot.
std::int32_t codeOf(const QImageReader& reader)
{
  return std::int32_t(Platform::kImageReaderFacility | std::uint32_t(reader.error()));
}
std::int32_t codeOf(const QImageWriter& writer)
{
  return std::int32_t(Platform::kImageWriterFacility | std::uint32_t(writer.error()));
}

QString qpath(const std::wstring& p) { return QString::fromStdWString(p); }

// Up to `count` bytes from the start of the file (fewer when it is shorter).
QByteArray head(const System::File& file, std::uint64_t size, std::uint32_t count)
{
  QByteArray bytes(int(std::min<std::uint64_t>(size, count)), '\0');
  if (!bytes.isEmpty())
    file.readBlockAt(0, bytes.data(), std::uint32_t(bytes.size()));
  return bytes;
}

std::uint32_t le16(const QByteArray& b, int at)
{
  return std::uint8_t(b[at]) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8);
}
std::uint32_t le32(const QByteArray& b, int at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// The logical screen of a GIF, from its header. The decoder paints the first frame into the
// screen, but Qt's size() may name only the frame: a tiny file with a huge screen passed the guard
// and was decoded whole before anything saw its size. Empty when the header cannot be read.
QSize gifScreen(const QByteArray& header)
{
  if (header.size() < 10)
    return {};
  return QSize(int(le16(header, 6)), int(le16(header, 8)));
}

// The bytes an uncompressed BMP needs to the end of its pixel rows, which start after the headers
// or at the stated offset when that is later, as the toolkit's reader parses the header (a header
// size it does not know is the old 16-bit form); 0 for a compressed one, whose file may rightly be
// far smaller than its pixels.
std::uint64_t bmpPixelBytes(const QByteArray& header, const QSize& size)
{
  if (header.size() < 26)
    return 0;
  const std::uint32_t infoSize = le32(header, 14);
  const bool full = infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124;
  if (full && header.size() < 34)
    return 0;
  const std::uint64_t bits = full ? le16(header, 28) : le16(header, 24);
  const std::uint32_t compression = full ? le32(header, 30) : 0;
  if (compression != 0 && compression != 3) // not plain rows or bit fields
    return 0;
  const std::uint64_t w = std::uint64_t(size.width()), h = std::uint64_t(size.height());
  const std::uint64_t stride = (w * bits + 31) / 32 * 4;
  const std::uint64_t start = std::max<std::uint64_t>(le32(header, 10), 14 + (full ? infoSize : 12));
  return start + stride * (h - 1) + (w * bits + 7) / 8; // the last row's padding may be missing
}

// The most converted rows held at once beside the decoded picture and the image.
constexpr std::size_t kConvertBandBytes = std::size_t(4) << 20;

// A GIF's codes are at least 2 bits and none stands for more than 4096 pixels.
constexpr std::uint64_t kGifPixelsPerByte = 4 * 4096;

void checkSize(const QSize& size, const std::wstring& path, const char* place)
{
  const std::int64_t w = size.width(), h = size.height();
  if (w > ImageService::maxSide || h > ImageService::maxSide || w * h > ImageService::maxPixels) {
    const std::string note = std::to_string(w) + " x " + std::to_string(h) + " : " + qpath(path).toStdString();
    throw System::makeException(place, "image size too large.", note);
  }
}

// 32-bit BGRA rows (QImage's ARGB32 and RGB32 in memory) as RGBA in place; opaque sets every alpha
// to 255, as a conversion of RGB32 does.
void bgraToRgba(ImageBuffer& image, bool opaque)
{
  const std::uint32_t orAlpha = opaque ? 0xff000000u : 0;
  for (std::uint32_t y = 0; y < image.height(); ++y) {
    auto* p = reinterpret_cast<std::uint32_t*>(image.row(y));
    for (std::uint32_t x = 0; x < image.width(); ++x) {
      const std::uint32_t v = p[x];
      p[x] = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16) | orAlpha;
    }
  }
}

// The file opened for a reader: by System::File, which opens regular files only and never waits
// on a FIFO, and Qt reads through the same descriptor, so nothing swapped in after the check is
// opened.
struct Source {
  System::File file;
  QFile device;
};

// Opens the reader and checks the header: a missing file, a FIFO, a device or a folder, an unknown
// format and a size beyond the limits or beyond what the file can hold are errors before anything
// is decoded. Returns the size the first frame decodes to.
QSize openChecked(QImageReader& reader, Source& source, const std::wstring& path, const char* place)
{
  if (!QFile::exists(qpath(path)))
    throw System::makeHresultException("QFile::exists", place, missingFile);
  source.file.open(path, System::File::Read);
  const std::uint64_t fileSize = source.file.getSize();
  if (!source.device.open(source.file.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
    throw System::makeException(place, "image file can not be decoded.", qpath(path).toStdString());
  const QByteArray header = head(source.file, fileSize, 34);
  reader.setDevice(&source.device);
  reader.setAutoTransform(false);
  // A PNG goes straight to the toolkit's own decoder, where the format search ends anyway: the
  // search first asks every image format plug-in, which loads them all (about 20 libraries).
  if (header.startsWith("\x89PNG\r\n\x1a\n")) {
    reader.setFormat("png");
    reader.setAutoDetectImageFormat(false);
  }
  // Qt's own guard against giant decodes, in megabytes of decoded image: the largest image a
  // texture holds (16384 x 16384 at 4 bytes).
  reader.setAllocationLimit(int((ImageService::maxPixels * 4) >> 20));
  if (!reader.canRead())
    throw System::makeHresultException("QImageReader::canRead", place, codeOf(reader));
  const QSize size = reader.size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) {
    const std::string note = reader.errorString().toStdString() + " : " + qpath(path).toStdString();
    throw System::makeException(place, "image file can not be decoded.", note);
  }
  const bool gif = reader.format() == "gif";
  const QSize decoded = gif ? size.expandedTo(gifScreen(header)) : size;
  checkSize(decoded, path, place);
  // What the file cannot hold is not decoded: the reader would allocate (and fill) the whole
  // picture first. Uncompressed rows are counted exactly, a GIF by the most its codes can give.
  const std::uint64_t pixels = std::uint64_t(decoded.width()) * std::uint64_t(decoded.height());
  const std::uint64_t needed = gif                        ? (pixels + kGifPixelsPerByte - 1) / kGifPixelsPerByte
                               : reader.format() == "bmp" ? bmpPixelBytes(header, decoded)
                                                          : 0;
  if (needed > fileSize) {
    const std::string note = std::to_string(decoded.width()) + " x " + std::to_string(decoded.height()) + " in " +
                             std::to_string(fileSize) + " bytes : " + qpath(path).toStdString();
    throw System::makeException(place, "image file too short for its size.", note);
  }
  return decoded;
}
} // namespace

std::shared_ptr<ImageBuffer> ImageService::loadFromFile(const std::wstring& path)
{
  constexpr const char* place = "Media::ImageService::loadFromFile";
  Source source; // outlives the reader that reads it
  QImageReader reader;
  const QSize size = openChecked(reader, source, path, place);
  // Run-length BMP codes are decoded here: the toolkit's reader fills the whole picture and
  // converts it, gigabytes for a file of a few bytes that claims a large size.
  if (reader.format() == "bmp")
    if (auto image = decodeRunLengthBmp(source.file, source.file.getSize(), std::uint32_t(size.width()),
                                        std::uint32_t(size.height())))
      return image;
  // A decoder that makes 32-bit BGRA rows decodes straight into the image's rows (it reuses an
  // image of its size and format), which are then turned into RGBA in place: no decoded copy and
  // no converted copy of a large picture, whose fresh pages cost more than the decoding.
  std::shared_ptr<ImageBuffer> direct;
  QImage frame;
  const QImage::Format decodedFormat = reader.format() == "gif" ? QImage::Format_Invalid : reader.imageFormat();
  if (decodedFormat == QImage::Format_ARGB32 || decodedFormat == QImage::Format_RGB32) {
    direct = std::make_shared<ImageBuffer>(28);
    direct->allocate(std::uint32_t(size.width()), std::uint32_t(size.height()));
    frame = QImage(direct->data(), size.width(), size.height(), qsizetype(direct->pitch()), decodedFormat);
  }
  if (!reader.read(&frame) || frame.isNull()) {
    const std::string note = reader.errorString().toStdString() + " : " + qpath(path).toStdString();
    throw System::makeException(place, "image file can not be decoded.", note);
  }
  // A decoder whose header size was not the size it decodes to is held to the same limits (its
  // memory was bounded by the allocation limit).
  checkSize(frame.size(), path, place);
  if (direct && frame.constBits() == direct->data() && frame.format() == decodedFormat && frame.size() == size) {
    frame = QImage();
    bgraToRgba(*direct, decodedFormat == QImage::Format_RGB32);
    return direct;
  }
  direct.reset();
  // Other decoded formats (a colour table, grey, 16 bits a channel) are converted a band of rows
  // at a time into the image: a whole converted copy beside both would be another 4 bytes a
  // pixel. Every conversion to RGBA works pixel by pixel, so the bands give the whole's pixels.
  auto image = std::make_shared<ImageBuffer>(28);
  image->allocate(std::uint32_t(frame.width()), std::uint32_t(frame.height()));
  const int w = frame.width(), h = frame.height();
  const int bandRows = std::max(1, int(kConvertBandBytes / (std::size_t(w) * 4)));
  for (int y0 = 0; y0 < h; y0 += bandRows) {
    const int rows = std::min(bandRows, h - y0);
    QImage band(frame.constScanLine(y0), w, rows, frame.bytesPerLine(), frame.format());
    band.setColorTable(frame.colorTable());
    const QImage rgba = band.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
      throw System::makeException(place, "QImage::convertToFormat can not convert.");
    for (int y = 0; y < rows; ++y)
      std::memcpy(image->row(std::uint32_t(y0 + y)), rgba.constScanLine(y), std::size_t(w) * 4);
  }
  return image;
}

bool ImageService::canLoadFile(const std::wstring& path, std::uint32_t& format, std::uint32_t& width,
                               std::uint32_t& height)
{
  Source source; // outlives the reader that reads it
  QImageReader reader;
  const QSize size = openChecked(reader, source, path, "Media::ImageService::canLoadFile");
  format = 28;
  width = std::uint32_t(size.width());
  height = std::uint32_t(size.height());
  return true;
}

void ImageService::saveToFile(const std::wstring& path, const void* pixels, std::uint32_t width, std::uint32_t height,
                              std::uint32_t pitch, std::uint32_t pixelFormat, const std::string& container,
                              const std::vector<std::string>& optionNames, const std::vector<float>& optionValues)
{
  constexpr const char* place = "Media::ImageService::saveToFile";
  if (container == "PNG")
    return savePngFile(path, pixels, width, height, pitch, pixelFormat);
  QImage::Format qformat;
  switch (pixelFormat) {
  case 28:
    qformat = QImage::Format_RGBA8888;
    break;
  case 87:
    qformat = QImage::Format_ARGB32;
    break; // B, G, R, A in memory
  case 88:
    qformat = QImage::Format_RGB32;
    break; // B, G, R, X
  case kPremultipliedBgra:
    qformat = QImage::Format_ARGB32_Premultiplied;
    break;
  default:
    throw System::makeException(place, "unsupported pixel format.");
  }
  const QImage source(static_cast<const uchar*>(pixels), int(width), int(height), int(pitch), qformat);
  QSaveFile file(qpath(path));
  if (!file.open(QIODevice::WriteOnly))
    throw System::makeHresultException("QSaveFile::open", place,
                                       std::int32_t(0x80070000u | unsigned(errno ? errno : EACCES)));
  QImageWriter writer(&file, QByteArray::fromStdString(container).toLower());
  if (!writer.canWrite()) {
    file.cancelWriting();
    throw System::makeHresultException("QImageWriter::canWrite", place, codeOf(writer));
  }
  for (std::size_t i = 0; i < optionNames.size() && i < optionValues.size(); ++i)
    if (optionNames[i] == "ImageQuality")
      writer.setQuality(int(optionValues[i] * 100.0f + 0.5f));
  // JPEG and BMP keep no alpha; the others keep the straight pixels.
  const bool opaque = container == "JPEG" || container == "BMP" || pixelFormat == 88;
  const QImage out = source.convertToFormat(opaque ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
  if (!writer.write(out)) {
    file.cancelWriting();
    throw System::makeHresultException("QImageWriter::write", place, codeOf(writer));
  }
  if (!file.commit())
    throw System::makeHresultException("QSaveFile::commit", place,
                                       std::int32_t(0x80070000u | unsigned(errno ? errno : EIO)));
}

void ImageService::savePngFile(const std::wstring& path, const void* pixels, std::uint32_t width, std::uint32_t height,
                               std::uint32_t pitch, std::uint32_t pixelFormat, PngEncoder::Workspace* workspace,
                               bool keepAlpha)
{
  constexpr const char* place = "Media::ImageService::saveToFile";
  // Encoded before the file is opened: a picture that cannot be encoded leaves the old file.
  if (pixelFormat != 28 && pixelFormat != 87 && pixelFormat != 88 && pixelFormat != kPremultipliedBgra)
    throw System::makeException(place, "unsupported pixel format.");
  std::string own;
  std::string& bytes = workspace ? workspace->fileBytes() : own;
  bytes.clear();
  try {
    PngEncoder::encode(pixels, width, height, pitch, pixelFormat, bytes, workspace, keepAlpha);
  } catch (const std::exception& e) {
    const std::string text = e.what();
    throw System::makeException(place, "PngEncoder::encode() failed.", text.substr(0, text.find('\n')));
  }
  QSaveFile file(qpath(path));
  if (!file.open(QIODevice::WriteOnly))
    throw System::makeHresultException("QSaveFile::open", place,
                                       std::int32_t(0x80070000u | unsigned(errno ? errno : EACCES)));
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
    const int error = errno ? errno : EIO;
    file.cancelWriting();
    throw System::makeHresultException("QSaveFile::write", place, std::int32_t(0x80070000u | unsigned(error)));
  }
  if (!file.commit())
    throw System::makeHresultException("QSaveFile::commit", place,
                                       std::int32_t(0x80070000u | unsigned(errno ? errno : EIO)));
}

void ImageService::saveToJpegFile(const ImageBuffer& image, const std::wstring& path, int quality)
{
  saveToFile(path, image.data(), image.width(), image.height(), image.pitch(), 88, "JPEG", {"ImageQuality"},
             {float(quality) / 100.0f});
}

} // namespace Media
