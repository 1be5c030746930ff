// The frame's table and the entries that forward to it.
#include "quillane/core/FrameServices.h"

#include "base/TaskScheduler.h"
#include "base/app/SystemRoot.h"
#include "base/resource/ResourceMgr.h"
#include "base/system.h"

namespace {

// Only SetCursorHidden changes this; it starts false and does not depend on the frame's table.
bool g_cursorHidden = false;

base::cl_TaskScheduler* LoadingQueue() {
  // Null both when the entry is empty and when the frame has no loading screen.
  return FrameServices().GetLoadingQueue ? FrameServices().GetLoadingQueue() : nullptr;
}

}  // namespace

st_FrameServices& FrameServices() {
  static st_FrameServices services;
  return services;
}

void StartLoading(const base::tString<base::BaseString>& target) {
  // One message covers both an empty entry and a frame that returns false.
  if (!FrameServices().StartLoading || !FrameServices().StartLoading(target))
    base::sys::Output("StartLoading: Game frame does not exist.\n");
}

void AddLoadingTask(base::i_Task* task) {
  base::cl_TaskScheduler* queue = LoadingQueue();
  if (!queue) {
    base::sys::Output("ERROR: AddLoadingTask: no game frame; the task is dropped\n");
    // The caller handed the task over, so with no queue it is deleted here.
    delete task;
    return;
  }
  queue->AddTask(task);
}

void QueueResources(const base::FileName& file) {
  base::cl_System* system = base::cl_System::GetInstance();
  base::i_ResourceMgr* resources = system ? system->GetResourceMgr() : nullptr;
  base::cl_TaskScheduler* queue = LoadingQueue();
  // Both are needed: the resource manager makes the tasks and the loading queue runs them; if
  // either is missing, this logs and queues nothing.
  if (!resources || !queue) {
    base::sys::Output("ERROR: QueueResources: no resource manager or game frame for %s\n", file.c_str());
    return;
  }
  resources->LoadResourcesAsTasks(queue, file);
}

void SetProgressRange(float start, float end) {
  if (FrameServices().SetProgressRange) FrameServices().SetProgressRange(start, end);
}

void SetLoadingPicture(const base::FileName& path) {
  if (FrameServices().SetLoadingPicture) FrameServices().SetLoadingPicture(path);
}

// Short-circuits, so an empty entry gives false without a call.
bool SwitchFrameState(const char* name) { return FrameServices().SwitchState && FrameServices().SwitchState(name); }

void StartEditor() {
  if (FrameServices().StartEditor) FrameServices().StartEditor();
}

bool IsCursorHidden() { return g_cursorHidden; }
void SetCursorHidden(bool hidden) { g_cursorHidden = hidden; }
