#include "Recoverer.h"

#include <algorithm>
#include <cstring>

#include "ScannedVolume.h"
#include "VolumeDevice.h"

namespace {

// How bad a result is (see the order in Engine.h): the card changed, then
// damaged data, then an entry changed since the scan, then any other failure;
// 0 for none.
int Severity(int error) {
    if (error == ENGINE_ERR_VOLUME_CHANGED) return 4;
    if (error == ENGINE_ERR_DAMAGED_DATA) return 3;
    if (error == ENGINE_ERR_ENTRY_CHANGED) return 2;
    return error != 0 ? 1 : 0;
}

}  // namespace

bool FileExists(const wchar_t* path) { return path && platform::PathExists(path, nullptr); }

CRecoverer::~CRecoverer() { CloseOutputFile(); }

bool CRecoverer::KeepCallbacks(char drive, RecoverFileCallback file, RecoverProgressCallback progress,
                               NotifyCallback fileDone, FileExistsCallback exists, void* user) {
    if (!exists) return false;
    m_drive = drive;
    m_fileCallback = file;
    m_progressCallback = progress;
    m_fileDoneCallback = fileDone;
    m_existsCallback = exists;
    m_user = user;
    return true;
}

bool CRecoverer::CheckDestination(const wchar_t* destination) {
    if (destination && *destination) return true;
    // Without a folder every output path would begin with the separator and
    // land at the root of the current drive.
    SetLastErrorCode(ENGINE_ERR_CREATE_FOLDER);
    return false;
}

bool CRecoverer::AnswerReplace(const wchar_t* path) {
    int answer = 0;
    if (m_existsCallback) m_existsCallback(path, 0, &answer, m_user);
    if (answer == 1) m_userSkipped = true;
    return answer != 1;
}

bool CRecoverer::CreateOutputFile(const wchar_t* path, uint32_t attributes) {
    if (!path) {
        SetLastErrorCode(ENGINE_ERR_NO_FILE_NAME);
        return false;
    }
    CloseOutputFile();
    if (FileExists(path) && !AnswerReplace(path)) return false;
    return OpenOutputFile(path, attributes);
}

bool CRecoverer::OpenOutputFile(const wchar_t* path, uint32_t attributes) {
    CloseOutputFile();
    m_outputFile = platform::CreateOutputFile(path, attributes);
    if (!m_outputFile) {
        SetLastErrorCode(ENGINE_ERR_CREATE_FILE);
        return false;
    }
    return true;
}

void CRecoverer::CloseOutputFile() {
    if (!m_outputFile) return;
    platform::CloseOutputFile(m_outputFile);
    m_outputFile = nullptr;
}

bool CRecoverer::SetOutputFileTimes(uint64_t created, uint64_t accessed, uint64_t modified) {
    return platform::SetOutputFileTimes(m_outputFile, created, accessed, modified);
}

bool CRecoverer::CreateOutputFolder(const wchar_t* path) {
    if (!path) {
        SetLastErrorCode(ENGINE_ERR_NO_FILE_NAME);
        return false;
    }
    if (!*path) return CheckDestination(nullptr);
    bool isFolder = false;
    if (platform::PathExists(path, &isFolder)) {
        if (!AnswerReplace(path)) return false;
        if (isFolder) return true;
        SetLastErrorCode(ENGINE_ERR_CREATE_FOLDER);
        return false;
    }
    if (!platform::CreateFolder(path)) {
        SetLastErrorCode(ENGINE_ERR_CREATE_FOLDER);
        return false;
    }
    return true;
}

bool CRecoverer::WriteChunk(const void* data, uint32_t length) {
    uint32_t written = 0;
    const bool whole = platform::WriteOutputFile(m_outputFile, data, length, &written) && written == length;
    m_bytesDone += written;
    if (!whole) {
        m_writeFailed = true;
        return false;
    }
    return Progress();
}

bool CRecoverer::CopyChunk(const void* data, uint32_t length) {
    if (!m_destination || !*m_destination || m_bytesDone >= m_copyLimit) return false;
    const uint64_t room = m_copyLimit - m_bytesDone;
    const uint32_t n = length > room ? static_cast<uint32_t>(room) : length;
    std::memcpy(static_cast<uint8_t*>(*m_destination) + static_cast<size_t>(m_bytesDone), data, n);
    m_bytesDone += n;
    return n == length;
}

bool CRecoverer::WriteChunkThunk(const void* data, uint32_t length, void* context) {
    return static_cast<CRecoverer*>(context)->WriteChunk(data, length);
}

bool CRecoverer::CopyChunkThunk(const void* data, uint32_t length, void* context) {
    return static_cast<CRecoverer*>(context)->CopyChunk(data, length);
}

namespace {

// What a file of `size` bytes takes from its destination: whole units of the
// destination's own (its clusters), the last one part-filled.
uint64_t Footprint(uint64_t size, uint64_t unit) {
    if (unit == 0) unit = 1;
    const uint64_t units = size / unit + (size % unit != 0);
    return units > ~uint64_t(0) / unit ? ~uint64_t(0) : units * unit;
}

// Zeros not yet written go out in pieces of this size.
constexpr uint32_t kZeroChunk = 0x80000;

bool AllZero(const void* data, uint32_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

}  // namespace

bool CRecoverer::RoomFor(const std::wstring& path, uint64_t size, uint64_t givesBack) {
    size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) slash = path.size();
    // The room last seen in this folder, less what every file written since
    // has taken, still holds this one: the system is not asked again. Many
    // small files cost one question, not one each.
    if (m_roomSeen && m_roomFolder.size() == slash && path.compare(0, slash, m_roomFolder) == 0) {
        const uint64_t footprint = Footprint(size, m_roomUnit);
        if (m_roomUsed <= m_roomLeft && footprint <= m_roomLeft - m_roomUsed) {
            m_roomUsed += footprint;
            return true;
        }
    }
    uint64_t room = 0, unit = 0;
    // A system that cannot tell its free space is tried as before: the
    // writes themselves say when it is full.
    m_roomSeen = platform::FreeSpace(path.substr(0, slash), &room, &unit);
    if (!m_roomSeen) return true;
    m_roomFolder.assign(path, 0, slash);
    m_roomLeft = room;
    m_roomUnit = unit;
    const uint64_t footprint = Footprint(size, unit);
    // The file it replaces gives its room back as it is truncated.
    const bool fits = footprint <= room || footprint - room <= givesBack;
    m_roomUsed = fits && footprint > givesBack ? footprint - givesBack : 0;
    return fits;
}

uint64_t CRecoverer::ReplacedRoom(const std::wstring& path) {
    bool isFolder = false;
    uint64_t taken = 0;
    // Counted by the room it takes, not its size: a sparse copy gives back
    // only what it holds, and one that cannot tell gives back nothing.
    if (!platform::PathExists(path, &isFolder) || isFolder || !platform::OccupiedSize(path, &taken)) return 0;
    return taken;
}

bool CRecoverer::BeginOutput() {
    if (m_outputFile) return true;
    if (!JudgeRoom()) return false;
    if (!OpenOutputFile(m_pendingPath.c_str(), m_pendingEntry->attributes)) {
        m_createFailed = true;
        return false;
    }
    m_opened = true;
    // The zeros handed on before the first byte of the file's own.
    static const std::vector<uint8_t> zeros(kZeroChunk, 0);
    while (m_pendingZeros > 0) {
        const uint32_t piece = m_pendingZeros < kZeroChunk ? static_cast<uint32_t>(m_pendingZeros) : kZeroChunk;
        uint32_t written = 0;
        if (!platform::WriteOutputFile(m_outputFile, zeros.data(), piece, &written) || written != piece) {
            m_writeFailed = true;
            return false;
        }
        m_pendingZeros -= piece;
    }
    return true;
}

bool CRecoverer::JudgeRoom() {
    if (m_roomJudged) return true;
    m_roomJudged = true;
    // A file the destination has no room for is not begun: its bytes would
    // fill the user's disk and still not make the file.
    if (RoomFor(m_pendingPath, m_pendingEntry->size, m_givesBack)) return true;
    m_noRoom = true;
    return false;
}

bool CRecoverer::TakeChunk(const void* data, uint32_t length) {
    if (!m_outputFile) {
        // Nothing is created, truncated or judged for room before the reader
        // hands on a byte of the file's own. What it hands on for sectors it
        // could not read is zeros, so the first byte that is not zero is the
        // file's; zeros before it are counted, not kept, and written once the
        // file is begun.
        // Holes the map places at the start are the file's own: a file too
        // big for the destination is refused at its first hole, not after
        // all of them.
        if (m_bytesDone < m_pendingEntry->leadingHoles && !JudgeRoom()) return false;
        if (AllZero(data, length)) {
            m_pendingZeros += length;
            m_bytesDone += length;
            return Progress();
        }
        if (!BeginOutput()) return false;
    }
    return WriteChunk(data, length);
}

bool CRecoverer::TakeChunkThunk(const void* data, uint32_t length, void* context) {
    return static_cast<CRecoverer*>(context)->TakeChunk(data, length);
}

bool CRecoverer::Progress() {
    if (!m_progressCallback) return true;
    if (m_progressCallback(static_cast<uint32_t>(m_bytesDone), static_cast<uint32_t>(m_bytesDone >> 32), m_user))
        return true;
    m_chunkRefused = true;
    return false;
}

bool CRecoverer::DropOutput(const std::wstring& path) {
    CloseOutputFile();
    if (!m_opened) return false;
    m_opened = false;
    return platform::RemoveOutputFile(path);
}

bool CRecoverer::RefusedByDestination(const std::wstring& path, uint8_t stopBefore) {
    // The destination refused the bytes (a full disk): the file has failed,
    // not the recovery, so the readers' stop mark is taken back. No part of it
    // stays: a file cut short by the destination would pass for one
    // recovered. The room it told is asked again for the next.
    g_bStopRecovery = stopBefore;
    DropOutput(path);
    m_roomSeen = false;
    SetLastErrorCode(ENGINE_ERR_WRITE_FILE);
    if (m_fileDoneCallback) m_fileDoneCallback(m_user);
    return false;
}

bool CRecoverer::WriteOutput(const std::wstring& path, const OutputEntry& entry, const DataReader& read) {
    if (path.empty()) return CheckDestination(nullptr);
    if (m_fileCallback && !m_fileCallback(path.c_str(), entry.name.c_str(), static_cast<uint32_t>(entry.size),
                                          static_cast<uint32_t>(entry.size >> 32), m_user)) {
        m_userSkipped = true;
        return false;
    }
    // The user decides about a file already there before anything is read:
    // a replaced file's room is room for the new one.
    CloseOutputFile();
    m_givesBack = 0;
    if (FileExists(path.c_str())) {
        if (!AnswerReplace(path.c_str())) return false;
        m_givesBack = ReplacedRoom(path);
    }
    m_pendingPath = path;
    m_pendingEntry = &entry;
    m_pendingZeros = 0;
    m_opened = false;
    m_roomJudged = false;
    m_noRoom = false;
    m_createFailed = false;
    m_bytesDone = 0;
    m_writeFailed = false;
    m_chunkRefused = false;
    const uint8_t stopBefore = g_bStopRecovery;
    const bool readOk = entry.size == 0 || read(TakeChunkThunk, this);
    // Handed on in full and nothing of it but zeros (a file of zeros, or of
    // holes): begun now.
    const bool handedWhole = readOk && m_bytesDone == entry.size;
    if (handedWhole && !m_outputFile && !m_noRoom && !m_createFailed && !m_writeFailed) BeginOutput();
    if (m_createFailed) {
        g_bStopRecovery = stopBefore;
        return false;
    }
    if (m_noRoom || m_writeFailed) return RefusedByDestination(path, stopBefore);
    if (entry.size != 0) {
        const bool whole = readOk && m_bytesDone == entry.size;
        // A read that failed, or any read of the device that failed on the
        // way, may be the card going: a file cut by a change of card is no
        // file of the volume scanned, and must not stay looking recovered.
        const CVolumeDevice* device = Device();
        if (!m_chunkRefused && (!whole || (device && device->ReadFailed())) && !StillScannedVolume()) {
            DropOutput(path);
            if (m_fileDoneCallback) m_fileDoneCallback(m_user);
            return false;
        }
        // The reader handed on nothing of the file's own, only zeros for
        // what could not be read (ENGINE_ERR_DATA_LOST): no file of zeros
        // passes for it, and a copy already there stays as it was.
        if (!whole && !m_chunkRefused && GetLastErrorCode() == ENGINE_ERR_DATA_LOST) {
            DropOutput(path);
            if (m_fileDoneCallback) m_fileDoneCallback(m_user);
            return false;
        }
        if (!whole) {
            if (!m_chunkRefused) m_lastFileShort = true;
            // A volume gone or changed meanwhile says more than damage does; a
            // file that ended short of its size without a word of the reader's
            // is damaged data, never a silent failure.
            const int error = GetLastErrorCode();
            if ((entry.damaged && error != ENGINE_ERR_VOLUME_CHANGED) || (!m_chunkRefused && error == 0))
                SetLastErrorCode(ENGINE_ERR_DAMAGED_DATA);
            if (!m_outputFile && !m_chunkRefused) {
                // Nothing of it could be read: no file passes for it, and a
                // copy already there stays.
                if (m_bytesDone == 0) {
                    m_lastFileShort = false;
                    SetLastErrorCode(ENGINE_ERR_DATA_LOST);
                    return false;
                }
                // Zeros of its own (read, or holes) before the read ended:
                // they are what the volume gives of it.
                if (!BeginOutput()) {
                    if (!m_createFailed) return RefusedByDestination(path, stopBefore);
                    g_bStopRecovery = stopBefore;
                    return false;
                }
            }
            // A file the user stopped keeps what it got, without its times.
            if (m_outputFile && !m_chunkRefused) SetOutputFileTimes(entry.created, entry.accessed, entry.modified);
            CloseOutputFile();
            if (m_fileDoneCallback) m_fileDoneCallback(m_user);
            return false;
        }
    }
    // Damaged or not, a file written keeps its own times.
    SetOutputFileTimes(entry.created, entry.accessed, entry.modified);
    if (entry.damaged) SetLastErrorCode(ENGINE_ERR_DAMAGED_DATA);
    if (m_fileDoneCallback) m_fileDoneCallback(m_user);
    return !entry.damaged;
}

bool CRecoverer::RefuseFile(const std::wstring& path, const std::wstring& name, uint64_t size, int error) {
    if (m_fileCallback &&
        !m_fileCallback(path.c_str(), name.c_str(), static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32),
                        m_user)) {
        m_userSkipped = true;
        return false;
    }
    SetLastErrorCode(error);
    if (m_fileDoneCallback) m_fileDoneCallback(m_user);
    return false;
}

CVolumeDevice* CRecoverer::TakeCheckedDevice() {
    CVolumeDevice* device = m_checkedDevice;
    m_checkedDevice = nullptr;
    if (device) device->TrimCache(0);
    return device;
}

bool CRecoverer::StillScannedVolume() {
    CVolumeDevice* now = nullptr;
    if (IsScannedVolumeThere(m_drive, IsNtfs(), &now)) {
        // The same volume back in a new device: the dead one is gone.
        if (now) UseDevice(now);
        return true;
    }
    UseDevice(nullptr);
    SetLastErrorCode(ENGINE_ERR_VOLUME_CHANGED);
    g_bStopRecovery = 1;
    return false;
}

void CRecoverer::BeginChild() {
    m_userSkipped = false;
    m_lastFileShort = false;
    SetLastErrorCode(0);
}

void CRecoverer::EndChild(bool ok, int* verdict) {
    int error = GetLastErrorCode();
    // A file written short of its size without a word is damaged data.
    if (error == 0 && m_lastFileShort) error = ENGINE_ERR_DAMAGED_DATA;
    // A skip or a stop the user chose, or a child that failed without an
    // error number of its own (nothing to tell), leaves the verdict.
    if (ok && error != ENGINE_ERR_DAMAGED_DATA) error = 0;
    if (!ok && m_userSkipped && error == 0) return;
    if (Severity(error) > Severity(*verdict)) *verdict = error;
}

bool CRecoverer::FolderResult(bool created, int verdict) {
    if (!created) return false;
    if (verdict == 0) return true;
    SetLastErrorCode(verdict);
    return false;
}

uint32_t CRecoverer::CopyToBuffer(void** destination, const DataReader& read) {
    m_bytesDone = 0;
    m_destination = destination;
    if (!destination || !*destination || m_copyLimit == 0) return 0;
    const uint8_t stopBefore = g_bStopRecovery;
    const bool readOk = read(CopyChunkThunk, this);
    g_bStopRecovery = stopBefore;
    // Bytes cut off by a change of card are none of the volume scanned.
    const CVolumeDevice* device = Device();
    if ((!readOk || (device && device->ReadFailed())) && !StillScannedVolume()) {
        g_bStopRecovery = stopBefore;
        return 0;
    }
    // Nothing of the data could be read: none is handed back, damaged or not.
    if (!readOk && m_bytesDone == 0 && GetLastErrorCode() == ENGINE_ERR_DAMAGED_DATA)
        SetLastErrorCode(ENGINE_ERR_DATA_LOST);
    if (!readOk && GetLastErrorCode() == ENGINE_ERR_DATA_LOST) return 0;
    return static_cast<uint32_t>(m_bytesDone);
}

bool CRecoverer::EnterFolder(uint64_t id) {
    if (std::find(m_folderPath.begin(), m_folderPath.end(), id) != m_folderPath.end()) return false;
    m_folderPath.push_back(id);
    return true;
}

void CRecoverer::LeaveFolder() {
    if (!m_folderPath.empty()) m_folderPath.pop_back();
}

std::wstring CRecoverer::ChildPath(const wchar_t* folder, const std::wstring& name) {
    if (!folder || !*folder) return std::wstring();
    std::wstring path = folder;
    path += L'\\';
    path += name;
    return path;
}
