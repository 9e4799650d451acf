// The score store on PostgreSQL, through libpq: several servers share one database.
#pragma once

#include "server/store.h"

#include <memory>
#include <string>

// Connects to `url` ("postgresql://..." or "postgres://...") and raises its schema to this
// server's, one server at a time. Throws StoreError when the database cannot be reached or used.
std::unique_ptr<ScoreStore> openPostgresStore(const std::string& url);
