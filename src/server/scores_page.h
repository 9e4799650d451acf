// GET /scores/: the tables as a plain HTML page, readable with no script.
#pragma once

#include "server/api.h"
#include "server/store.h"

#include <string>

// Each program's best entries of this build's rules, then those of other rules versions in tables
// of their own, marked; every entry links to the game's page, which plays its replay.
std::string scoresPage(ScoreStore& store, const ApiSettings& settings);

std::string escapeHtml(const std::string& text);
// For a URL's query: everything but unreserved characters as %XX.
std::string encodeUrlComponent(const std::string& text);
