// The locator placement tool.
#include "quillane/editor/PlaceLocatorTool.h"

#include "base/String.h"
#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/data/Variant.h"
#include "base/math/VectorTools.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/gfx.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EnterLabelDialog.h"
#include "quillane/editor/NameRules.h"
#include "quillane/editor/PlaceTools.h"
#include "quillane/scene/Scene.h"

namespace quillane {

namespace {

constexpr uint32_t kPathColour = 0xFF6464FFu;  // (100, 100, 255)

}  // namespace

cl_PlaceLocatorTool* cl_PlaceLocatorTool::Open(base::cl_Window* opener) { return new cl_PlaceLocatorTool(opener); }

cl_PlaceLocatorTool::cl_PlaceLocatorTool(base::cl_Window* opener)
    : m_opener(opener), m_scene(cl_Editor::GetEditedScene()) {
  if (m_scene) m_savedCamera = m_scene->GetCamera();
  m_workingCamera = m_savedCamera;
}

cl_PlaceLocatorTool::~cl_PlaceLocatorTool() {
  // A scene opened in the meantime has a camera of its own.
  if (m_scene && cl_Editor::GetEditedScene() == m_scene) m_scene->GetCamera() = m_savedCamera;
}

// Flying moves only the working camera, never the scene's own camera directly; Render copies it
// into the scene each frame.
void cl_PlaceLocatorTool::Update(float dt) {
  // Hidden, the tool waits for its name dialog, whose typing must not fly the camera.
  if (!HasFlag(base::WF_HIDDEN)) base::cl_Locator::ProcessFlyKeys(m_workingCamera, dt);
  cl_Panel::Update(dt);
}

// Each frame the scene camera is overwritten by the working camera. The destructor puts the saved
// camera back, so the fly moves last only while the tool is open.
void cl_PlaceLocatorTool::Render(float, float) {
  if (cl_Scene* scene = cl_Editor::GetEditedScene()) {
    // The scene keeps its view of the painting (its rectangle, centre and zoom follow the editor's
    // scrolling); the working camera brings only its position and orientation.
    base::cl_Camera& camera = scene->GetCamera();
    float x1, y1, x2, y2, cx, cy;
    camera.GetViewportRect(x1, y1, x2, y2);
    camera.GetViewportCenter(cx, cy);
    m_workingCamera.SetViewportRect(x1, y1, x2, y2);
    m_workingCamera.SetViewportCenter(cx, cy);
    m_workingCamera.SetZoom(camera.GetZoom());
    camera = m_workingCamera;
    gfx::SetCamera(&camera);
    Pick(*scene);
    Draw(camera);
  }
  EndToolDrawing();
  DrawKeyHelp(0, 40,
              "Left: place  Right: turn  Space: path point  W/S/A/D/Q/Y: fly (Shift: faster)  Enter: name  "
              "Escape: cancel");
  if (m_pickMissed)
    DrawMissedPick();
  else if (m_enterRefused)
    DrawToolWarning("Enter names the locator once it stands somewhere: click the floor first");
}

// A press recorded by ProcessInput counts even when the button is already up by this frame.
// m_pressed is cleared here, so each press is used once.
void cl_PlaceLocatorTool::Pick(cl_Scene& scene) {
  const bool left = base::sys::MouseButton(0) || m_pressed == base::ICMD::LEFT_DOWN;
  const bool right = base::sys::MouseButton(1) || m_pressed == base::ICMD::RIGHT_DOWN;
  m_pressed = 0;
  base::tVector3<float> picked;
  // With neither button down, m_pickMissed keeps its last value and the warning stays.
  if (!left && !right) return;
  // A ray that meets neither the nav mesh nor the floor in front of the camera moves nothing; the
  // window says why.
  m_pickMissed =
      !scene.PickRay(static_cast<float>(base::sys::MouseX()), static_cast<float>(base::sys::MouseY()), picked);
  if (m_pickMissed) return;
  // Left wins when both buttons count: a left press places the locator and never turns it.
  if (left) {
    m_locator.SetPos(picked);
    m_positionSet = true;
    m_enterRefused = false;
    return;
  }
  // Right turns the locator by the horizontal offset between its position and the picked point (x
  // and z only, height ignored). Only yaw is set, so the locator never tilts.
  const base::tVector3<float>& position = m_locator.GetPos();
  float yaw = base::Vec2Angle(base::tVector2<float>(position.x - picked.x, position.z - picked.z));
  base::WrapAngle(yaw);
  m_locator.SetOrientation(base::Quaternion().set_yaw_pitch_roll(yaw, 0.0f, 0.0f));
}

// Each path point gets a gizmo turned the way the locator is now. Lines join consecutive points,
// and the last point joins the current position once one is set.
void cl_PlaceLocatorTool::Draw(const base::cl_Camera& camera) {
  BeginGizmoLighting(camera);
  base::cl_Locator at = m_locator;
  for (size_t i = 0; i < m_points.size(); ++i) {
    at.SetPos(m_points[i]);
    DrawAxisGizmo(at.GetOrientationMatrix());
    // The path line is given in world coordinates, so the world matrix is reset after the gizmo.
    gfx::SetWorldMatrix(base::Matrix4());
    if (i > 0) gfx::DrawLine3D(m_points[i - 1], m_points[i], kPathColour);
  }
  if (!m_positionSet) return;
  if (!m_points.empty()) gfx::DrawLine3D(m_points.back(), m_locator.GetPos(), kPathColour);
  DrawAxisGizmo(m_locator.GetOrientationMatrix());
}

bool cl_PlaceLocatorTool::ProcessInput(base::ICMD& cmd) {
  if (cl_Editor::HandleToggleKeys(cmd)) return true;
  // A left press already waiting is not replaced by a right one in the same frame, so placing wins
  // over turning.
  if ((cmd.type == base::ICMD::LEFT_DOWN || cmd.type == base::ICMD::RIGHT_DOWN) && m_pressed != base::ICMD::LEFT_DOWN)
    m_pressed = cmd.type;
  // Key presses are consumed even when they do nothing here; other input passes on.
  if (cmd.type != base::ICMD::KEY_PRESSED) return false;
  // Space stores the current position as a path point and needs a new click before the next one.
  // Without this, one click could be stored twice.
  if (cmd.key == base::key::Space && m_positionSet) {
    m_points.push_back(m_locator.GetPos());
    m_positionSet = false;
  } else if (cmd.key == base::key::Enter && (m_positionSet || !m_points.empty())) {
    m_points.push_back(m_locator.GetPos());
    base::Variant answer;
    answer.set_element("LabelEntered");
    Show(false);
    if (base::cl_GUI* gui = GetGUI())
      gui->AddModalWindow(
          cl_EnterLabelDialog::Open(this, answer, base::tString<base::BaseString>("Locator"),
                                    [](const char* name) { return ElementNameRefusal("Locators", name); }));
  } else if (cmd.key == base::key::Enter) {
    m_enterRefused = true;
  } else if (cmd.key == base::key::Escape) {
    EndPlacementTool(this, m_opener);
  }
  return true;
}

// "Cancel" from the name dialog ends the tool without adding a locator.
bool cl_PlaceLocatorTool::ProcessEvent(const base::Variant& event) {
  const char* name = event.get_label();
  if (base::str::equals(name, "Cancel")) {
    EndPlacementTool(this, m_opener);
    return true;
  }
  if (!base::str::equals(name, "LabelEntered")) return false;
  Send(event);
  return true;
}

void cl_PlaceLocatorTool::Send(const base::Variant& event) {
  base::Variant answer;
  answer.set_element("AddElement");
  answer.attribute("category")->set_string("Locators");
  base::Variant& locator = answer.add_element("Locator");
  locator.attribute("label")->set_string(EnteredLabel(event).c_str());
  base::tVector3<float> position = m_locator.GetPos();
  // With two or more path points, each is written as a "Point" and the locator stands at their
  // mean. For example, (0,0,0) and (2,0,4) give (1,0,2). With one point it keeps its own position.
  if (m_points.size() > 1) {
    base::tVector3<float> sum(0.0f, 0.0f, 0.0f);
    for (const base::tVector3<float>& p : m_points) {
      base::Variant& point = locator.add_element("Point");
      point.attribute("x")->set_float(p.x);
      point.attribute("y")->set_float(p.y);
      point.attribute("z")->set_float(p.z);
      sum = sum + p;
    }
    position = sum * (1.0f / static_cast<float>(m_points.size()));
  }
  locator.attribute("x")->set_float(position.x);
  locator.attribute("y")->set_float(position.y);
  locator.attribute("z")->set_float(position.z);
  // Only yaw comes from the tool; pitch and roll are always written as 0.
  locator.attribute("yaw")->set_float(m_locator.GetYawAngle());
  locator.attribute("pitch")->set_float(0.0f);
  locator.attribute("roll")->set_float(0.0f);
  // The opener gets the new element before the tool ends.
  if (m_opener) m_opener->ProcessEvent(answer);
  EndPlacementTool(this, m_opener);
}

}  // namespace quillane
