// The faces the text atlas draws from: font files' bytes registered for the process (Font.h's
// AddFontMemResource) or the DejaVu files installed with the system, each opened at one height (a
// face of bitmaps only at its nearest strike) and giving its glyphs as coverage no larger than the
// atlas takes. What FreeType may take for a face is bounded; a file that fails is said once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpux/GlyphCoverage.h"

namespace gpux {

// A glyph as the atlas takes it.
struct FaceGlyph {
  int left = 0, top = 0;  // its first pixel's offset from the pen on the baseline, up positive
  int advance = 0;        // in whole pixels
  Coverage coverage;      // empty: nothing to draw
};

class FontFace {
 public:
  // The widest and highest glyph given, in pixels: the atlas's side less the gap beside a glyph.
  static constexpr int kMaxGlyphSide = 511;

  // The face for `faceName` at `height` (> 0: cell height, ascent plus descent; < 0: character
  // height), in the style asked for, synthesised where the file lacks it. A registered file whose
  // face does not open or size is said once, and the system's face for the name is used instead.
  // Null, after a line, when that fails too.
  static std::unique_ptr<FontFace> Open(const std::string& faceName, int32_t height, bool bold, bool italic);
  ~FontFace();

  int Ascent() const { return ascent_; }
  // Ascender to descender, rounded to whole pixels.
  int LineHeight() const { return lineHeight_; }
  // The glyph of `c`. One the face lacks comes as its missing glyph; one that does not load comes
  // empty; one that is larger than kMaxGlyphSide, takes more memory than the face's bound or comes
  // in a pixel mode that is not drawn comes with its advance alone, said once for the file.
  FaceGlyph Glyph(char32_t c);

  struct State;

 private:
  FontFace() = default;
  std::unique_ptr<State> state_;
  int ascent_ = 0, lineHeight_ = 0;
};

}  // namespace gpux
