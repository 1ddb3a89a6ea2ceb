/*
 * Tests DecodeJpeg and LoadJpeg against pictures that libjpeg itself builds on the spot, so no
 * binary fixtures are needed. encodeJpeg compresses whatever a Painter draws, and the tests decode
 * the result back. They compare pixels within a tolerance or, for colour, exactly against
 * libjpeg's own decoding. A parameterized suite then truncates, overwrites or rewrites the frame
 * header of a valid picture and expects a null QImage each time.
 */
#include "platform/ui/JpegImage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace {

// Pixel (x, y) of a picture with the given number of channels.
using Painter = std::function<std::vector<unsigned char>(int x, int y)>;

// Fills rows one scanline at a time from paint, whose vector must hold exactly channels bytes.
// jpeg_mem_dest has libjpeg allocate the output buffer, which is copied into a QByteArray and then
// released with free.
QByteArray encodeJpeg(int width, int height, J_COLOR_SPACE space, int channels, const Painter& paint) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = channels;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * channels);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < width; ++x) {
      const auto pixel = paint(x, static_cast<int>(cinfo.next_scanline));
      // Pixel x occupies channels bytes starting at x*channels; with 3 channels, pixel 5 starts at
      // byte 15.
      std::copy(pixel.begin(), pixel.end(), row.begin() + x * channels);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
  std::free(out);
  return bytes;
}

// Left half red, right half blue.
QByteArray redBlueJpeg() {
  // The picture is 40 by 30 with the colour edge at x = 20, so the probes at x = 5 and x = 34 lie
  // well away from the edge, where JPEG blurs colours.
  return encodeJpeg(40, 30, JCS_RGB, 3, [](int x, int) {
    return x < 20 ? std::vector<unsigned char>{255, 0, 0} : std::vector<unsigned char>{0, 0, 255};
  });
}

// Busy enough that the compressed scan, not the tables, makes up most of it.
QByteArray detailedJpeg() {
  return encodeJpeg(160, 120, JCS_RGB, 3, [](int x, int y) {
    // Channel values wrap to one byte. At x = 17, y = 15, red is 17*15 = 255 and green is 17 ^ 15
    // = 30, which gives the picture fine detail.
    return std::vector<unsigned char>{static_cast<unsigned char>(x * y), static_cast<unsigned char>(x ^ y),
                                      static_cast<unsigned char>((x + 3 * y) * 7)};
  });
}

// JPEG is lossy, so each channel may differ by up to 12; alpha is not compared.
void expectNear(QRgb actual, QRgb expected) {
  EXPECT_NEAR(qRed(actual), qRed(expected), 12);
  EXPECT_NEAR(qGreen(actual), qGreen(expected), 12);
  EXPECT_NEAR(qBlue(actual), qBlue(expected), 12);
}

TEST(JpegImageTest, DecodesAColourPicture) {
  const QImage image = DecodeJpeg(redBlueJpeg());
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(40, 30));
  expectNear(image.pixel(5, 15), qRgb(255, 0, 0));
  expectNear(image.pixel(34, 15), qRgb(0, 0, 255));
  // The bottom row, y = 29, checks that decoding reaches the last scanline.
  expectNear(image.pixel(10, 29), qRgb(255, 0, 0));
}

// libjpeg's own decoding of a colour JPEG into packed RGB rows.
std::vector<unsigned char> libjpegRgb(const QByteArray& jpeg, int& width, int& height) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()),
               static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Asking for JCS_RGB makes libjpeg do the colour conversion itself, which produces the reference
  // that DecodeJpeg is held to.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  width = static_cast<int>(cinfo.output_width);
  height = static_cast<int>(cinfo.output_height);
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Each scanline is read straight into its place in the packed buffer; row y starts at byte
    // y*width*3.
    JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.output_scanline) * width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return rgb;
}

TEST(JpegImageTest, ColourPixelsAreLibjpegsOwnAndOpaque) {
  const QByteArray jpeg = detailedJpeg();
  const QImage image = DecodeJpeg(jpeg);
  ASSERT_FALSE(image.isNull());
  // Format_RGB32 stores every pixel with alpha 0xFF. Comparing against qRgb, which also sets alpha
  // to 255, checks opacity along with colour.
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  int width = 0, height = 0;
  const std::vector<unsigned char> rgb = libjpegRgb(jpeg, width, height);
  ASSERT_EQ(image.size(), QSize(width, height));
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const unsigned char* expected = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      if (line[x] != qRgb(expected[0], expected[1], expected[2])) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that differ from libjpeg's decoding, or are not opaque";
}

TEST(JpegImageTest, DecodesAGreyPicture) {
  const QImage image = DecodeJpeg(encodeJpeg(16, 8, JCS_GRAYSCALE, 1, [](int x, int) {
    return std::vector<unsigned char>{static_cast<unsigned char>(x < 8 ? 30 : 220)};
  }));
  ASSERT_FALSE(image.isNull());
  // A one-channel JPEG must stay greyscale instead of being widened to RGB.
  EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(image.size(), QSize(16, 8));
  EXPECT_NEAR(qGray(image.pixel(2, 4)), 30, 12);
  EXPECT_NEAR(qGray(image.pixel(13, 4)), 220, 12);
}

TEST(JpegImageTest, AdobeCmykIsReadInverted) {
  // libjpeg marks CMYK output with an Adobe marker; inverted, "no cyan, full
  // magenta and yellow, no black" is red.
  const QImage image = DecodeJpeg(encodeJpeg(8, 8, JCS_CMYK, 4, [](int, int) {
    return std::vector<unsigned char>{255, 0, 0, 255};
  }));
  ASSERT_FALSE(image.isNull());
  expectNear(image.pixel(4, 4), qRgb(255, 0, 0));
}

// The big-endian 16-bit field at offset after the frame marker FF C0.
QByteArray withFrameSize(QByteArray jpeg, int width, int height) {
  // indexOf finds the first FF C0 pair. After it come a two-byte length and a one-byte sample
  // precision, so the height sits at sof+5..6 and the width at sof+7..8; for example, 65000 is
  // written as FD E8.
  const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
  // void.
  EXPECT_GE(sof, 0);
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xff);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xff);
  return jpeg;
}

struct Damaged {
  const char* name;
  std::function<QByteArray(const QByteArray&)> damage;
  friend void PrintTo(const Damaged& c, std::ostream* os) { *os << c.name; }
};

class DamagedJpegTest : public testing::TestWithParam<Damaged> {};

TEST_P(DamagedJpegTest, GivesANullImage) {
  const QByteArray intact = detailedJpeg();
  // The intact picture is decoded first, so a null result below can only come from the damage.
  ASSERT_FALSE(DecodeJpeg(intact).isNull());
  EXPECT_TRUE(DecodeJpeg(GetParam().damage(intact)).isNull());
}

// Each damage leaves the rest of the picture as it was. EndMarkerMissing drops only the final FF
// D9. ZeroWidth declares a 0×120 frame. HugeFrameWithoutData declares 65000×65000 pixels but
// carries data for 160×120.
INSTANTIATE_TEST_SUITE_P(
    All, DamagedJpegTest,
    testing::Values(
        Damaged{"Empty", [](const QByteArray&) { return QByteArray(); }},
        Damaged{"NotAJpeg", [](const QByteArray&) { return QByteArray("GIF89a, not a JPEG at all"); }},
        Damaged{"OnlyTheStartMarker", [](const QByteArray& j) { return j.left(2); }},
        Damaged{"CutInTheHeader", [](const QByteArray& j) { return j.left(40); }},
        Damaged{"CutInHalf", [](const QByteArray& j) { return j.left(j.size() / 2); }},
        Damaged{"EndMarkerMissing", [](const QByteArray& j) { return j.left(j.size() - 2); }},
        Damaged{"ScanOverwritten",
                [](const QByteArray& j) {
                  QByteArray bad = j;
                  // detailedJpeg's scan makes up most of the file, so bytes size-200 to size-101
                  // lie inside the compressed data; they are overwritten with a run of FF bytes.
                  for (qsizetype i = bad.size() - 200; i < bad.size() - 100; ++i) bad[i] = static_cast<char>(0xff);
                  return bad;
                }},
        Damaged{"ZeroWidth", [](const QByteArray& j) { return withFrameSize(j, 0, 120); }},
        Damaged{"HugeFrameWithoutData", [](const QByteArray& j) { return withFrameSize(j, 65000, 65000); }},
        Damaged{"GarbageAfterStartMarker",
                [](const QByteArray&) {
                  QByteArray bytes("\xff\xd8", 2);
                  // A fixed byte pattern, the same on every run, follows the start marker.
                  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919 + 13) & 0xff);
                  return bytes;
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegImageTest, LoadsFromAFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("logo.jpg"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(redBlueJpeg());
  }
  const QImage image = LoadJpeg(path);
  ASSERT_FALSE(image.isNull());
  // Loading from disk must give the same image as decoding the same bytes from memory, and a
  // missing file gives a null image.
  EXPECT_EQ(image, DecodeJpeg(redBlueJpeg()));
  EXPECT_TRUE(LoadJpeg(dir.filePath(QStringLiteral("nao-existe.jpg"))).isNull());
}

}  // namespace
