/*
 * Holds the program-wide screen scale and converts 96-dpi lengths to it. The scale stays at 96 dpi
 * until ReadScreenScale or SetScreenScale replaces it.
 */
#include "ui/Scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdint>

namespace pelto::ui {

namespace {
TScreenScale gScale;
}

int TScreenScale::ScaleValue(int n) const {
  if (Dpi == 96) return n;
  // As a 32-bit multiply-divide: the product in 64 bits, rounded half away
  // from zero.
  const std::int64_t p = static_cast<std::int64_t>(n) * Dpi;
  // Truncating division after adding or subtracting half of 96 rounds to the nearest: 10 at 144
  // dpi gives 1488 / 96 = 15.
  return static_cast<int>(p >= 0 ? (p + 48) / 96 : (p - 48) / 96);
}

TScreenScale TScreenScale::FromRatio(double devicePixelRatio) {
  TScreenScale s;
  s.Dpi = static_cast<int>(std::lround(96.0 * devicePixelRatio));
  return s;
}

const TScreenScale& ScreenScale() {
  return gScale;
}

void SetScreenScale(const TScreenScale& scale) {
  gScale = scale;
}

void ReadScreenScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  SetScreenScale(TScreenScale::FromRatio(screen ? screen->devicePixelRatio() : 1.0));
}

}  // namespace pelto::ui
