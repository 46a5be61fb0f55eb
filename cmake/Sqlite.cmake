# SQLite: Debian's library natively; on Windows the pinned amalgamation, fetched and
# checked by scripts/fetch-sqlite into a cache outside the tree.
if(YOL_WINDOWS)
  execute_process(
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-sqlite
    OUTPUT_VARIABLE YOL_SQLITE_DIR
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _sqlite_rc)
  if(NOT _sqlite_rc EQUAL 0 OR NOT EXISTS "${YOL_SQLITE_DIR}/sqlite3.c")
    message(FATAL_ERROR "scripts/fetch-sqlite failed: the SQLite amalgamation is missing")
  endif()
  add_library(sqlite3 STATIC ${YOL_SQLITE_DIR}/sqlite3.c)
  target_include_directories(sqlite3 SYSTEM PUBLIC ${YOL_SQLITE_DIR})
  target_compile_definitions(sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
  target_compile_options(sqlite3 PRIVATE -w)
  add_library(SQLite::SQLite3 ALIAS sqlite3)
else()
  find_package(SQLite3 REQUIRED)
endif()
