/*
 * Opens the table's own record, loads its attribute list when it has one, and takes its first
 * $DATA attribute as the table's map. The record count comes from that attribute's size divided by
 * the record size. FirstRange and then NextRange hand out the runs of that $DATA, in order, and
 * Report turns each one's clusters into record positions and a record count.
 */
#include "MftIterator.h"

#include "DataRun.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsVolume.h"

namespace {
constexpr uint32_t kTypeData = 0x80;
constexpr uint32_t kTypeAttributeList = 0x20;
}  // namespace

CMftIterator::CMftIterator(CNtfsVolume* volume) : m_volume(volume) {
    if (!volume) return;
    const CNtfsBootSector& g = volume->BootSector();
    m_record = volume->ReadTableRecord();
    if (!m_record) return;
    // The list is loaded before $DATA is looked up, so that Find can see pieces kept outside
    // record 0.
    if (m_record->attributes.Find(kTypeAttributeList)) m_record->attributes.LoadAttributeList(volume);
    m_data = m_record->attributes.Find(kTypeData);
    if (!m_data) return;
    // For example, a size of 0x40000 bytes with a record shift of 10 gives 256 records.
    m_recordCount = (m_data->nonResident ? m_data->realSize : m_data->valueLength) >> g.recordShift;
}

// m_data points into m_record's attributes, so it dangles once the record is deleted.
CMftIterator::~CMftIterator() { delete m_record; }

bool CMftIterator::Report(const DataRun* run, uint64_t* firstPosition, uint64_t* count, bool* readable) {
    // A null run means the runs are used up, and the walk stops on false.
    if (!run) return false;
    const CNtfsBootSector& g = m_volume->BootSector();
    // A run too long for its bytes to be counted in 64 bits counts as many
    // records as can be; the walk ends with the table's record count anyway.
    const uint64_t most = ~uint64_t(0) >> g.clusterShift;  // clusters whose bytes count in 64 bits
    const bool fits = run->length <= most;
    const bool canRead =
        !run->sparse && fits && run->lcn <= most - run->length && CDataRunList::InsideVolume(*run, g);
    // For example, LCN 0xC0000 with a cluster shift of 12 and a record shift of 10 gives position
    // 0x300000.
    if (firstPosition) *firstPosition = canRead ? (run->lcn << g.clusterShift) >> g.recordShift : 0;
    if (count) *count = fits ? (run->length << g.clusterShift) >> g.recordShift : ~uint64_t(0) >> g.recordShift;
    if (readable) *readable = canRead;
    return true;
}

bool CMftIterator::FirstRange(uint64_t* firstPosition, uint64_t* count, bool* readable) {
    if (!m_data || !m_data->nonResident) return false;
    return Report(m_data->runs.FirstDataRun(), firstPosition, count, readable);
}

bool CMftIterator::NextRange(uint64_t* firstPosition, uint64_t* count, bool* readable) {
    if (!m_data || !m_data->nonResident) return false;
    return Report(m_data->runs.NextDataRun(), firstPosition, count, readable);
}
