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
    if (!m_progressCallback) return true;
    if (m_progressCallback(static_cast<uint32_t>(m_bytesDone), static_cast<uint32_t>(m_bytesDone >> 32), m_user))
        return true;
    m_chunkRefused = true;
    return false;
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

// What a file of `size` bytes may take from its destination, counted high: its
// last cluster whole and its entry in the folder, on any cluster size up to
// 64 KiB.
uint64_t Footprint(uint64_t size) {
    constexpr uint64_t kUnit = 64 << 10;
    const uint64_t units = size / kUnit + 1;
    return units > ~uint64_t(0) / kUnit ? ~uint64_t(0) : units * kUnit;
}

}  // namespace

bool CRecoverer::RoomFor(const std::wstring& path, uint64_t size, uint64_t givesBack) {
    size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) slash = path.size();
    const uint64_t footprint = Footprint(size);
    // The room last seen in this folder, less what every file written since
    // may have taken, still holds this one: the system is not asked again.
    // Many small files cost one question, not one each.
    if (m_roomSeen && m_roomFolder.size() == slash && path.compare(0, slash, m_roomFolder) == 0 &&
        m_roomUsed <= m_roomLeft && footprint <= m_roomLeft - m_roomUsed) {
        m_roomUsed += footprint;
        return true;
    }
    uint64_t room = 0;
    // A system that cannot tell its free space is tried as before: the
    // writes themselves say when it is full.
    m_roomSeen = platform::FreeSpace(path.substr(0, slash), &room);
    if (!m_roomSeen) return true;
    m_roomFolder.assign(path, 0, slash);
    m_roomLeft = room;
    m_roomUsed = footprint;
    // The file it replaces gives its room back as it is truncated.
    return size <= room || size - room <= givesBack;
}

uint64_t CRecoverer::ReplacedSize(const std::wstring& path) {
    bool isFolder = false;
    uint64_t size = 0;
    if (!platform::PathExists(path, &isFolder) || isFolder || !platform::FileSize(path, &size)) return 0;
    return size;
}

bool CRecoverer::WriteOutput(const std::wstring& path, const OutputEntry& entry, const DataReader& read) {
    if (path.empty()) return CheckDestination(nullptr);
    if (m_fileCallback && !m_fileCallback(path.c_str(), entry.name.c_str(), static_cast<uint32_t>(entry.size),
                                          static_cast<uint32_t>(entry.size >> 32), m_user)) {
        m_userSkipped = true;
        return false;
    }
    // The user decides about a file already there before its room is
    // judged: a replaced file's bytes are room for the new one.
    CloseOutputFile();
    uint64_t givesBack = 0;
    if (FileExists(path.c_str())) {
        if (!AnswerReplace(path.c_str())) return false;
        givesBack = ReplacedSize(path);
    }
    // A file the destination has no room for is not begun: its bytes would
    // fill the user's disk and still not make the file.
    if (!RoomFor(path, entry.size, givesBack)) {
        SetLastErrorCode(ENGINE_ERR_WRITE_FILE);
        return false;
    }
    if (!OpenOutputFile(path.c_str(), entry.attributes)) return false;

    m_bytesDone = 0;
    m_writeFailed = false;
    m_chunkRefused = false;
    if (entry.size != 0) {
        const uint8_t stopBefore = g_bStopRecovery;
        const bool readOk = read(WriteChunkThunk, this);
        if (m_writeFailed) {
            // The system refused the bytes (a full disk): the file has failed, not
            // the recovery, so the readers' stop mark is taken back.
            g_bStopRecovery = stopBefore;
            SetLastErrorCode(ENGINE_ERR_WRITE_FILE);
            RemoveIfEmpty(path);
            return false;
        }
        const bool whole = readOk && m_bytesDone == entry.size;
        // A read that failed, or any read of the device that failed on the
        // way, may be the card going: a file cut by a change of card is no
        // file of the volume scanned, and must not stay looking recovered.
        const CVolumeDevice* device = Device();
        if (!m_chunkRefused && (!whole || (device && device->ReadFailed())) && !StillScannedVolume()) {
            CloseOutputFile();
            platform::RemoveOutputFile(path);
            if (m_fileDoneCallback) m_fileDoneCallback(m_user);
            return false;
        }
        // The reader handed on nothing of the file's own, only zeros for
        // what could not be read (ENGINE_ERR_DATA_LOST): no file of zeros
        // passes for it.
        if (!whole && !m_chunkRefused && GetLastErrorCode() == ENGINE_ERR_DATA_LOST) {
            CloseOutputFile();
            platform::RemoveOutputFile(path);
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
            // Nothing of it could be read: no empty file passes for it.
            if (!m_chunkRefused && m_bytesDone == 0 && RemoveIfEmpty(path)) {
                m_lastFileShort = false;
                SetLastErrorCode(ENGINE_ERR_DATA_LOST);
                return false;
            }
            // A file the user stopped keeps what it got, without its times.
            if (!m_chunkRefused) SetOutputFileTimes(entry.created, entry.accessed, entry.modified);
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

bool CRecoverer::RemoveIfEmpty(const std::wstring& path) {
    if (m_bytesDone != 0) return false;
    CloseOutputFile();
    return platform::RemoveOutputFile(path);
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
