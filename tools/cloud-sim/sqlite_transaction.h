#pragma once

#include "sqlite_database.h"

// Rolls back unless committed, so that an exception leaves nothing half-written.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteDatabase& _db;
    bool _open = true;
};
