#pragma once

#include <QByteArray>
#include <QImage>

// Qt reads GIF but doesn't write it. This writes a valid 8-bit GIF with an uncompressed
// LZW stream (a clear code before the table can grow): large but simple and exact.
QByteArray gifFromImage(const QImage& image);
