// The master file table's own data runs as ranges of record positions, so that
// a scan can read every record of the table, fragmented or not. The table's
// attribute list is followed, so runs kept in extension records are included.
// A run's range counts the whole records it holds: where clusters are smaller
// than records a run need not hold whole records, and the quick scan walks the
// table through CNtfsVolume::TableSpanAt instead.
#pragma once

#include <cstdint>

class CMftRecord;
class CNtfsAttribute;
class CNtfsVolume;
struct DataRun;

class CMftIterator {
public:
    explicit CMftIterator(CNtfsVolume* volume);
    CMftIterator(const CMftIterator&) = delete;
    CMftIterator& operator=(const CMftIterator&) = delete;
    ~CMftIterator();

    // The first / next run of the table: how many records it holds and, when
    // its clusters can be read, the position of its first record. Every run is
    // given, in the table's order, so that the records after a run that cannot
    // be read (a hole in the table, or clusters past the end of the volume)
    // still count from their own number: such a run comes with readable false
    // and position 0, and nothing may be read for it.
    bool FirstRange(uint64_t* firstPosition, uint64_t* count, bool* readable);
    bool NextRange(uint64_t* firstPosition, uint64_t* count, bool* readable);
    // Records in the table; 0 when it could not be opened.
    uint64_t RecordCount() const { return m_recordCount; }
    // The table's own record as the map was read from it (record 0, or the
    // mirror's copy; see CNtfsVolume::ReadTableRecord); null when none.
    CMftRecord* TableRecord() const { return m_record; }

private:
    bool Report(const DataRun* run, uint64_t* firstPosition, uint64_t* count, bool* readable);

    CNtfsVolume* m_volume;
    CNtfsAttribute* m_data = nullptr;
    CMftRecord* m_record = nullptr;
    uint64_t m_recordCount = 0;
};
