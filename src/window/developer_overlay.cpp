// The overlay's one panel, built from Dear ImGui's SDL and OpenGL 3 backends.
#include "window/developer_overlay.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "platform/core/engine.h"
#include "platform/scene/scene_system.h"
#include "window/frame_times.h"

namespace cm {

// The ImGui context has to exist before the style, the IO settings and both backends, which all
// work on the current context.
DeveloperOverlay::DeveloperOverlay(SDL_Window* window, void* glContext, bool es) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini left in the player's folder
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window, glContext);
  ImGui_ImplOpenGL3_Init(es ? "#version 300 es" : "#version 330 core");
}

// Tears down in reverse order: the backends release what they hold through the context, so it goes
// last, and the GL context must still be alive.
DeveloperOverlay::~DeveloperOverlay() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

bool DeveloperOverlay::handle(const SDL_Event& event) {
  // Key repeats are skipped, so holding F1 toggles once instead of flickering.
  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1 && !event.key.repeat) {
    shown_ = !shown_;
    return true;
  }
  // Forwarded even while hidden, which keeps ImGui's mouse and key state current for when the
  // panel opens.
  ImGui_ImplSDL2_ProcessEvent(&event);
  const bool mouse =
      event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
  return shown_ && mouse && ImGui::GetIO().WantCaptureMouse;
}

// The ImGui frame is begun and rendered even when hidden; only the panel's contents depend on
// `shown_`.
void DeveloperOverlay::draw(Engine& engine, const WindowTimes& stats) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  if (shown_) {
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.75f);
    // Passing `&shown_` adds a close button that clears the same flag F1 toggles.
    ImGui::Begin("Developer", &shown_,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing);
    // An average of 20 ms gives 50 fps; zero, as before any frame is timed, shows 0 instead of
    // dividing.
    const double fps = stats.frame.recent > 0.0 ? 1000.0 / stats.frame.recent : 0.0;
    ImGui::Text("frame   %6.2f ms  (%.0f fps)", stats.frame.recent, fps);
    ImGui::Text("logic   %6.2f ms", stats.logic.recent);
    ImGui::Text("render  %6.2f ms", stats.render.recent);
    ImGui::Text("draw calls %d, triangles %lld", stats.drawCalls, static_cast<long long>(stats.triangles));
    ImGui::Text("scene   %s", SceneSystem::Of(engine).activeName().c_str());
    ImGui::Text("screen  %d x %d, time scale %g", engine.screenSize.x, engine.screenSize.y,
                static_cast<double>(engine.time().timeScale));
    ImGui::End();
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace cm
