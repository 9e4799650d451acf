#include "server/store.h"

#include "server/store_sqlite.h"

#ifdef HEMORUNE_SCORES_POSTGRES
#include "server/store_postgres.h"
#endif

std::unique_ptr<ScoreStore> openScoreStore(const std::string& database) {
    if (database.starts_with("postgresql://") || database.starts_with("postgres://")) {
#ifdef HEMORUNE_SCORES_POSTGRES
        return openPostgresStore(database);
#else
        throw StoreError("this build has no PostgreSQL store");
#endif
    }
    return openSqliteStore(database);
}
