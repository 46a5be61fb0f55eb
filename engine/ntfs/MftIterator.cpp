#include "MftIterator.h"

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
    if (m_record->attributes.Find(kTypeAttributeList)) m_record->attributes.LoadAttributeList(volume);
    m_data = m_record->attributes.Find(kTypeData);
    if (!m_data) return;
    m_recordCount = (m_data->nonResident ? m_data->realSize : m_data->valueLength) >> g.recordShift;
}

CMftIterator::~CMftIterator() { delete m_record; }

bool CMftIterator::Report(bool found, uint64_t lcn, uint64_t length, uint64_t* firstPosition, uint64_t* count) {
    if (!found) return false;
    const CNtfsBootSector& g = m_volume->BootSector();
    if (firstPosition) *firstPosition = (lcn << g.clusterShift) >> g.recordShift;
    if (count) *count = (length << g.clusterShift) >> g.recordShift;
    return true;
}

bool CMftIterator::FirstRange(uint64_t* firstPosition, uint64_t* count) {
    if (!m_data || !m_data->nonResident) return false;
    const DataRun* run = m_data->runs.FirstDataRun();
    const CNtfsBootSector& g = m_volume->BootSector();
    while (run && (run->sparse || !CDataRunList::InsideVolume(*run, g))) run = m_data->runs.NextDataRun();
    return run ? Report(true, run->lcn, run->length, firstPosition, count) : false;
}

bool CMftIterator::NextRange(uint64_t* firstPosition, uint64_t* count) {
    if (!m_data || !m_data->nonResident) return false;
    const CNtfsBootSector& g = m_volume->BootSector();
    const DataRun* run = m_data->runs.NextDataRun();
    while (run && (run->sparse || !CDataRunList::InsideVolume(*run, g))) run = m_data->runs.NextDataRun();
    return run ? Report(true, run->lcn, run->length, firstPosition, count) : false;
}
