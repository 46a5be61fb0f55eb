// Our SQLite layer: failures become exceptions with the code's name, values are
// bound as data, and a transaction never outlives an exception.
#include <gtest/gtest.h>

#include "SqliteDatabase.h"
#include "SqliteException.h"
#include "SqliteTransaction.h"

namespace {

// Fresh opens db on a new in-memory database holding an empty table t(a integer, b text), and
// returns it so a test can go on with the same object.
CSqliteDatabase& Fresh(CSqliteDatabase& db) {
    db.Open(":memory:");
    db.ExecDml("create table t(a integer, b text);");
    return db;
}

}  // namespace

TEST(SqliteWrapper, FailuresCarryTheCodeNameCodeAndMessage) {
    CSqliteDatabase db;
    Fresh(db);
    struct Case {
        const char* sql;
        const char* text;
    } cases[] = {
        {"select * from missing", "SQLITE_ERROR[1]: no such table: missing"},
        {"create table t(x)", "SQLITE_ERROR[1]: table t already exists"},
        {"commit transaction;", "SQLITE_ERROR[1]: cannot commit - no transaction is active"},
    };
    // Each statement must throw. The message joins the code's name, the code in brackets and
    // SQLite's own text.
    for (const Case& c : cases) {
        try {
            db.ExecDml(c.sql);
            ADD_FAILURE() << c.sql << " did not fail";
        } catch (const CSqliteException& e) {
            EXPECT_STREQ(e.what(), c.text) << c.sql;
        }
    }
    // A trigger that aborts every insert makes a constraint failure, code 19, on demand, and
    // carries the text given to raise.
    db.ExecDml("create trigger stop before insert on t begin select raise(abort, 'forced'); end;");
    try {
        db.ExecDml("insert into t values(?, ?)", {SqlValue::Int(1), SqlValue::Str("x")});
        ADD_FAILURE() << "the trigger did not fire";
    } catch (const CSqliteException& e) {
        EXPECT_STREQ(e.what(), "SQLITE_CONSTRAINT[19]: forced");
        EXPECT_EQ(e.Code(), 19);
    }
    // Known codes map to their names; any other code, such as 250, maps to "UNKNOWN_ERROR".
    EXPECT_STREQ(CSqliteException::CodeName(5), "SQLITE_BUSY");
    EXPECT_STREQ(CSqliteException::CodeName(250), "UNKNOWN_ERROR");
}

TEST(SqliteWrapper, BoundTextIsDataNotSql) {
    CSqliteDatabase db;
    Fresh(db);
    // Spliced into the SQL, this text would close the literal and drop t. Bound as a parameter, it
    // is stored as it stands, so t survives and the same string reads back.
    const std::string hostile = "x'); drop table t; --";
    db.ExecDml("insert into t values(?, ?)", {SqlValue::Int(1), SqlValue::Str(hostile)});
    EXPECT_TRUE(db.TableExists("t"));
    CSqliteQuery q = db.ExecQuery("select b from t where b=?", {SqlValue::Str(hostile)});
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.GetStringField(0), hostile);
}

TEST(SqliteWrapper, UnsignedValuesRoundTripAndNullsReadAsGivenDefaults) {
    CSqliteDatabase db;
    Fresh(db);
    // The value lies above the signed 64-bit range. Written and compared through UInt, it still
    // reads back unchanged through GetUInt64Field.
    const uint64_t big = 0xFFFFFFFFFFFFFFF0ull;
    db.ExecDml("insert into t values(?, null)", {SqlValue::UInt(big)});
    CSqliteQuery q = db.ExecQuery("select a, b, null from t where a=?", {SqlValue::UInt(big)});
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.GetUInt64Field(0), big);
    EXPECT_TRUE(q.FieldIsNull(1));
    // A NULL field yields the default passed in, both for text and for integers.
    EXPECT_EQ(q.GetStringField(1, "none"), "none");
    EXPECT_EQ(q.GetInt64Field(2, 7), 7);
    q.NextRow();
    EXPECT_TRUE(q.Eof());
}

TEST(SqliteWrapper, TransactionRollsBackUnlessCommitted) {
    CSqliteDatabase db;
    Fresh(db);
    // The second insert fails, so Commit is never reached. The transaction's destructor then runs
    // during unwinding and rolls back, which leaves autocommit on and undoes the first insert.
    try {
        CSqliteTransaction transaction(db);
        db.ExecDml("insert into t values(1, 'a')");
        EXPECT_FALSE(db.IsAutoCommit());
        db.ExecDml("insert into nowhere values(1)");
        transaction.Commit();
    } catch (const CSqliteException&) {
    }
    EXPECT_TRUE(db.IsAutoCommit());
    EXPECT_EQ(db.ExecScalar("select count(*) from t"), 0);
    {
        CSqliteTransaction transaction(db);
        db.ExecDml("insert into t values(2, 'b')");
        transaction.Commit();
    }
    EXPECT_EQ(db.ExecScalar("select count(*) from t"), 1);
}

TEST(SqliteWrapper, ReopeningWhileAStatementLivesFailsInsteadOfDangling) {
    CSqliteDatabase db;
    Fresh(db);
    CSqliteStatement pending = db.CompileStatement("select * from t");
    // Open throws while a compiled statement still lives, so the connection is not closed under
    // it, and the old database with t stays usable. Once the statement is finalized, the reopen
    // succeeds and gives an empty database.
    EXPECT_THROW(db.Open(":memory:"), CSqliteException);
    EXPECT_TRUE(db.TableExists("t"));
    pending.Finalize();
    db.Open(":memory:");
    EXPECT_FALSE(db.TableExists("t"));
}
