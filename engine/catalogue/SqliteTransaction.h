// An explicit transaction that rolls back unless committed, so that an exception
// between begin and commit never leaves the connection inside a transaction.
#pragma once

class CSqliteDatabase;

class CSqliteTransaction {
public:
    explicit CSqliteTransaction(CSqliteDatabase& db);
    ~CSqliteTransaction();
    CSqliteTransaction(const CSqliteTransaction&) = delete;
    CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;

    void Commit();
    // Rolls back now; errors of the rollback itself are not reported.
    void Rollback() noexcept;

private:
    CSqliteDatabase& m_db;
    bool m_open;
};
