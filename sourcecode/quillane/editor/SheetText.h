// The one way the editor's sheets fit a text they show, a question's or a refusal's: the sheet
// widens to the text's longest line as far as the window allows, the text wraps only where it is
// wider still, and the sheet grows down to hold it; it moves back inside the window where it grew
// past an edge. A text wrapped to a narrow sheet's own width read as cut at its edge.
#pragma once

#include <string>

namespace base {
class cl_Window;
}

namespace quillane {

// Shows text on field (a text control inside sheet, as the sheet's frame holds it) in the
// editor's font, fitted so; its height in pixels (0 for an empty text, which clears the field).
float FitSheetText(base::cl_Window& sheet, base::cl_Window& field, const std::string& text);

}  // namespace quillane
