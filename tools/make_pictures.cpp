// Draws the two pictures of the information tab and writes them as JPEG files:
//   Image1.jpg  150 x 143  a sheet with the letters "NF-e" (the invoice programme)
//   Image3.jpg  117 x  71  the Quenrix mark
// Build and run (the target is left out of the default build):
//   cmake --build <build> --target make_pictures
//   <build>/app/make_pictures app/pictures
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <vector>

namespace {

struct FileClose {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

bool writeJpeg(const QImage& source, const QString& fileName) {
  const QImage image = source.convertToFormat(QImage::Format_RGB888);
  std::unique_ptr<std::FILE, FileClose> out{std::fopen(fileName.toLocal8Bit().constData(), "wb")};
  if (!out) return false;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out.get());
  cinfo.image_width = static_cast<JDIMENSION>(image.width());
  cinfo.image_height = static_cast<JDIMENSION>(image.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < image.height(); ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(y));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

QImage drawInvoiceMark() {
  QImage image(150, 143, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // A sheet with its top right corner folded down.
  QPainterPath sheet;
  sheet.moveTo(38, 8);
  sheet.lineTo(96, 8);
  sheet.lineTo(114, 26);
  sheet.lineTo(114, 100);
  sheet.lineTo(38, 100);
  sheet.closeSubpath();
  p.setPen(QPen(QColor(22, 62, 128), 2));
  p.setBrush(QColor(224, 236, 250));
  p.drawPath(sheet);
  QPainterPath fold;
  fold.moveTo(96, 8);
  fold.lineTo(96, 26);
  fold.lineTo(114, 26);
  fold.closeSubpath();
  p.setBrush(QColor(170, 196, 230));
  p.drawPath(fold);

  p.setPen(QPen(QColor(120, 146, 184), 2));
  for (int y = 34; y <= 82; y += 12) p.drawLine(48, y, y == 34 ? 86 : 104, y);

  // A green seal over the sheet's lower right corner, with a tick.
  p.setPen(QPen(Qt::white, 3));
  p.setBrush(QColor(30, 150, 70));
  p.drawEllipse(QPointF(108, 92), 17, 17);
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(100, 92), QPointF(106, 99), QPointF(117, 85)}));

  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(30);
  p.setFont(font);
  p.setPen(QColor(22, 62, 128));
  p.drawText(QRect(0, 104, 150, 38), Qt::AlignCenter, QStringLiteral("NF-e"));
  return image;
}

QImage drawMakerMark() {
  QImage image(117, 71, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(18, 84, 92));
  p.drawRoundedRect(QRectF(2, 2, 113, 67), 10, 10);

  // A ring with a tail: the Q of the mark.
  p.setPen(QPen(QColor(245, 150, 40), 6));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(26, 32), 13, 13);
  p.setPen(QPen(QColor(245, 150, 40), 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(33, 40), QPointF(42, 52));

  QFont name(QStringLiteral("DejaVu Sans"));
  name.setBold(true);
  name.setPixelSize(14);
  p.setFont(name);
  p.setPen(Qt::white);
  p.drawText(QRect(46, 14, 68, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quenrix"));
  QFont tag(QStringLiteral("DejaVu Sans"));
  tag.setPixelSize(10);
  p.setFont(tag);
  p.setPen(QColor(200, 230, 232));
  p.drawText(QRect(46, 36, 68, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("software"));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures OUTPUT_FOLDER\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!writeJpeg(drawInvoiceMark(), folder + QStringLiteral("/Image1.jpg")) ||
      !writeJpeg(drawMakerMark(), folder + QStringLiteral("/Image3.jpg"))) {
    std::fprintf(stderr, "make_pictures: cannot write to %s\n", argv[1]);
    return 1;
  }
  return 0;
}
