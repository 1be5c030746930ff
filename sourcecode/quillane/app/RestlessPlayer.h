// The restless player of the play step "restless <seed> <steps>": at each step it looks at what
// the screen offers (a quit question, a message box, the menus' and panels' controls, the held
// mini-game's targets, the diary, a video, a talk, a running sequence, the scene's hotspots and
// people and the token bar) and picks an action at random, written as play steps ("click hotspot
// door", "drag token T1_Codebook Odo", "type Night 7", "key Escape"), which the play driver runs
// as it runs a file's, through the platform's input queue. Now and then it sets out to save under
// a typed name, to load, or to change options, and then prefers the controls on that way. The
// choice depends on the seed and on what the game shows alone, and the game runs on the play
// clock, so the same seed walks the same steps. It never ends the program: a question whether to
// quit is answered "Cancel".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quillane/app/PlayScript.h"

class cl_RestlessPlayer {
 public:
  cl_RestlessPlayer(uint32_t seed, int steps);

  // All steps walked.
  bool Done() const { return m_step >= m_steps; }
  // The next step's play steps, chosen from the screen as it is now; the last of them lets at
  // least one frame pass.
  std::vector<st_PlayStep> NextStep();
  uint32_t GetSeed() const { return m_seed; }
  int GetSteps() const { return m_steps; }
  int GetStep() const { return m_step; }  // the number of the step NextStep gave last, from 1
  // That step's lines, "; " between them.
  const std::string& GetWhat() const { return m_what; }
  // A digest of every step's lines so far: equal for two runs that walked the same steps.
  uint64_t GetTrace() const { return m_trace; }
  // The steps taken so far in each place ("Office", "Quay, game Sabotage", "RootMenu", ...).
  const std::map<std::string, int>& GetPlaces() const { return m_places; }

 private:
  // What the player has set out to do through the menus; none: it tries what it sees. Graphics:
  // the options' detail level or smooth edges changed, which resets the graphics device.
  enum class en_Goal { None, Save, Load, Options, Graphics };

  uint32_t Below(uint32_t n);  // a random number in [0, n); 0 for n == 0
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  // Index into weights chosen with the weights' odds; the last for all zero.
  size_t Pick(std::initializer_list<uint32_t> weights);
  // Appends a play step (a line the play reader reads); a wait's or target's frame budget when given.
  void Add(const std::string& line, int budget = -1);
  void ClickAt(float x, float y, const char* verb = "click");
  void DoubleClickAt(float x, float y);
  void RandomPoint(float* x, float* y);
  void Rest(int least, int most);  // "wait frames" between least and most

  // ---- the situations
  void AnswerQuitBox();
  void Wander(bool sequence);  // a video, the loading screen, a running sequence: keys and clicks
  void Roam();                 // free play in the scene
  void Talk();                 // a dialogue runs: topics dropped on people, lines skipped
  void PlayGame();             // the held mini-game
  void ReadDiary();
  // A control of the GUI that takes input (the front modal window, else the shown menus and
  // panels: the session's in a game, the root menu's outside), the goal's first.
  void UseGui(bool inSession);
  void TypeName();
  void DragToken(const std::string& token);

  uint32_t m_seed;
  int m_steps;
  int m_step = 0;
  uint64_t m_state;
  std::vector<st_PlayStep> m_out;
  std::vector<std::string> m_lines;
  std::string m_what = "(before its first step)";
  uint64_t m_trace = 0;
  std::map<std::string, int> m_places;
  en_Goal m_goal = en_Goal::None;
  int m_goalSteps = 0;       // GUI steps left for the goal
  bool m_rowChosen = false;  // the goal's load/save row or option was clicked
};
