// Changes to the bundled config.xml that the play-through roads and the restless player share,
// each as (text in the bundled file, text that replaces it).
#pragma once

#include <string>
#include <utility>

namespace playtest {

// The story starts at once, past the intro's movies and the root menu.
inline const std::pair<std::string, std::string> kQuickLaunch{"<DevTools ShowIntroMovies=\"1\"/>",
                                                              "<DevTools ShowIntroMovies=\"1\" QuickLaunch=\"game\"/>"};
// The mini-games' skip button shows after a tenth of a second, so that a road (or a restless
// player) gets past each game and the story goes on to the next rooms.
inline const std::pair<std::string, std::string> kQuickSkip{"<AutoFadeInterface",
                                                            "<MinigamesPanicButton Value=\"1\"/><AutoFadeInterface"};

}  // namespace playtest
