// The openings of a grid tile, one bit a side, as the tile games' line and pipe pictures combine
// them. Defined once for all of them: its enumerators are names of the namespace, which two
// files of one batch could not both define.
#pragma once

namespace demogen {

enum en_Side { UP = 1, LEFT = 2, DOWN = 4, RIGHT = 8 };

}  // namespace demogen
