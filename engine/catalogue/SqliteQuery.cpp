/*
 * Wraps a statement as a cursor. Construction, NextRow and Rerun each make one step and store in
 * m_eof whether that step produced no row.
 */
#include "SqliteQuery.h"

#include <utility>

CSqliteQuery::CSqliteQuery(CSqliteStatement statement) : m_statement(std::move(statement)) {
    m_eof = !m_statement.Step();
}

void CSqliteQuery::NextRow() {
    if (!m_eof) m_eof = !m_statement.Step();
}

void CSqliteQuery::Finalize() {
    m_statement.Finalize();
    m_eof = true;
}

void CSqliteQuery::Rerun(const SqlParams& params) {
    m_statement.Reset();
    m_statement.BindAll(params);
    m_eof = !m_statement.Step();
}
