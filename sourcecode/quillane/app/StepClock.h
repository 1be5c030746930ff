// The clock of scripted runs: every frame lasts exactly 0.1 s, whatever the machine's speed, so
// a run draws the same frames on a fast desk and on a loaded CI machine. Within a frame each
// reading of the clock on the main thread moves it on by a few milliseconds, so time-sliced work
// (the loading screen's 20 ms slices) still spreads over frames as it would in real time.
// A play can set another pace: frames of a chosen length, or of lengths drawn at random from a
// range, with the sound mixed for a share of each frame's length. Frames longer than the game's
// 0.1 s step are what a busy machine gives: the game counts each as 0.1 s while the sound plays on
// by its whole length, so a followed sound runs ahead of the game's clock; a share below 100 %
// holds the sound back behind it.
#pragma once

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>

#include "base/app/Clock.h"

class cl_StepClock : public base::i_Clock {
 public:
  static constexpr uint32_t kFrameMs = 100;
  static constexpr uint32_t kReadMs = 7;  // per reading within a frame, kept below the next frame
  static constexpr uint32_t kMinFrameMs = 10;
  static constexpr uint32_t kMaxFrameMs = 10000;
  static constexpr uint32_t kMaxSoundPercent = 10000;

  cl_StepClock() : m_mainThread(std::this_thread::get_id()) {}
  unsigned long Ticks() override;
  void Sleep(unsigned) override {}  // time moves with the frames only
  void NextFrame();                 // the frame loop's hook, once per frame
  uint32_t GetFrame() const { return m_frame.load(); }
  uint32_t GetFrameStart() const { return m_startMs.load(); }  // read without moving the clock on

  // From the next frame on, each frame lasts from minMs to maxMs (within kMinFrameMs ..
  // kMaxFrameMs; drawn from seed) and mixes soundPercent of its length. SetPace(100, 100, 0, 100)
  // is the usual pace.
  void SetPace(uint32_t minMs, uint32_t maxMs, uint32_t seed, uint32_t soundPercent);
  uint32_t GetFrameMs() const { return m_lengthMs.load(); }  // the current frame's length
  uint32_t GetMixMs() const { return m_mixMs; }              // the sound the current frame mixes

 private:
  std::thread::id m_mainThread;
  std::atomic<uint32_t> m_frame{0};
  std::atomic<uint32_t> m_reads{0};
  std::atomic<uint32_t> m_startMs{0};  // the current frame's start (wraps, as ticks do)
  std::atomic<uint32_t> m_lengthMs{kFrameMs};
  uint32_t m_mixMs = kFrameMs;
  uint32_t m_minMs = kFrameMs, m_maxMs = kFrameMs, m_soundPercent = 100;
  std::mt19937 m_random;
};
