// The wire-tap board: tiles and their openings, the grid file, the neighbour links and the trace
// of the circuit. Shared by every grid game.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/data/Variant.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "quillane/minigames/wiretap/WireTap.h"

namespace quillane {

using tTile = cl_WiretapPanel::st_Tile;

// ---- Tiles

float tTile::s_QuarterTurn = std::numbers::pi_v<float> / 2.0f;
float tTile::s_FullTurn = 2.0f * std::numbers::pi_v<float>;
float tTile::s_FizzleClock = 0.0f;
float tTile::s_FlickerValue = 0.0f;
float tTile::s_FlickerWindow = 1.5f;

namespace {

// The openings of each tile kind at angle 0, from tile00 (blank) to tile04 (straight).
constexpr int kKindMasks[] = {
    0,                                                                      // blank
    cl_WiretapPanel::SIDE_DOWN,                                             // line end
    cl_WiretapPanel::SIDE_DOWN | cl_WiretapPanel::SIDE_RIGHT,               // corner
    cl_WiretapPanel::SIDE_UP | cl_WiretapPanel::SIDE_LEFT | cl_WiretapPanel::SIDE_RIGHT,  // T piece
    cl_WiretapPanel::SIDE_UP | cl_WiretapPanel::SIDE_DOWN,                  // straight
};

// A turn beyond the fourth repeats the angles from the first on (the fifth wraps to a quarter).
int ReduceTurns(int turns) { return turns > 4 ? (turns - 1) % 4 + 1 : turns; }

}  // namespace

// Every tile built resets these class-wide values, so constructing any tile (as BuildGrid does for
// each cell) also sets the fizzle clock and flicker value back to zero for the whole board.
tTile::st_Tile(int texture) {
  s_QuarterTurn = std::numbers::pi_v<float> / 2.0f;
  s_FullTurn = 2.0f * std::numbers::pi_v<float>;
  s_FizzleClock = 0.0f;
  s_FlickerValue = 0.0f;
  s_FlickerWindow = 1.5f;
  SetTexture(texture);
}

// Only indexes from kFirstTilePicture to kLastTilePicture get a mask from kKindMasks; any other
// picture gets no openings at all. The mask is the unturned one, whatever m_Angle already holds.
void tTile::SetTexture(int index) {
  m_TextureIndex = index;
  const bool isTile = index >= kFirstTilePicture && index <= kLastTilePicture;
  m_Mask = isTile ? kKindMasks[index - kFirstTilePicture] : 0;
}

void tTile::Rotate(bool snap) {
  // Rotates the low four mask bits by one place: bits 0 to 2 move up one and bit 3 wraps to bit 0,
  // so each opening moves to the next side. For example, 0b1001 becomes (1 * 2) | 1 = 0b0011.
  m_Mask = ((m_Mask & 7) * 2) | (m_Mask >> 3);
  const float a = m_Angle + s_QuarterTurn;
  m_Angle = a;
  // Once the target passes a full turn it restarts at one quarter. For example, with m_Angle at 2π
  // and the shown angle caught up, a is 5π/2, d is π/2, the target becomes π/2 and the shown angle
  // becomes 0, so the picture still climbs one quarter.
  if (a > s_FullTurn) {
    // The animation keeps the distance it still has to go.
    const float d = a - m_ShownAngle;
    m_Angle = s_QuarterTurn;
    m_ShownAngle = s_QuarterTurn - d;
  }
  // A snapped turn shows the new angle at once with no animation; BuildGrid uses this for the
  // turns a tile is loaded with.
  if (snap) m_ShownAngle = m_Angle;
}

bool tTile::Contains(float x, float y, float size, float scale) const {
  // The hit square is `size` wide from the anchor plus the hit offset times `scale`. The
  // inequalities are strict, so a point exactly on an edge misses.
  const float left = m_AnchorX + m_HitOffsetX * scale, top = m_AnchorY + m_HitOffsetY * scale;
  return left < x && x < left + size && top < y && y < top + size;
}

bool tTile::TraceCircuit() {
  // Marked before any neighbour is followed, so a loop that leads back here counts as closed
  // instead of recursing again.
  m_Visited = true;
  bool result = true;
  struct st_Way {
    int side;
    tTile* neighbour;
    int facing;
    int terminal;
  };
  // ORDER TRACE: up, right, left, down.
  const st_Way ways[] = {
      {SIDE_UP, m_Up, SIDE_DOWN, TERMINAL_IN},
      {SIDE_RIGHT, m_Right, SIDE_LEFT, TERMINAL_OUT},
      {SIDE_LEFT, m_Left, SIDE_RIGHT, TERMINAL_LEFT},
      {SIDE_DOWN, m_Down, SIDE_UP, TERMINAL_TAP},
  };
  for (const st_Way& way : ways) {
    // A side the tile does not open on neither helps nor hurts the result.
    if (!(m_Mask & way.side)) continue;
    bool closed;
    // A neighbour connects only if it opens back towards this tile; otherwise the side is treated
    // like the board's edge.
    if (way.neighbour && (way.neighbour->m_Mask & way.facing)) {
      if (way.neighbour->m_Visited) {
        // An already visited neighbour counts as closed here; its own m_Lit is decided by the
        // trace that reached it first.
        closed = true;
      } else {
        way.neighbour->m_Lit = way.neighbour->TraceCircuit();
        closed = way.neighbour->m_Lit;
      }
    } else {
      // An open side with no connecting neighbour closes only when this tile carries the terminal
      // lying on that side, which CheckSolved sets for the in, out and tap tiles.
      closed = m_Terminal == way.terminal;
    }
    result = result && closed;  // every open side is followed, also after a failed one
  }
  return result;
}

// ---- The grid file

bool cl_WiretapPanel::ReadGrid(base::tString<base::BaseString> path) {
  base::Variant document;
  // A missing or damaged level still gives a board (an empty one), but never without a line.
  if (!ReadMinigameData(document, path.c_str()))
    base::sys::Output("ERROR: grid '%s': missing or not XML; the board is empty\n", base::EscapedText(path.c_str()).c_str());
  // BuildGrid returns true on every path, so ReadGrid never reports a failure to its caller.
  return BuildGrid(document, path.c_str());
}

namespace {

// A grid side from the file: at least the minimum, cut (with a line) to what can be shown.
float GridSide(int value, const char* file, const char* name) {
  if (value > cl_WiretapPanel::kMaxGridSide) {
    base::sys::Output("ERROR: grid '%s': %s %d is larger than %d, cut to %d\n", file, name, value,
                      cl_WiretapPanel::kMaxGridSide, cl_WiretapPanel::kMaxGridSide);
    value = cl_WiretapPanel::kMaxGridSide;
  }
  // Values below the minimum are raised without a message. A missing GridSize leaves g at 0 and
  // gives kMinGridSide.
  return static_cast<float>(std::max(value, cl_WiretapPanel::kMinGridSide));
}

// A terminal position clamped to the grid, with a warning when the file placed it outside.
int TerminalPosition(int value, int count, const char* file, const char* name) {
  // For example, a value of 7 on a five-wide side becomes 4, and a warning is written.
  const int clamped = std::clamp(value, 0, count - 1);
  if (clamped != value)
    base::sys::Output("Warning: grid '%s': %s %d lies outside the grid, %d is used\n", file, name, value, clamped);
  return clamped;
}

}  // namespace

bool cl_WiretapPanel::BuildGrid(const base::Variant& document, const char* file) {
  if (!file) file = "";
  // Cleared before the grid: m_Grid owns the tiles, so a kept pointer would dangle once the cells
  // are cleared.
  m_Picked = nullptr;
  m_Grid.clear();
  m_Columns = m_Rows = kMinGridSide;
  auto makeGrid = [this] {
    m_Grid.clear();
    m_Grid.resize(static_cast<size_t>(m_Rows));
    for (auto& row : m_Grid) row.resize(static_cast<size_t>(m_Columns));
  };
  // The grid exists at the minimum size from the start, so a file with no "Element" still yields a
  // full board.
  makeGrid();
  int inPos = 0, outPos = 0, tapPos = 0;
  float offsetX = 0.0f, offsetY = 0.0f;
  int cursorRow = 0, cursorColumn = 0;
  // `first` holds until the first "Element" fixes the layout; `full` becomes true once the last
  // cell has been filled.
  bool first = true, full = false;

  base::tString<base::BaseString> label;
  for (int i = 0; i < document.size(); ++i) {
    const base::Variant& child = document[i];
    const char* name = child.get_label();
    if (!name) continue;
    label = name;
    if (label == "Data") {
      if (!first) {
        // Cells are already laid out for the earlier size: a new one cannot apply.
        base::sys::Output("ERROR: grid '%s': a \"Data\" element after the first \"Element\" is ignored\n", file);
        continue;
      }
      child.get_attribute_int("TelephoneInPos", inPos);
      child.get_attribute_int("TelephoneOutPos", outPos);
      child.get_attribute_int("TelephoneTapPos", tapPos);
      int g = 0, v = 0;
      child.get_attribute_int("GridSize", g);
      // GridSize sets both sides. GridSize_X and GridSize_Y override one side each when their read
      // succeeds, and any later "Data" before the first "Element" overwrites them again.
      m_Columns = m_Rows = GridSide(g, file, "GridSize");
      if (child.get_attribute_int("GridSize_X", v)) m_Columns = GridSide(v, file, "GridSize_X");
      if (child.get_attribute_int("GridSize_Y", v)) m_Rows = GridSide(v, file, "GridSize_Y");
      if (child.get_attribute_int("Offset_X", v)) offsetX = static_cast<float>(v);
      if (child.get_attribute_int("Offset_Y", v)) offsetY = static_cast<float>(v);
    } else if (label == "Element") {
      if (first) {
        first = false;
        // The size is final here. The terminal cells are set as follows: in on the top row at the
        // in column, out on the last column at the out row, tap on the bottom row at the tap
        // column.
        makeGrid();
        const int columns = GetColumns(), rows = GetRows();
        m_TerminalCell[TERMINAL_IN][0] = static_cast<float>(TerminalPosition(inPos, columns, file, "TelephoneInPos"));
        m_TerminalCell[TERMINAL_IN][1] = 0.0f;
        m_TerminalCell[TERMINAL_OUT][0] = static_cast<float>(columns - 1);
        m_TerminalCell[TERMINAL_OUT][1] = static_cast<float>(TerminalPosition(outPos, rows, file, "TelephoneOutPos"));
        m_TerminalCell[TERMINAL_TAP][0] = static_cast<float>(TerminalPosition(tapPos, columns, file, "TelephoneTapPos"));
        m_TerminalCell[TERMINAL_TAP][1] = static_cast<float>(rows - 1);
      }
      // Checked on the element after the last cell, so the first surplus entry logs once and ends
      // the loop. Any later children, "Data" included, are not read.
      if (full) {
        base::sys::Output("ERROR: grid '%s': more \"Element\" entries than %d x %d cells; the rest are ignored\n",
                          file, GetColumns(), GetRows());
        break;
      }
      int texture = kFirstTilePicture, rotation = 0;
      child.get_attribute_int("Texture", texture);
      child.get_attribute_int("Rotation", rotation);
      if (texture < kFirstTilePicture || texture > kLastTilePicture) {
        base::sys::Output("ERROR: grid '%s': Texture %d of cell (%d, %d) is no tile (6 to 10); a blank is used\n", file,
                          texture, cursorColumn, cursorRow);
        texture = kFirstTilePicture;
      }
      // A negative rotation passes unchanged through ReduceTurns and the turn loop below never
      // runs.
      if (rotation < 0)
        base::sys::Output("ERROR: grid '%s': Rotation %d of cell (%d, %d) is negative; the tile is not turned\n", file,
                          rotation, cursorColumn, cursorRow);
      auto tile = std::make_unique<st_Tile>(texture);
      tile->m_HitOffsetX = offsetX;
      tile->m_HitOffsetY = offsetY;
      // Rotation counts quarter turns. For example, 6 reduces to 5 % 4 + 1 = 2 turns, and 4 stays
      // 4, which makes a full turn rather than none.
      for (int turn = ReduceTurns(rotation); turn > 0; --turn) tile->Rotate(true);
      m_Grid[static_cast<size_t>(cursorRow)][static_cast<size_t>(cursorColumn)] = std::move(tile);
      // Cells fill row by row. The column wraps at the row's end, and the board is full when the
      // row passes the last one.
      if (++cursorColumn >= GetColumns()) {
        cursorColumn = 0;
        full = ++cursorRow >= GetRows();
      }
    }
  }
  if (first) {
    // Without any "Element" the board stays the 3 x 3 one it was made as, whatever "Data" said.
    m_Columns = m_Rows = kMinGridSide;
  } else if (!full && (cursorRow > 0 || cursorColumn > 0)) {
    base::sys::Output("Warning: grid '%s': %d x %d cells but fewer \"Element\" entries; the rest are blank\n", file,
                      GetColumns(), GetRows());
  }
  // Gaps left by a short file become blanks, so after this loop every cell holds a tile.
  for (auto& row : m_Grid)
    for (auto& cell : row)
      if (!cell) cell = std::make_unique<st_Tile>(kFirstTilePicture);
  // Order matters: terminal positions need the terminal cells, links need every tile in place, and
  // the solved check traces through those links.
  PlaceWiretapTerminals();
  LinkNeighbours();
  PlaceTiles();
  m_Solved = CheckSolved(true);
  return true;
}

// ---- Grid operations

tTile* cl_WiretapPanel::TileAtCell(int column, int row) const {
  // The arguments are column then row, the opposite of FindTile and LinkCell. Out-of-range cells,
  // including a short row, give null.
  if (row < 0 || column < 0 || row >= static_cast<int>(m_Grid.size())) return nullptr;
  const auto& cells = m_Grid[static_cast<size_t>(row)];
  if (column >= static_cast<int>(cells.size())) return nullptr;
  return cells[static_cast<size_t>(column)].get();
}

void cl_WiretapPanel::GetTerminalCell(int index, int& column, int& row) const {
  // Both outputs are -1 when the index is refused; otherwise the stored cell is truncated to ints.
  column = row = -1;
  if (index < 0 || index >= kTextureCount) return;
  column = static_cast<int>(m_TerminalCell[index][0]);
  row = static_cast<int>(m_TerminalCell[index][1]);
}

tTile* cl_WiretapPanel::TileAt(float x, float y, const st_Tile* excluded) const {
  // Returns the first tile in row order whose hit square holds the point, passing over `excluded`,
  // so a tile lying above another can be skipped to find the one beneath.
  for (const auto& row : m_Grid)
    for (const auto& cell : row)
      if (cell && cell.get() != excluded && cell->Contains(x, y, BoardCell(), m_BoardScale)) return cell.get();
  return nullptr;
}

bool cl_WiretapPanel::FindTile(const st_Tile* tile, int& row, int& column) const {
  // A linear search. A null tile is never found, and a miss sets both outputs to -1.
  for (size_t r = 0; r < m_Grid.size(); ++r)
    for (size_t c = 0; c < m_Grid[r].size(); ++c)
      if (tile && m_Grid[r][c].get() == tile) {
        row = static_cast<int>(r);
        column = static_cast<int>(c);
        return true;
      }
  row = column = -1;
  return false;
}

bool cl_WiretapPanel::CellMiddle(int column, int row, float& x, float& y) const {
  const st_Tile* tile = TileAtCell(column, row);
  if (!tile) return false;
  // The cell as the board is drawn and hit: scaled with it in a window narrower than the layout.
  const float cell = BoardCell(), half = cell * 0.5f;
  // For example, with origin 100, a cell of 64, column 2 and no hit offset, x is 228 + 32 = 260.
  x = std::trunc(m_OriginX + static_cast<float>(column) * cell) + tile->m_HitOffsetX * m_BoardScale + half;
  y = std::trunc(m_OriginY + static_cast<float>(row) * cell) + tile->m_HitOffsetY * m_BoardScale + half;
  return true;
}

bool cl_WiretapPanel::IsTurning() const {
  for (const auto& row : m_Grid)
    for (const auto& tile : row)
      if (tile && tile->m_ShownAngle != tile->m_Angle) return true;
  return false;
}

void cl_WiretapPanel::SwapTiles(st_Tile* a, st_Tile* b) {
  int ra, ca, rb, cb;
  if (!FindTile(a, ra, ca) || !FindTile(b, rb, cb)) return;
  // Swaps ownership of the cells, so each tile keeps its mask, angle and marks. Only the anchors
  // are redone here; neighbour links belong to LinkNeighbours.
  std::swap(m_Grid[static_cast<size_t>(ra)][static_cast<size_t>(ca)],
            m_Grid[static_cast<size_t>(rb)][static_cast<size_t>(cb)]);
  PlaceTiles();
}

bool cl_WiretapPanel::LinkCell(int row, int column) {
  st_Tile* tile = TileAtCell(column, row);
  if (!tile) return false;
  // Cells beyond the edge come back null from TileAtCell, so edge tiles get null links.
  tile->m_Up = TileAtCell(column, row - 1);
  tile->m_Down = TileAtCell(column, row + 1);
  tile->m_Left = TileAtCell(column - 1, row);
  tile->m_Right = TileAtCell(column + 1, row);
  return true;
}

void cl_WiretapPanel::LinkNeighbours() {
  for (int r = 0; r < static_cast<int>(m_Grid.size()); ++r)
    for (int c = 0; c < static_cast<int>(m_Grid[static_cast<size_t>(r)].size()); ++c) LinkCell(r, c);
}

void cl_WiretapPanel::ClearMarks() {
  for (auto& row : m_Grid)
    for (auto& cell : row)
      if (cell) {
        // Needed before every trace: a visited mark left over would stop TraceCircuit from
        // entering that tile.
        cell->m_Terminal = TERMINAL_NONE;
        cell->m_Lit = false;
        cell->m_Visited = false;
      }
}

void cl_WiretapPanel::ClearLit() {
  for (auto& row : m_Grid)
    for (auto& cell : row)
      if (cell) cell->m_Lit = false;
}

void cl_WiretapPanel::AnchorInCell(st_Tile& tile, size_t row, size_t column) const {
  // Whole pixels; truncated as floats, so no size read from a data file can overflow an int.
  tile.m_AnchorX = std::trunc(m_OriginX + static_cast<float>(column) * BoardCell());
  tile.m_AnchorY = std::trunc(m_OriginY + static_cast<float>(row) * BoardCell());
}

void cl_WiretapPanel::PlaceTiles() {
  for (size_t r = 0; r < m_Grid.size(); ++r)
    for (size_t c = 0; c < m_Grid[r].size(); ++c)
      if (st_Tile* tile = m_Grid[r][c].get(); tile && tile != m_Picked) AnchorInCell(*tile, r, c);
}

bool cl_WiretapPanel::HasMovedFromPress(float x, float y) const {
  // Exactly 10 pixels on both axes still counts as not moved.
  return std::abs(x - m_PressX) > 10.0f || std::abs(y - m_PressY) > 10.0f;
}

void cl_WiretapPanel::PlaceWiretapTerminals() {
  const float cell = BoardCell();
  // In sits above the top row, raised by its picture's height. Out sits just right of the last
  // column, and tap just below the last row.
  m_TerminalPos[TERMINAL_IN][0] = m_OriginX + m_TerminalCell[TERMINAL_IN][0] * cell;
  m_TerminalPos[TERMINAL_IN][1] = m_OriginY - static_cast<float>(m_Textures[TERMINAL_IN].GetHeight()) * m_BoardScale;
  m_TerminalPos[TERMINAL_OUT][0] = m_OriginX + m_Columns * cell;
  m_TerminalPos[TERMINAL_OUT][1] = m_OriginY + m_TerminalCell[TERMINAL_OUT][1] * cell;
  // Placed by the picture's width, not the cell size: the art is a cell wide.
  m_TerminalPos[TERMINAL_TAP][0] = m_OriginX + m_TerminalCell[TERMINAL_TAP][0] *
                                                   static_cast<float>(m_Textures[TERMINAL_TAP].GetWidth()) *
                                                   m_BoardScale;
  m_TerminalPos[TERMINAL_TAP][1] = m_OriginY + m_Rows * cell;
}

// ---- The circuit

bool cl_WiretapPanel::CheckSolved(bool needTap) {
  // Marks are cleared, the end tiles are tagged, and the circuit is traced from the in tile; the
  // board is solved when the trace lights out (and tap, if needed).
  ClearMarks();
  auto terminalTile = [this](int index) {
    return TileAtCell(static_cast<int>(m_TerminalCell[index][0]), static_cast<int>(m_TerminalCell[index][1]));
  };
  st_Tile* in = terminalTile(TERMINAL_IN);
  // With no in tile, or one closed on top, nothing is traced, and the cleared marks leave the
  // board unlit.
  if (!in || !(in->m_Mask & SIDE_UP)) return false;
  in->m_Terminal = TERMINAL_IN;
  st_Tile* out = terminalTile(TERMINAL_OUT);
  // Out and tap are tagged only when they open towards their terminal; otherwise no trace can end
  // at them.
  if (out && (out->m_Mask & SIDE_RIGHT)) out->m_Terminal = TERMINAL_OUT;
  st_Tile* tap = terminalTile(TERMINAL_TAP);
  if (tap && (tap->m_Mask & SIDE_DOWN)) tap->m_Terminal = TERMINAL_TAP;
  const bool ok = in->TraceCircuit();
  in->m_Lit = ok;
  // A failed trace clears every lit mark, so no partial path is drawn lit.
  if (!ok) ClearLit();
  const bool outReached = out && out->m_Lit && (out->m_Mask & SIDE_RIGHT);
  const bool tapReached = tap && tap->m_Lit && (tap->m_Mask & SIDE_DOWN);
  return outReached && (!needTap || tapReached);
}

}  // namespace quillane
