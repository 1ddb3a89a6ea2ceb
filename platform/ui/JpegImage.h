// JPEG pictures decoded with libjpeg (not through Qt's image plugins).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture in bytes, as Format_RGB32 (Format_Grayscale8 for a grey
// picture). Bytes that are not a complete, undamaged JPEG give a null image:
// libjpeg's warnings (truncated or corrupt data) count as failures too.
QImage DecodeJpeg(const QByteArray& bytes);

// The picture in a file (a Qt resource path ":/..." works too); a null image
// when the file cannot be read or decoded.
QImage LoadJpeg(const QString& fileName);
