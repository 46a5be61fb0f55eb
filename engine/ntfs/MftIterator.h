// The master file table's own data runs as ranges of record positions, so that
// a scan can read every record of the table, fragmented or not. The table's
// attribute list is followed, so runs kept in extension records are included.
#pragma once

#include <cstdint>

class CMftRecord;
class CNtfsAttribute;
class CNtfsVolume;

class CMftIterator {
public:
    explicit CMftIterator(CNtfsVolume* volume);
    CMftIterator(const CMftIterator&) = delete;
    CMftIterator& operator=(const CMftIterator&) = delete;
    ~CMftIterator();

    // The first / next run holding records: the position of its first record
    // and how many records it holds. Holes in the table are skipped.
    bool FirstRange(uint64_t* firstPosition, uint64_t* count);
    bool NextRange(uint64_t* firstPosition, uint64_t* count);
    // Records in the table; 0 when it could not be opened.
    uint64_t RecordCount() const { return m_recordCount; }

private:
    bool Report(bool found, uint64_t lcn, uint64_t length, uint64_t* firstPosition, uint64_t* count);

    CNtfsVolume* m_volume;
    CNtfsAttribute* m_data = nullptr;
    CMftRecord* m_record = nullptr;
    uint64_t m_recordCount = 0;
};
