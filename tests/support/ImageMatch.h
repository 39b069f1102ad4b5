// Image comparisons that hold on any processor. Qt's pixel pipelines
// (premultiplying, blending, format conversion) may round the lowest bit of
// a half-transparent pixel differently on different vector units, so tests
// judge what the user sees: colours within a small tolerance, compared in
// premultiplied form where a round trip's error stays within one step.
#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace zembra::test {

// Widest channel distance between two colours, premultiplied.
inline int ColourDistance(QColor a, QColor b) {
  const QRgb pa = qPremultiply(a.rgba());
  const QRgb pb = qPremultiply(b.rgba());
  return std::max({std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                   std::abs(qBlue(pa) - qBlue(pb)), std::abs(qAlpha(pa) - qAlpha(pb))});
}

// How many pixels differ by more than `tolerance` in some channel; a size
// mismatch counts every pixel of the larger image.
inline int PixelsApart(const QImage& a, const QImage& b, int tolerance = 2) {
  if (a.size() != b.size()) return std::max(a.width() * a.height(), b.width() * b.height());
  const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int apart = 0;
  for (int y = 0; y < pa.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(pa.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(pb.constScanLine(y));
    for (int x = 0; x < pa.width(); ++x) {
      const int d = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                              std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
      apart += d > tolerance ? 1 : 0;
    }
  }
  return apart;
}

}  // namespace zembra::test
