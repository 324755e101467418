// Where the window's screenshots and recordings go: the user's pictures folder where one is
// set, else the working directory.
#pragma once

#include <string>

namespace pc::frontend {

// XDG_PICTURES_DIR from the environment, else from the user-dirs file
// ($XDG_CONFIG_HOME/user-dirs.dirs, or ~/.config/user-dirs.dirs), when it names an existing
// folder other than the home folder itself (which xdg-user-dirs writes for "none"); otherwise
// empty, for the working directory. Null arguments are unset variables.
std::string PicturesFolder(const char* pictures_dir, const char* config_home, const char* home);
// The same from this process's environment.
std::string PicturesFolder();

// `path` as a person reads it in a title: the home folder as "~".
std::string ShortPath(const std::string& path, const char* home);

}  // namespace pc::frontend
