#include "ui/TextDecode.h"

namespace pelto::ui {

bool IsValidUtf8(std::string_view bytes) {
  // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF,
  // no sequence cut short.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end - p <= more) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (int k = 2; k <= more; ++k)
      if ((p[k] & 0xC0) != 0x80) return false;
    p += more + 1;
  }
  return true;
}

QString DecodeBytes(std::string_view bytes, bool utf8) {
  const auto size = static_cast<qsizetype>(bytes.size());
  return utf8 ? QString::fromUtf8(bytes.data(), size) : QString::fromLatin1(bytes.data(), size);
}

QString DecodeBytes(std::string_view bytes) {
  return DecodeBytes(bytes, IsValidUtf8(bytes));
}

QString ExpandTabs(const QString& text, int startColumn) {
  if (!text.contains(QLatin1Char('\t'))) return text;
  QString out;
  out.reserve(text.size() + 16);
  for (const QChar c : text) {
    if (c == QLatin1Char('\t'))
      out.append(QString(4 - (startColumn + out.size()) % 4, QLatin1Char(' ')));
    else
      out.append(c);
  }
  return out;
}

}  // namespace pelto::ui
