#include "sqlite_transaction.h"

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : _db(db)
{
    _db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (_open) {
        try {
            _db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void SqliteTransaction::commit()
{
    _db.exec("COMMIT");
    _open = false;
}
