/*
 * Places a round click target at the end of an arm that turns about a centre. Place stores the
 * geometry and sets the position at once; UpdateRect, and Render through it, recompute the
 * position from m_Step. Hits tests against that stored position, while HitsAt tests against the
 * position a given step would give, without changing the button.
 */
#include "quillane/minigames/decoder/RotateButton.h"

#include <cmath>
#include <numbers>

#include "base/math/VectorTools.h"

namespace quillane {

void cl_RotateButton::Place(float cx, float cy, float armX, float armY, float radius, float stepCount) {
  m_Center[0] = cx;
  m_Center[1] = cy;
  m_Arm[0] = armX;
  m_Arm[1] = armY;
  m_Radius = radius;
  m_StepCount = stepCount;
  UpdateRect(0.0f, 0.0f);
}

base::tVector2<float> cl_RotateButton::PositionAt(float step) const {
  // A button without steps (no wheel) keeps its arm unturned.
  const float angle = m_StepCount != 0.0f ? 2.0f * std::numbers::pi_v<float> * step / m_StepCount : 0.0f;
  const base::tVector2<float> arm = base::RotateVec2(base::tVector2<float>(m_Arm[0], m_Arm[1]), angle);
  return {m_Center[0] + arm.x, m_Center[1] + arm.y};
}

void cl_RotateButton::UpdateRect(float, float) {
  const base::tVector2<float> position = PositionAt(m_Step);
  m_Position[0] = position.x;
  m_Position[1] = position.y;
}

namespace {

bool Within(float x, float y, float cx, float cy, float radius) {
  const float dx = x - cx, dy = y - cy;
  // Strictly less than the radius, so a point exactly on the rim does not hit.
  return std::sqrt(dx * dx + dy * dy) < radius;
}

}  // namespace

bool cl_RotateButton::Hits(float x, float y) const { return Within(x, y, m_Position[0], m_Position[1], m_Radius); }

bool cl_RotateButton::HitsAt(float x, float y, float step) const {
  const base::tVector2<float> position = PositionAt(step);
  return Within(x, y, position.x, position.y, m_Radius);
}

}  // namespace quillane
