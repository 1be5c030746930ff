/*
 * Runs the Decoder mini-game's panel. It loads its pictures from a compiled data file, reads a
 * two-line message and three wheel sets from the mission, and scrambles the wheel offsets through
 * cl_DecoderCipher until the lines are no longer solved. It then lays the machine out scaled to
 * the window. Each frame, Update advances the status dial, the solve timer and the letters' roll,
 * while HandleInput maps a released click to an arrow and turns that arrow's wheel, re-enciphering
 * both lines. Render draws the layers back to front and records the knob angles each picture
 * showed, which HandleInput reads back so that a click matches what was on screen.
 */
#include "quillane/minigames/decoder/Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>
#include <string>
#include <string_view>

#include "base/app/ICMD.h"
#include "base/data/Variant.h"
#include "base/math/Random.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/image/TextureStrip.h"
#include "quillane/minigames/GamePanelTools.h"
#include "quillane/screen/FontScope.h"
#include "quillane/settings/TweakSettings.h"
#include "quillane/text/Localised.h"

namespace quillane {

namespace {

constexpr uint32_t kDecoderText = 0xFF000000u, kDecoderOutline = 0xFF808080u;
constexpr uint32_t kLabelColour = 0xFFFFFFFFu, kLabelOutline = 0xFF191919u;
// The status dial turns 0.25 radians a frame at 60 frames a second, whatever the frame rate: at
// slower frames a per-frame turn would outlast the second after solving, and the "Win" box would
// never show.
constexpr float kDialSpeed = 15.0f;
// The scramble gives up after this many tries (only level data can make it fail).
constexpr int kMaxScrambles = 1000;

// Knob centres of the vowel, consonant and alphabet wheels, from the machine's corner.
constexpr float kKnobCenters[3][2] = {{277.0f, 440.0f}, {512.0f, 440.0f}, {747.0f, 440.0f}};

// ORDER ARROWS: wheel, direction, and either the knob it rides on (arm ±50, radius 25) or its
// fixed place (radius 15), for arrows 0 to 11.
struct st_ArrowPlace {
  // Index into the cipher's wheels; the same index picks the knob centre, the wheel size and the
  // knob angle.
  int wheel;
  // Plus or minus one, the step handed to TurnWheel. On a knob the +1 arrow rests on the right (x
  // = 50), while among the fixed buttons the +1 one is the left of each pair.
  int direction;
  bool onKnob;
  // The arm is in machine pixels from the knob centre; the fixed place is in machine pixels from
  // the machine's corner. Both are multiplied by m_Scale in LayOut.
  float x, y;  // the arm on the knob, or the fixed place
};
// The order matters: an arrow's index here is its index in m_arrows and in the "arrow <n>" play
// targets, and ArrowAt returns the first arrow that matches.
constexpr st_ArrowPlace kArrowPlaces[cl_DecoderPanel::kArrows] = {
    {cl_DecoderCipher::WHEEL_CONSONANTS, 1, true, 50.0f, 0.0f},
    {cl_DecoderCipher::WHEEL_CONSONANTS, -1, true, -50.0f, 0.0f},
    {cl_DecoderCipher::WHEEL_VOWELS, 1, true, 50.0f, 0.0f},
    {cl_DecoderCipher::WHEEL_VOWELS, -1, true, -50.0f, 0.0f},
    {cl_DecoderCipher::WHEEL_ALPHABET, 1, true, 50.0f, 0.0f},
    {cl_DecoderCipher::WHEEL_ALPHABET, -1, true, -50.0f, 0.0f},
    {cl_DecoderCipher::WHEEL_CONSONANTS, 1, false, 434.0f, 552.0f},
    {cl_DecoderCipher::WHEEL_CONSONANTS, -1, false, 599.0f, 552.0f},
    {cl_DecoderCipher::WHEEL_VOWELS, 1, false, 193.0f, 552.0f},
    {cl_DecoderCipher::WHEEL_VOWELS, -1, false, 357.0f, 552.0f},
    {cl_DecoderCipher::WHEEL_ALPHABET, 1, false, 668.0f, 552.0f},
    {cl_DecoderCipher::WHEEL_ALPHABET, -1, false, 832.0f, 552.0f},
};

// The labels under the knobs, each centred in a 112 × 15 box.
struct st_Label {
  const char* text;
  float x, y;
};
constexpr st_Label kLabels[3] = {{"#decod0_1464 Vowels", 221.0f, 546.0f},
                                 {"#decod0_1468 Consonants", 455.0f, 546.0f},
                                 {"#decod0_1472 Alphabet", 691.0f, 546.0f}};
// The labels' fonts, largest first. The machine is drawn smaller in a smaller window, its text
// is not: the first font in which every label fits between its wheel's two fixed arrow buttons
// writes all three.
constexpr const char* kLabelFonts[] = {"game", "diary", "tooltip"};
constexpr float kFixedArrowRadius = 15.0f, kLabelMargin = 4.0f;

// The room between the wheel's fixed arrow buttons (label i is wheel i's), on the machine.
float LabelRoom(int wheel) {
  // Starts outside any real coordinate, so the first fixed arrow of the wheel sets both bounds.
  float left = 1e9f, right = -1e9f;
  for (const st_ArrowPlace& place : kArrowPlaces)
    if (!place.onKnob && place.wheel == wheel) left = std::min(left, place.x), right = std::max(right, place.x);
  // The room is the gap between the two fixed buttons' centres, less each button's radius and a
  // margin. For the buttons at 193 and 357 it is 164 − 2 × 19 = 126 machine pixels.
  return right - left - 2.0f * (kFixedArrowRadius + kLabelMargin);
}

// The way a knob's arrow drawn dx right of the knob's centre turns it, where unturned it stands
// restDx right of it: as the arrow standing unturned on that side does (a player reads the
// right-hand arrow as one way, whatever the knob's angle); its own way straight above or below.
int SideDirection(int direction, float dx, float restDx) {
  constexpr float kOnTheUpright = 1.0f;  // pixels
  // Within a pixel of the vertical through the knob's centre, neither side applies, so the arrow
  // keeps its own direction.
  if (std::fabs(dx) < kOnTheUpright) return direction;
  // Example: the +1 knob arrow rests at restDx = 50. If a turn carries it to dx = −30, it is now
  // on the left side, so it turns −1 as the left resting arrow does.
  return (dx > 0.0f) == (restDx > 0.0f) ? direction : -direction;
}

// Fetches a mission string attribute and localises it.
std::u16string MissionText(const base::Variant* mission, const char* name, const char* fallback) {
  base::String text(fallback);
  // With a mission, a missing attribute reads as an empty string rather than the fallback. An
  // empty wheel set then clamps its size to 0, and CheckLevel rejects the level.
  if (mission) {
    text = "";
    mission->get_attribute_string(name, text);
  }
  const base::tString<base::BaseUnicodeString> out = Localised(text.c_str());
  return std::u16string(out.c_str(), static_cast<size_t>(out.size()));
}

}  // namespace

// Sets the default wheel sets and queues three tutorial pages centred on the window as it is now:
// two shown on the "Start" trigger and one on "Win".
cl_DecoderPanel::cl_DecoderPanel() {
  m_Label = "DecoderGame";
  m_cipher.SetDefaultSets();
  const float cx = base::sys::GetWindowWidth() / 2.0f, cy = base::sys::GetWindowHeight() / 2.0f;
  m_Tutorials.emplace_back(
      "#decod0_01 The telegram is in code. The machine has three wheels: one for the vowels, one for the "
      "consonants and one for the cipher alphabet. Each knob turns its wheel either way.",
      cx, cy, 400, 4, "Start", 10.0f);
  m_Tutorials.emplace_back(
      "#decod0_02 Turn the wheels until the letters form a meaningful sentence. Click the arrows on either "
      "side of a knob, or the arrow buttons left and right of its label below.",
      cx, cy, 400, 4, "Start", 10.0f);
  m_Tutorials.emplace_back("#decod0_03 Success! The message has been deciphered.", cx, cy, 400, 4, "Win", 10.0f);
}

cl_DecoderPanel::~cl_DecoderPanel() = default;

// Returns a new panel on the heap; the caller owns it.
i_Minigame* cl_DecoderPanel::Create() { return new cl_DecoderPanel; }

// The arrow must be 0 to kArrows − 1; the index is not checked.
int cl_DecoderPanel::ArrowWheel(int arrow) { return kArrowPlaces[arrow].wheel; }
int cl_DecoderPanel::ArrowDirection(int arrow) { return kArrowPlaces[arrow].direction; }

// ---- data file

bool cl_DecoderPanel::Records(cl_MinigameDataFile& data) {
  // The same sequence serves both writing (Compile) and reading (Init), so the order of records
  // here must not change between the two.
  for (gfx::cl_Image* image : {&m_back, &m_machineBack, &m_textBack, &m_textFront}) data.Record(*image);
  data.Record(m_knob);
  data.Record(m_status);
  return data.Finish(*this);
}

// Builds the data file from the source pictures. A missing picture among the four images stops the
// build.
bool cl_DecoderPanel::Compile(const char* dataFile) {
  base::sys::Output("Compile Decoder Minigame\n");
  struct {
    gfx::cl_Image* image;
    const char* file;
  } const pictures[] = {{&m_back, "gui/minigames/decoder/back.tga"},
                        {&m_machineBack, "gui/minigames/decoder/machineback.tga"},
                        {&m_textBack, "gui/minigames/decoder/textback.tga"},
                        {&m_textFront, "gui/minigames/decoder/textfront.tga"}};
  // The machine is centred by its picture's size, so the pictures keep the size they were painted at.
  for (const auto& picture : pictures)
    if (!CompileImageOwnSize(*picture.image, picture.file)) {
      base::sys::Output("Compile Decoder Minigame Error! Texture %s not exists!\n", picture.file);
      return false;
    }
  // These three compile calls return nothing that is checked here, so only the four images above
  // can make Compile fail.
  CompileTexture(m_knob, "gui/minigames/decoder/knob.tga");
  CompileTexture(m_status, "gui/minigames/decoder/status.tga");
  CompilePanicStrip("gui/minigames/decoder/texturestrips/panicbutton");
  cl_MinigameDataFile data;
  // Records runs only when the file opened; it then writes every record and finishes the file.
  return data.OpenWrite(dataFile) && Records(data);
}

// ---- start of a play

void cl_DecoderPanel::ReadLevel(const base::Variant* mission) {
  // Resets the sets each play, so a mission without wheel attributes does not inherit the previous
  // level's sets.
  m_cipher.SetDefaultSets();
  if (mission) {
    m_cipher.m_Sets[cl_DecoderCipher::WHEEL_VOWELS] = MissionText(mission, "Vowels", "");
    m_cipher.m_Sets[cl_DecoderCipher::WHEEL_CONSONANTS] = MissionText(mission, "Consonants", "");
    m_cipher.m_Sets[cl_DecoderCipher::WHEEL_ALPHABET] = MissionText(mission, "Alphabet", "");
  }
  const std::u16string messages[2] = {MissionText(mission, "MessageL1", "PAY NO ATTENTION TO THE"),
                                      MissionText(mission, "MessageL2", "MAN AT THE HARBOUR GATE")};
  // Each line is cut to kMaxLineLength (30) characters; longer mission text loses its tail.
  for (int i = 0; i < 2; ++i) m_lines[i].Set(messages[i].substr(0, kMaxLineLength));
  const char* sizeNames[3] = {"MaxVowels", "MaxConsonants", "MaxAlphabet"};
  // The default sizes are the whole vowel set, then 6 and 10. With a mission, the vowel default is
  // the mission's vowel set length.
  const int defaults[3] = {static_cast<int>(m_cipher.m_Sets[cl_DecoderCipher::WHEEL_VOWELS].size()), 6, 10};
  for (int wheel = 0; wheel < 3; ++wheel) {
    int size = defaults[wheel];
    if (mission) mission->get_attribute_int(sizeNames[wheel], size);
    const int length = static_cast<int>(m_cipher.m_Sets[wheel].size());
    // The size is clamped into 0 to the set's length. For example, MaxConsonants = 25 with 20
    // consonants gives 20, and −3 gives 0, which CheckLevel then rejects as below 1.
    m_cipher.m_Sizes[wheel] = size < 0 ? 0 : (size > length ? length : size);
    // Every play starts with the wheels and the knob pictures at rest; Scramble moves the offsets
    // afterwards, but not the knob angles.
    m_cipher.m_Offsets[wheel] = 0;
    m_knobAngles[wheel] = 0.0f;
  }
}

bool cl_DecoderPanel::Scramble() {
  // Offsets accumulate over attempts; each try adds base::Random(size + 1) and wraps the sum with
  // WrapOffset into −size/2 to size/2. Example: size 6, offset 2 + 3 = 5 wraps to −1.
  for (int attempt = 0; attempt < kMaxScrambles; ++attempt) {
    for (int wheel = 0; wheel < 3; ++wheel)
      m_cipher.m_Offsets[wheel] = cl_DecoderCipher::WrapOffset(
          m_cipher.m_Offsets[wheel] + base::Random(m_cipher.m_Sizes[wheel] + 1), m_cipher.m_Sizes[wheel]);
    for (st_DecoderLine& line : m_lines) m_cipher.Encipher(line);
    // The first setting that leaves the lines unsolved is kept, with both lines already enciphered
    // for it.
    if (!IsSolved()) return true;
  }
  return false;
}

base::tVector2<float> cl_DecoderPanel::OnMachine(float x, float y) const {
  // Example: at m_Scale 0.75 with the machine at (100, 50), the knob centre (512, 440) lands at
  // (484, 380).
  return {m_machine[0] + x * m_Scale, m_machine[1] + y * m_Scale};
}

void cl_DecoderPanel::LayOut() {
  // The machine scales with the window's width, as the backdrop does: painted for 1024 pixels,
  // it would reach past a smaller window's edges.
  const int width = base::sys::GetWindowWidth(), height = base::sys::GetWindowHeight();
  // Truncation keeps the machine on whole pixels, so every point from OnMachine shares the same
  // fractional offset.
  m_machine[0] = std::trunc((static_cast<float>(width) - m_machineBack.GetWidth() * m_Scale) / 2.0f);
  m_machine[1] = std::trunc((static_cast<float>(height) - m_machineBack.GetHeight() * m_Scale) / 2.0f);
  // The knob turns about its picture's centre, whatever the scale.
  m_knobSize[0] = static_cast<float>(m_knob.GetWidth());
  m_knobSize[1] = static_cast<float>(m_knob.GetHeight());
  for (int wheel = 0; wheel < 3; ++wheel) {
    const base::tVector2<float> centre = OnMachine(kKnobCenters[wheel][0], kKnobCenters[wheel][1]);
    // Stores the picture's top-left corner, so the knob picture's centre falls on the knob centre.
    m_knobPositions[wheel][0] = std::trunc(centre.x - m_knobSize[0] / 2.0f);
    m_knobPositions[wheel][1] = std::trunc(centre.y - m_knobSize[1] / 2.0f);
  }
  for (int i = 0; i < kArrows; ++i) {
    const st_ArrowPlace& place = kArrowPlaces[i];
    // The wheel's size is passed as the arrow's step count; KnobStep measures a knob angle in the
    // same wheel steps.
    const float steps = static_cast<float>(m_cipher.m_Sizes[place.wheel]);
    if (place.onKnob) {
      const base::tVector2<float> centre = OnMachine(kKnobCenters[place.wheel][0], kKnobCenters[place.wheel][1]);
      m_arrows[i].Place(centre.x, centre.y, place.x * m_Scale, place.y * m_Scale, 25.0f * m_Scale, steps);
    } else {
      const base::tVector2<float> at = OnMachine(place.x, place.y);
      m_arrows[i].Place(at.x, at.y, 0.0f, 0.0f, 15.0f * m_Scale, steps);
    }
  }
  // Must follow the placement above: it moves each knob arrow round to its wheel's current angle.
  PlaceKnobArrows();
}

bool cl_DecoderPanel::Init(base::Variant* mission, bool restart) {
  cl_MinigameDataFile data;
  // A restart keeps the pictures already read and skips the data file.
  if (!restart && !(data.OpenRead(m_DataFile.c_str()) && Records(data))) {
    base::sys::Output("Decoder Minigame Error! Cannot read Textures!\n");
    return false;
  }
  // Centres the backdrop vertically. The skip button and its hit test use the same offset.
  m_backgroundOffset = (base::sys::GetWindowHeight() - m_back.GetHeight() * m_Scale) / 2.0f;
  m_solved = m_left = m_clatterOn = false;
  m_edge = EDGE_NONE;
  m_time = m_endTime = m_statusAngle = m_statusTarget = 0.0f;
  ReadLevel(mission);
  // ReadLevel must come first; CheckLevel returns an empty string when the level is playable, and
  // otherwise a reason.
  const std::string problem = m_cipher.CheckLevel(m_lines[0].m_Plain, m_lines[1].m_Plain);
  if (!problem.empty()) {
    base::sys::Output("ERROR: Decoder level '%s': %s\n", m_MissionPath.c_str(), problem.c_str());
    return false;
  }
  // Scramble needs a playable level. LayOut comes after it because the arrow step counts read the
  // clamped sizes.
  if (!Scramble()) {
    base::sys::Output("ERROR: Decoder level '%s': the message could not be scrambled\n", m_MissionPath.c_str());
    return false;
  }
  LayOut();
  // Forgets the knob angles of pictures from a previous play, so an early click cannot be matched
  // against them.
  m_drawnKnobs.Clear();
  if (gfx::cl_Font* font = gfx::FontExists("decoder")) gfx::SetFont(font);
  m_labelFont = ChooseLabelFont();
  ResetPanicTimer(static_cast<float>(Decoder_Panic_Timeout));
  TriggerTutorial("Missions/Minigames/Decoder", "Start", true);
  return true;
}

// ---- play

void cl_DecoderPanel::End() {
  // m_Finished counts as solved, so a skipped game reports a win. Without it, a game left by an
  // edge reports m_solved, which is false.
  if (m_Finished) m_solved = true;
  SetResult(m_solved);
  m_solved = m_left = m_clatterOn = false;
  m_edge = EDGE_NONE;
  m_time = m_endTime = m_statusAngle = m_statusTarget = 0.0f;
  for (st_DecoderLine& line : m_lines) line.Set(std::u16string());
  SetGameCursor("gamecursor");
}

bool cl_DecoderPanel::IsSolved() const {
  return cl_DecoderCipher::IsSolved(m_lines[0]) && cl_DecoderCipher::IsSolved(m_lines[1]);
}

bool cl_DecoderPanel::IsFinished() {
  // A solve ends the game one second after it is seen (Update sets m_endTime = m_time + 1).
  return m_Finished || m_left || (m_solved && m_endTime > 0.0f && m_time >= m_endTime);
}

void cl_DecoderPanel::Update(float dt) {
  i_Minigame::Update(dt);
  // While a tutorial page is handled, the clock, the dial and the roll all stand still.
  if (UpdateTutorial(dt)) return;
  m_time += dt;
  m_solved = IsSolved();
  if (!m_solved) {
    // A nonzero target means the dial was showing solved. When the lines become unsolved, the dial
    // jumps to π and turns back down towards 0.
    if (m_statusTarget != 0.0f) {
      m_statusTarget = 0.0f;
      m_statusAngle = std::numbers::pi_v<float>;
    }
    const float turned = m_statusAngle - kDialSpeed * dt;
    // Clamped so the dial never turns past its target.
    m_statusAngle = turned < m_statusTarget ? m_statusTarget : turned;
  } else {
    if (m_statusTarget == std::numbers::pi_v<float>) {
      m_statusAngle += kDialSpeed * dt;
      if (m_statusAngle > std::numbers::pi_v<float>) {
        m_statusAngle = std::numbers::pi_v<float>;
        TriggerTutorial("", "Win", false);
      }
    } else {
      // On the first solved frame the dial restarts from 0 towards π. At 15 radians a second it
      // takes about 0.21 s, after which the "Win" page shows.
      m_statusTarget = std::numbers::pi_v<float>;
      m_statusAngle = 0.0f;
    }
    // Runs once per solve, because m_time + 1 is always above 0.
    if (m_endTime == 0.0f) {
      m_endTime = m_time + 1.0f;
      // Example: solved at 95 s gives 20 skill points. No skill is raised while the skip button
      // shows.
      if (!m_SkipVisible) RaiseSkill(m_time <= 60.0f ? 30 : (m_time <= 180.0f ? 20 : 10));
    }
  }
  for (st_DecoderLine& line : m_lines)
    if (m_cipher.Roll(line, dt) && m_clatterOn) PlayGameSound("sfx/MG_Decoder_clatter.ogg", "DecoderClatter", 0.5f);
}

float cl_DecoderPanel::KnobStep(int wheel, float angle) const {
  // Converts radians to wheel steps. Example: size 20 at π/2 gives 20 × 1.5708 / 6.2832 = 5 steps.
  return m_cipher.m_Sizes[wheel] * angle / (2.0f * std::numbers::pi_v<float>);
}

void cl_DecoderPanel::PlaceKnobArrows() {
  for (int i = 0; i < kArrows; ++i) {
    const st_ArrowPlace& place = kArrowPlaces[i];
    if (!place.onKnob) continue;
    m_arrows[i].SetStep(KnobStep(place.wheel, m_knobAngles[place.wheel]));
    m_arrows[i].UpdateRect(0.0f, 0.0f);
  }
}

// Turns the cipher's offset, turns the knob picture by one step's angle, and starts both lines
// rolling towards the new encipherment.
void cl_DecoderPanel::TurnWheel(int wheel, int d) {
  m_cipher.Turn(wheel, d);
  // A size-0 wheel has no step angle; skipping it avoids dividing by zero.
  if (m_cipher.m_Sizes[wheel] > 0) {
    float& angle = m_knobAngles[wheel];
    // Example: for a size-6 wheel, d = +1 adds 2π/6 ≈ 1.047 radians.
    angle += static_cast<float>(d) * (2.0f * std::numbers::pi_v<float>) / static_cast<float>(m_cipher.m_Sizes[wheel]);
    if (angle > (2.0f * std::numbers::pi_v<float>)) angle -= 2.0f * std::numbers::pi_v<float>;
    if (angle < 0.0f) angle += 2.0f * std::numbers::pi_v<float>;
  }
  PlayGameSound("sfx/MG_Decoder_click.ogg", "DecoderClick", 1.0f);
  // The roll direction follows d's sign; Recompute starts each letter from where its roll
  // currently stands.
  for (st_DecoderLine& line : m_lines) m_cipher.Recompute(line, d > 0);
}

cl_DecoderPanel::st_ArrowTurn cl_DecoderPanel::ArrowAt(float x, float y,
                                                      const std::array<float, 3>& knobAngles) const {
  for (int i = 0; i < kArrows; ++i) {
    const st_ArrowPlace& place = kArrowPlaces[i];
    const cl_RotateButton& button = m_arrows[i];
    if (!place.onKnob) {
      // Fixed arrows do not move, so only their own place is tested.
      if (button.Hits(x, y)) return {i, place.direction};
      continue;
    }
    // A second click aimed at the same side as the first finds the side's arrow there, even
    // once the picture shows the knob turned and the arrow carried away.
    if (button.HitsAt(x, y, 0.0f)) return {i, place.direction};
    const float step = KnobStep(place.wheel, knobAngles[place.wheel]);
    if (button.HitsAt(x, y, step))
      return {i, SideDirection(place.direction, button.PositionAt(step).x - button.m_Center[0],
                               button.PositionAt(0.0f).x - button.m_Center[0])};
  }
  // The default value is kNoArrow with direction 0.
  return {};
}

bool cl_DecoderPanel::OverSkipButton(float x, float y) const {
  // The strip is placed relative to the backdrop, so the point is shifted by the backdrop's offset
  // before testing.
  return m_PanicStrip && m_SkipVisible && m_PanicStrip->IsInside(x, y - m_backgroundOffset, m_Scale);
}

bool cl_DecoderPanel::HandleInput(base::ICMD& cmd) {
  if (HitSkipButton(cmd, 0.0f, m_backgroundOffset, m_Scale) || HandleTutorialInput(cmd)) return true;
  const float x = cmd.mouseX, y = cmd.mouseY;
  // These are the knob angles of the picture the command was made on. With no such picture
  // recorded, the current angles are used.
  const std::array<float, 3>* seen = m_drawnKnobs.Seen(cmd.picturesAgo);
  const st_ArrowTurn turn = ArrowAt(x, y, seen ? *seen : m_knobAngles);
  if (!m_solved) {
    SetGameCursor(turn.arrow != kNoArrow ? "cursor_manipulate" : "gamecursor");
    if (cmd.type == base::ICMD::MOUSE_MOVE) {
      // Over the skip button there is no edge zone, so a skip click cannot also leave.
      m_edge = OverSkipButton(x, y) ? EDGE_NONE : EdgeZoneAt(cmd.mouseX);
      if (m_edge == EDGE_LEFT) SetGameCursor("cursor_exit_left");
      if (m_edge == EDGE_RIGHT) SetGameCursor("cursor_exit_right");
      return true;
    }
  } else {
    SetGameCursor("gamecursor");
  }
  // A press in an edge zone sets m_left, which IsFinished reports. End then writes a loss, because
  // m_solved is false.
  if (cmd.type == base::ICMD::LEFT_DOWN && m_edge != EDGE_NONE) m_left = true;
  // Solved, the machine uses nothing more: the commands go on (F1 leaves the editor it is open in).
  if (m_solved) return false;
  // Only a released click turns a wheel; presses and other commands are passed on.
  if (cmd.type != base::ICMD::LEFT_UP) return false;
  // Every click turns, also while the letters still roll from the last one: they roll on from
  // where they are.
  if (turn.arrow != kNoArrow) TurnWheel(kArrowPlaces[turn.arrow].wheel, turn.direction);
  // Runs on every release, even one that turned nothing, so the knob arrows always follow the
  // current angles.
  PlaceKnobArrows();
  m_clatterOn = true;
  return true;
}

// ---- play targets

void cl_DecoderPanel::ListPlayTargets(std::vector<std::string>& out) const {
  // The names must match those parsed by GetPlayTarget.
  for (const char* name : {"vowels back", "consonants back", "alphabet back"}) out.push_back(name);
  for (int i = 0; i < kArrows; ++i) out.push_back("arrow " + std::to_string(i));
  i_Minigame::ListPlayTargets(out);
}

bool cl_DecoderPanel::GetPlayTarget(const char* name, float& x, float& y) {
  // ORDER WHEELS: the wheels by their names in the play targets.
  static constexpr const char* kBackTargets[cl_DecoderCipher::WHEEL_COUNT] = {"vowels back", "consonants back",
                                                                              "alphabet back"};
  const std::string_view what(name ? name : "");
  int arrow = 0;
  char rest = 0;
  // sscanf returns exactly 1 only when nothing follows the number: "arrow 3" matches, while "arrow
  // 3x" and "arrow 3 " return 2 and fall through to the later checks.
  if (std::sscanf(std::string(what).c_str(), "arrow %d%c", &arrow, &rest) == 1) {
    if (arrow < 0 || arrow >= kArrows) return false;
    // A knob's arrow on its side, where it always turns its way.
    const base::tVector2<float> at = m_arrows[arrow].PositionAt(0.0f);
    x = at.x, y = at.y;
    return IsOnWindow(x, y);
  }
  for (int wheel = 0; wheel < cl_DecoderCipher::WHEEL_COUNT; ++wheel) {
    if (what != kBackTargets[wheel]) continue;
    const int offset = m_cipher.m_Offsets[wheel];
    const base::tVector2<float> knob = OnMachine(kKnobCenters[wheel][0], kKnobCenters[wheel][1]);
    x = knob.x, y = knob.y;
    // Picks the fixed arrow of this wheel whose direction is opposite to the offset's sign.
    // Example: offset +2 picks the −1 button. At offset 0 nothing is picked and the knob centre
    // stays.
    for (int i = 0; i < kArrows && offset != 0; ++i) {
      const st_ArrowPlace& place = kArrowPlaces[i];
      if (place.onKnob || place.wheel != wheel || (place.direction > 0) == (offset > 0)) continue;
      x = m_arrows[i].m_Position[0], y = m_arrows[i].m_Position[1];
    }
    return IsOnWindow(x, y);
  }
  return i_Minigame::GetPlayTarget(name, x, y);
}

bool cl_DecoderPanel::IsPlayCondition(const char* name) {
  // Both lines must have finished rolling, so a scripted play waits before reading or clicking
  // again.
  return i_Minigame::IsPlayCondition(name) && !m_lines[0].IsRolling() && !m_lines[1].IsRolling();
}

// ---- drawing

void cl_DecoderPanel::DrawLine(const st_DecoderLine& line, float x, float y) {
  // The roll's progress in machine pixels, scaled and rounded to whole screen pixels.
  const int offset = static_cast<int>(std::lround(line.m_RollProgress * m_Scale));
  const float cell = kCellWidth * m_Scale, step = 30.0f * m_Scale;
  for (size_t i = 0; i < line.m_Shown.size(); ++i) {
    const float cellX = x + cell * static_cast<float>(i);
    auto drawLetter = [&](char16_t c, float top) {
      const char16_t letter[2] = {c, 0};
      const int left = static_cast<int>(cellX + (cell - gfx::GetTextWidthW(letter)) / 2.0f);
      gfx::DrawTextOutlinedW(left, static_cast<int>(top), letter, kDecoderText, kDecoderOutline);
    };
    // Indexes beyond a shorter previous or rolling string fall back to the shown letter.
    const char16_t previous = i < line.m_Previous.size() ? line.m_Previous[i] : line.m_Shown[i];
    const char16_t rolling = i < line.m_Rolling.size() ? line.m_Rolling[i] : line.m_Shown[i];
    if (previous == rolling || line.m_RollDistance == 0) {
      drawLetter(line.m_Shown[i], y);
    } else {
      // The old letter slides by the offset, and the new one follows a step behind it. Example: a
      // forward roll at progress 12, scale 1, draws the old letter at y + 12 and the new one at y
      // − 18. The text front drawn later hides the part outside the window.
      drawLetter(previous, y + offset);
      drawLetter(rolling, (line.m_RollDistance > 0 ? y - step : y + step) + offset);
    }
  }
}

gfx::cl_Font* cl_DecoderPanel::ChooseLabelFont() const {
  cl_FontScope scope(nullptr);
  gfx::cl_Font* chosen = nullptr;
  // Tries the fonts in order and skips those that do not exist. If none fits, the last existing
  // font is kept.
  for (const char* label : kLabelFonts) {
    gfx::cl_Font* font = gfx::FontExists(label);
    if (!font) continue;
    gfx::SetFont(font);
    chosen = font;
    bool fits = true;
    for (int i = 0; i < static_cast<int>(std::size(kLabels)) && fits; ++i) {
      base::tString<base::BaseUnicodeString> text;
      base::sys::Localize(kLabels[i].text, text);
      // The room is in machine pixels, so it is scaled before being compared with the on-screen
      // width.
      fits = gfx::GetTextWidthW(text.c_str()) <= LabelRoom(i) * m_Scale;
    }
    if (fits) break;
  }
  return chosen;
}

void cl_DecoderPanel::DrawLabels() {
  cl_FontScope font(m_labelFont);
  for (const st_Label& label : kLabels) {
    base::tString<base::BaseUnicodeString> text;
    base::sys::Localize(label.text, text);
    const base::tVector2<float> size = gfx::GetTextSizeW(text.c_str());
    const base::tVector2<float> box = OnMachine(label.x, label.y);
    // The text is centred in its scaled box, truncated to whole pixels.
    gfx::DrawTextOutlinedW(static_cast<int>(box.x + (112.0f * m_Scale - size.x) / 2.0f),
                           static_cast<int>(box.y + (15.0f * m_Scale - size.y) / 2.0f), text.c_str(), kLabelColour,
                           kLabelOutline);
  }
}

void cl_DecoderPanel::Render(float, float) {
  const float width = static_cast<float>(base::sys::GetWindowWidth());
  const float height = static_cast<float>(base::sys::GetWindowHeight());
  gfx::Begin2D();
  // Fills the whole window black so that areas not covered by the scaled backdrop stay dark.
  gfx::FillRect(0.0f, 0.0f, width, height, 0xFF000000u);
  gfx::SetBlendNone();  // the texture's colour again after the flat fill
  gfx::SetBlendAlpha(true);
  gfx::SetFilterLinear();
  if (m_back.GetTileCount() > 0) m_back.Draw(0.0f, m_backgroundOffset, m_Scale);
  if (m_machineBack.GetTileCount() > 0) m_machineBack.Draw(m_machine[0], m_machine[1], m_Scale);
  // The status dial is drawn before the text back, so that picture covers all of the dial except
  // the part it leaves open.
  if (m_status.GetStatus() != 0) {
    const base::tVector2<float> dial = OnMachine(512.0f, 264.0f);
    m_status.DrawRotated(dial.x - static_cast<float>(m_status.GetWidth() / 2),
                         dial.y - static_cast<float>(m_status.GetHeight() / 2), m_statusAngle, m_Scale);
  }
  if (m_textBack.GetTileCount() > 0) m_textBack.Draw(m_machine[0], m_machine[1], m_Scale);
  {
    cl_FontScope font(gfx::FontExists("decoder"));
    // The lines are drawn between the text back and the text front, so the front frames them and
    // hides letters sliding outside.
    for (int i = 0; i < 2; ++i) {
      const base::tVector2<float> at = OnMachine(133.0f, i == 0 ? 80.0f : 178.0f);
      DrawLine(m_lines[i], at.x, at.y);
    }
  }
  gfx::SetBlendAlpha(true);
  if (m_textFront.GetTileCount() > 0) m_textFront.Draw(m_machine[0], m_machine[1], m_Scale);
  DrawLabels();
  gfx::SetBlendAlpha(true);
  if (m_knob.GetStatus() != 0)
    for (int wheel = 0; wheel < 3; ++wheel)
      m_knob.DrawRotated(m_knobPositions[wheel][0], m_knobPositions[wheel][1], m_knobAngles[wheel], m_Scale);
  for (cl_RotateButton& arrow : m_arrows) arrow.Render(0.0f, 0.0f);
  // Records the angles this picture shows; HandleInput looks them up by the command's picturesAgo.
  m_drawnKnobs.Drawn() = m_knobAngles;
  DrawTutorial();
  DrawSkipButton(0.0f, m_backgroundOffset, m_Scale);
  DrawExitHint(m_edge);  // in the font "tooltip"
}

}  // namespace quillane
