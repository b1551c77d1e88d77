// Titles keep inside their picture however long the paths in them: they
// shrink, then lose whole characters from the middle.
#include <gtest/gtest.h>

#include <string>

#include "common/PlotDrawing.h"

namespace korvalin {
namespace {

// True when every byte sequence of the text is whole UTF-8.
bool IsWholeUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80          ? 1
                               : (byte >> 5) == 0x6 ? 2
                               : (byte >> 4) == 0xE ? 3
                                                    : 4;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

TEST(TitleFit, TitlesStayWithinTheirWidth) {
  const Canvas canvas = WhiteCanvas(100, 100);
  cairo_t* cr = canvas.context.get();
  const double width = 600.0;
  const std::string shortTitle = "korvalin trace: lib.so with the tables in out";
  std::string longPath = "C:\\Users\\Müller\\";
  for (int i = 0; i < 30; ++i)
    longPath += "Ordner mit Tabellen für die Streuung " + std::to_string(i) + "\\";
  const std::string longTitle = "korvalin trace: " + longPath + "Korvalin_48207.dll";

  const FittedText kept = FitText(cr, shortTitle, 17.0, width);
  EXPECT_EQ(kept.text, shortTitle);
  EXPECT_EQ(kept.size, 17.0);

  // A little too long: the same text, smaller.
  const double natural = TextWidth(cr, shortTitle, 17.0);
  const FittedText shrunk = FitText(cr, shortTitle, 17.0, 0.8 * natural);
  EXPECT_EQ(shrunk.text, shortTitle);
  EXPECT_LT(shrunk.size, 17.0);
  EXPECT_GE(shrunk.size, SmallestTitleSize);
  EXPECT_LE(TextWidth(cr, shrunk.text, shrunk.size), 0.8 * natural);

  // Far too long: the start and the file name kept, the middle cut, whole characters only.
  const FittedText cut = FitText(cr, longTitle, 17.0, width);
  EXPECT_EQ(cut.size, SmallestTitleSize);
  EXPECT_LE(TextWidth(cr, cut.text, cut.size), width);
  EXPECT_GT(TextWidth(cr, cut.text, cut.size), 0.9 * width);  // no more cut than needed
  EXPECT_EQ(cut.text.rfind("korvalin trace: C:\\Users\\M", 0), 0u) << cut.text;
  EXPECT_NE(cut.text.find("\u2026"), std::string::npos);
  EXPECT_EQ(cut.text.substr(cut.text.size() - 18), "Korvalin_48207.dll");
  EXPECT_TRUE(IsWholeUtf8(cut.text));
}

}  // namespace
}  // namespace korvalin
