// The PostgreSQL store (store_postgres.cpp, built when present, with libpq).
#pragma once

#include "server/store.h"

#include <memory>
#include <string>

std::unique_ptr<ScoreStore> openPostgresStore(const std::string& url);
