#include "platform/ui/JpegImage.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// Larger pictures are refused before any memory is set aside for them.
constexpr unsigned long long kMaxPixels = 64ull * 1024 * 1024;

// libjpeg reports errors by calling error_exit, which must not return; we
// jump back to the decoding step that was running. The functions that call
// setjmp hold no object with a destructor, so the jump skips no cleanup.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
  // A negative level is a warning about damaged data, which libjpeg would
  // otherwise paper over with grey.
  if (level < 0) onError(cinfo);
}

void silence(j_common_ptr) {}

// Colour pictures are decoded straight into the bytes of a Format_RGB32
// image (0xffRRGGBB in native byte order) where libjpeg can write that layout
// itself; it then sets the fourth byte to 0xff.
#ifdef JCS_ALPHA_EXTENSIONS
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_ARGB;
#endif
#else
constexpr J_COLOR_SPACE kRgb32Space = JCS_RGB;
#endif

struct Decoder {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};

  Decoder() {
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.emit_message = onMessage;
    errors.pub.output_message = silence;
  }
  ~Decoder() { jpeg_destroy_decompress(&cinfo); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
};

bool start(Decoder& d, const unsigned char* data, unsigned long size) {
  if (setjmp(d.errors.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  jpeg_mem_src(&d.cinfo, data, size);
  jpeg_read_header(&d.cinfo, TRUE);
  switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: d.cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: d.cinfo.out_color_space = JCS_CMYK; break;
    default: d.cinfo.out_color_space = kRgb32Space; break;
  }
  jpeg_calc_output_dimensions(&d.cinfo);
  if (static_cast<unsigned long long>(d.cinfo.output_width) * d.cinfo.output_height > kMaxPixels)
    return false;
  jpeg_start_decompress(&d.cinfo);
  return true;
}

// Reads every scanline into rows of rowBytes bytes from first.
bool readLines(Decoder& d, unsigned char* first, qsizetype rowBytes) {
  if (setjmp(d.errors.jump)) return false;
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    JSAMPROW row = first + rowBytes * d.cinfo.output_scanline;
    jpeg_read_scanlines(&d.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& bytes) {
  Decoder d;
  if (!start(d, reinterpret_cast<const unsigned char*>(bytes.constData()),
             static_cast<unsigned long>(bytes.size())))
    return {};

  const int width = static_cast<int>(d.cinfo.output_width);
  const int height = static_cast<int>(d.cinfo.output_height);
  if (kRgb32Space != JCS_RGB && d.cinfo.out_color_space == kRgb32Space) {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull() || !readLines(d, image.bits(), image.bytesPerLine())) return {};
    return image;
  }
  const int components = d.cinfo.output_components;
  if (components != 1 && components != 3 && components != 4) return {};

  // Other scanlines arrive packed; they are widened to the image format after.
  const qsizetype rowBytes = qsizetype{width} * components;
  QByteArray raw(rowBytes * height, Qt::Uninitialized);
  if (raw.size() != rowBytes * height) return {};
  if (!readLines(d, reinterpret_cast<unsigned char*>(raw.data()), rowBytes)) return {};

  if (components == 1) {
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull()) return {};
    for (int y = 0; y < height; ++y)
      std::copy_n(raw.constData() + rowBytes * y, width, reinterpret_cast<char*>(image.scanLine(y)));
    return image;
  }

  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  // Photoshop writes CMYK with every channel inverted, as nearly every CMYK
  // JPEG in circulation has it.
  const bool invertedCmyk = components == 4 && d.cinfo.saw_Adobe_marker;
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const unsigned char*>(raw.constData()) + rowBytes * y;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x, in += components) {
      if (components == 3) {
        out[x] = qRgb(in[0], in[1], in[2]);
      } else {
        int c = in[0], m = in[1], yel = in[2], k = in[3];
        if (!invertedCmyk) { c = 255 - c; m = 255 - m; yel = 255 - yel; k = 255 - k; }
        out[x] = qRgb(c * k / 255, m * k / 255, yel * k / 255);
      }
    }
  }
  return image;
}

QImage LoadJpeg(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return DecodeJpeg(file.readAll());
}
