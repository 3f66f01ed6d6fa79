/*
 * Turns raw bytes into QString, as told or by checking for valid UTF-8, and expands tabs to stops
 * every 4 columns.
 */
#include "ui/TextDecode.h"

namespace pelto::ui {

QString DecodeBytes(std::string_view bytes, bool utf8) {
  const auto size = static_cast<qsizetype>(bytes.size());
  return utf8 ? QString::fromUtf8(bytes.data(), size) : QString::fromLatin1(bytes.data(), size);
}

QString DecodeBytes(std::string_view bytes) {
  return DecodeBytes(bytes, IsValidUtf8(bytes));
}

QString ExpandTabs(const QString& text, int startColumn) {
  // Text without a tab comes back unchanged.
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
