// The catalogue's database library is linked and answers in both builds.
#include <gtest/gtest.h>
#include <sqlite3.h>

// The database lives only in memory, so nothing touches the disk. LIKE matches ASCII letters
// without regard to case by default, so 'A%' finds 'a.txt' but not 'b': the sum is 3 and the count
// 1.
TEST(Sqlite, InMemoryQueryAnswers) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table t(fn text, size integer); insert into t values('a.txt', 3), ('b', 4);",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select sum(size), count(*) from t where fn like 'A%'", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(stmt, 0), 3);
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 1);
    // The statement is finalized before the close, since sqlite3_close refuses a connection that
    // still has unfinalized statements.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
