#pragma once
// Screen scaling.
//
// Every size the windows use is in logical pixels at 96 dpi. Qt maps
// logical pixels (and the point sizes of fonts) to the screen's device
// pixels by the device pixel ratio, which is exactly what scaling each
// window, its controls and their fonts from 96 dpi to the screen's dpi
// amounts to; so the windows never scale a size themselves, and nothing is
// scaled twice. The pictures of the image lists are 16 logical pixels too,
// rendered from their drawings at the device pixel ratio of the surface
// they are painted on (ui/Resources.h).

namespace pelto::ui {

struct TScreenScale {
  int Dpi = 96;  // the screen's pixels per inch: 96 times the device pixel ratio

  // A length of n pixels at 96 dpi in device pixels at this dpi: n * Dpi /
  // 96, multiplied first and rounded to the nearest.
  int ScaleValue(int n) const;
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
