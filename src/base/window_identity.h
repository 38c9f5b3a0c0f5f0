// A download's name and icon on its window: the title a screen gets when the game names none,
// and the icon SDL gives the window. Development keeps the engine's own ("Nimbrel", no icon).
#pragma once

#include <string>

// Reads the download's record beside the engine in exe_dir and sets SDL's window icon from it;
// after SDL's video is up, before any screen opens. A missing or unreadable icon leaves the
// window without one.
void nb_apply_window_identity(const std::string &exe_dir);

// The window title for a screen opened without a :name.
const char *nb_default_caption();
