/*
 * Begins a transaction on construction and, unless Commit has run, rolls it back in the
 * destructor. m_open tracks whether a rollback is still owed.
 */
#include "SqliteTransaction.h"

#include "SqliteDatabase.h"

CSqliteTransaction::CSqliteTransaction(CSqliteDatabase& db) : m_db(db), m_open(false) {
    m_db.ExecDml("begin transaction;");
    m_open = true;
}

CSqliteTransaction::~CSqliteTransaction() { Rollback(); }

void CSqliteTransaction::Commit() {
    m_db.ExecDml("commit transaction;");
    // If the commit throws, m_open stays set, and the destructor still rolls back.
    m_open = false;
}

void CSqliteTransaction::Rollback() noexcept {
    if (!m_open) return;
    m_open = false;
    try {
        // A failed statement may already have ended the transaction.
        if (!m_db.IsAutoCommit()) m_db.ExecDml("rollback transaction;");
    } catch (...) {
    }
}
