// The high-score list: recorded at the end of every game, shown on menu screen 3.
#pragma once

#include "system/stored_file.h"
#include "world/game_state.h"

#include <cstdint>
#include <string>
#include <string_view>

// Relative to the working directory, like every file of the game.
inline constexpr const char* highScoreFileName = "hiscore.txt";

// How the rewritten list is stored: replaceStoredFile, or a test's stand-in.
using StoreFile = bool (*)(const std::string& path, std::string_view contents);

// Called once when a game ends, before the dying sequence: reads the list, inserts the score when
// it qualifies, rewrites the file (every time, also when nothing changed) and sets the screen's
// reload flag. A list that cannot be rewritten stays as it was and the game goes on. A list whose
// read fails is not rewritten: the entry is kept in `scores` and goes in, with any others kept so,
// at the next call whose read works.
void recordHighScore(HighScoreState& scores, const std::string& playerName, std::int32_t score,
                     const std::string& path = highScoreFileName,
                     StoreFile store = replaceStoredFile);

// Replaces highScoreLines with the file's numbered lines and clears the reload flag; a missing file
// reads as empty, one whose read fails as the list this session last read or wrote. The entries
// kept by recordHighScore are shown in their places.
void loadHighScoreLines(HighScoreState& scores, const std::string& path = highScoreFileName);

// Called every frame of menu screen 3, inside the menu's drawing transform.
void drawHighScoreScreen(HighScoreState& scores, const std::string& path = highScoreFileName);
