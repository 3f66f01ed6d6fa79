#pragma once
// Screen scaling.
//
// Every size the windows use is in logical pixels at 96 dpi. Qt maps
// logical pixels (and the point sizes of fonts) to the screen's device
// pixels by the device pixel ratio, which is exactly what scaling each
// window, its controls and their fonts from 96 dpi to the screen's dpi
// amounts to; so the windows never scale a size themselves, and nothing is
// scaled twice. What Qt cannot decide is the resolution of the pictures in
// the image lists: they are drawn at 16 device pixels, or at 32 above
// 192 dpi, as the program always did.

namespace pelto::ui {

struct TScreenScale {
  int Dpi = 96;  // the screen's pixels per inch: 96 times the device pixel ratio

  // A length of n pixels at 96 dpi in device pixels at this dpi: n * Dpi /
  // 96, multiplied first and rounded to the nearest.
  int ScaleValue(int n) const;
  // The 32-pixel image lists: above 192 dpi (192 itself is not).
  bool LargeImages() const { return Dpi > 192; }
  // The image lists' picture size in device pixels.
  int ImageSize() const { return LargeImages() ? 32 : 16; }
  // Device pixels per logical pixel.
  double Ratio() const { return Dpi / 96.0; }

  static TScreenScale FromRatio(double devicePixelRatio);
};

// The scale of the primary screen, read once when the program starts (and
// 96 dpi until then).
const TScreenScale& ScreenScale();
void SetScreenScale(const TScreenScale& scale);
// Reads the primary screen's device pixel ratio into ScreenScale().
void ReadScreenScale();

}  // namespace pelto::ui
