// The SQLite store: one file, in WAL mode (readers with one writer), every commit synced.
#pragma once

#include "server/store.h"

#include <memory>
#include <string>

std::unique_ptr<ScoreStore> openSqliteStore(const std::string& path);
