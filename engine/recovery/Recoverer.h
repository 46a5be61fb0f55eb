// The recovery writer's common part: the callbacks of one recovery, the output
// files and folders it creates, the existing-name question, chunked writing with
// every write checked, the output file's times, and the copy into a caller's
// memory. CFat32Recoverer and CNtfsRecoverer say where an entry's name, times
// and data come from.
//
// For one file the caller sees, in this order: the file callback, the exists
// callback (only when the path exists), one progress callback per chunk
// read (zeros held off count as done), and the file-done callback (not after
// a skip, a refused file callback or a failed creation). Nothing is created
// or truncated at the destination, nor its room judged, before the reader has
// handed on a byte of the file's own: a file nothing of which can be read
// (ENGINE_ERR_DATA_LOST) leaves the destination as it was, a copy already
// there included. A file the destination has no room for, or whose write
// fails, leaves nothing of itself (ENGINE_ERR_WRITE_FILE). A file whose entry changed
// since the scan is announced by the file callback under its listed name and
// size, then refused (ENGINE_ERR_ENTRY_CHANGED) with only the file-done
// callback after it: the caller can name it, and nothing of it is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine.h"
#include "platform/Platform.h"
#include "DataChunk.h"

class CVolumeDevice;

// True when something exists at the path.
bool FileExists(const wchar_t* path);

class CRecoverer {
public:
    CRecoverer() = default;
    CRecoverer(const CRecoverer&) = delete;
    CRecoverer& operator=(const CRecoverer&) = delete;
    // Closes the last output file.
    virtual ~CRecoverer();

    // Recovers the catalogue entry with that record position into the folder.
    // False at once when the exists callback is null or the volume cannot be opened.
    virtual bool Recover(char drive, uint32_t recordLow, uint32_t recordHigh, const wchar_t* destination,
                         RecoverFileCallback file, RecoverProgressCallback progress, NotifyCallback fileDone,
                         FileExistsCallback exists, void* user) = 0;
    // Copies the entry's data to the memory *destination points at; the number of
    // bytes copied, never more than the copy limit.
    virtual uint32_t ReadToBuffer(char drive, uint32_t recordLow, uint32_t recordHigh, void** destination) = 0;

    // The size of the caller's memory for ReadToBuffer; bytes beyond it are refused.
    void SetCopyLimit(uint64_t limit) { m_copyLimit = limit; }
    // The device the entry point's volume check found the scanned volume on,
    // just now: Recover takes it (its cache emptied) instead of asking the
    // registry, which would read its boot sector back once more.
    void SetCheckedDevice(CVolumeDevice* device) { m_checkedDevice = device; }

    // Creates (or, after the exists question, replaces) the output file; the
    // previous one is closed. Only the read-only, hidden, system and archive
    // bits of the attributes reach the system.
    bool CreateOutputFile(const wchar_t* path, uint32_t attributes);
    void CloseOutputFile();
    bool SetOutputFileTimes(uint64_t created, uint64_t accessed, uint64_t modified);
    // Creates the folder, or reuses an existing one unless the exists question
    // answers 1. A file in the folder's place, or an empty path, fails with
    // ENGINE_ERR_CREATE_FOLDER.
    bool CreateOutputFolder(const wchar_t* path);

    // Writes a chunk at the end of the output file. False when the system took
    // less than the whole chunk (the file has failed) or the progress callback
    // answered false.
    bool WriteChunk(const void* data, uint32_t length);
    // Copies a chunk after the bytes copied so far; false once the copy limit is reached.
    bool CopyChunk(const void* data, uint32_t length);
    static bool WriteChunkThunk(const void* data, uint32_t length, void* context);
    static bool CopyChunkThunk(const void* data, uint32_t length, void* context);

    uint64_t BytesDone() const { return m_bytesDone; }

protected:
    // Hands an entry's data to the chunk callback; false when the read failed or
    // a chunk was refused.
    using DataReader = std::function<bool(DataChunkCallback, void*)>;

    // One output file: the name it is announced under, its size, attribute bits
    // and times.
    struct OutputEntry {
        std::wstring name;
        uint64_t size = 0;
        uint32_t attributes = 0;
        uint64_t created = 0;
        uint64_t accessed = 0;
        uint64_t modified = 0;
        // The data handed on are known to be damaged, whatever the reader
        // says: the file ends as a damaged one (ENGINE_ERR_DAMAGED_DATA).
        bool damaged = false;
        // The bytes at the start that the file's map gives as holes: zeros of
        // its own, read from nowhere. Its room is judged as they come.
        uint64_t leadingHoles = 0;
    };

    // False, with ENGINE_ERR_CREATE_FOLDER, when the destination folder is null
    // or empty: a recovery writes only into a folder it is given.
    static bool CheckDestination(const wchar_t* destination);
    // False when the exists callback is null; otherwise keeps the callbacks.
    bool KeepCallbacks(char drive, RecoverFileCallback file, RecoverProgressCallback progress,
                       NotifyCallback fileDone, FileExistsCallback exists, void* user);
    // The whole road of one file: file callback, the exists question, the
    // data chunk after chunk (the output created at the first byte of the
    // file's own), the check that every byte of the size was written, times,
    // file-done.
    bool WriteOutput(const std::wstring& path, const OutputEntry& entry, const DataReader& read);
    // ReadToBuffer's common part: the copy of the data to *destination, at most
    // the copy limit; g_bStopRecovery keeps the value it had.
    uint32_t CopyToBuffer(void** destination, const DataReader& read);

    // The device the recoverer reads (null before Recover or ReadToBuffer took
    // one), the kind it reads it as, and the device that takes its place when
    // a check found the kept one dead and the same volume back (see
    // StillScannedVolume).
    virtual CVolumeDevice* Device() const = 0;
    virtual void UseDevice(CVolumeDevice* device) = 0;
    virtual bool IsNtfs() const = 0;
    // The device SetCheckedDevice gave, with its cache emptied, once; else null.
    CVolumeDevice* TakeCheckedDevice();

    // Made before each file and folder of a folder, as the entry points make
    // it before each entry: whether the letter still holds the volume the
    // catalogue was read from. False refuses: ENGINE_ERR_VOLUME_CHANGED,
    // g_bStopRecovery set, and the recoverer holds no device any more, so
    // nothing more is read.
    bool StillScannedVolume();

    // A file not to be written: announced (path, listed name and size) and
    // refused with the error (ENGINE_ERR_ENTRY_CHANGED: its own entry no
    // longer says what the scan listed; ENGINE_ERR_DATA_LOST: nothing of its
    // data could be read), nothing created; false always. The recovery goes
    // on with the next file.
    bool RefuseFile(const std::wstring& path, const std::wstring& name, uint64_t size, int error);

    // A folder's result carries the worst verdict of what it holds: the card
    // changed (ENGINE_ERR_VOLUME_CHANGED) before a damaged or short file
    // (ENGINE_ERR_DAMAGED_DATA) before an entry changed since the scan
    // (ENGINE_ERR_ENTRY_CHANGED) before any other failure with its error
    // number (ENGINE_ERR_WRITE_FILE for a file the destination did not take
    // whole). Skips the user chose and a stop the user asked for are no
    // failure. Each child goes between BeginChild and EndChild, which folds its
    // result into *verdict (0 while everything is sound).
    void BeginChild();
    void EndChild(bool ok, int* verdict);
    // The folder's own result: false when it was not created; false, with its
    // verdict as the last error, when something under it failed; else true.
    static bool FolderResult(bool created, int verdict);

    // The folders being recovered, from the top one down: a folder that is
    // already on the path is refused, so links that lead back up end.
    bool EnterFolder(uint64_t id);
    void LeaveFolder();

    // "folder\name"; empty without a folder, which WriteOutput and
    // CreateOutputFolder refuse as CheckDestination does.
    static std::wstring ChildPath(const wchar_t* folder, const std::wstring& name);

    char m_drive = 0;

private:
    bool AnswerReplace(const wchar_t* path);
    // Creates or truncates the output file without asking.
    bool OpenOutputFile(const wchar_t* path, uint32_t attributes);
    // Whether the destination folder of the path has room for a file of
    // `size` bytes, counted in the destination's own allocation unit, once
    // the file there now gives back `givesBack` bytes of room (true when the
    // system cannot tell). The system is asked again only when the files
    // written since it last answered for that folder could have used up the
    // room it told.
    bool RoomFor(const std::wstring& path, uint64_t size, uint64_t givesBack);
    // The room the file at the path takes (0 for none, a folder, or a system
    // that cannot tell).
    static uint64_t ReplacedRoom(const std::wstring& path);
    // WriteOutput's chunk callback: holds off the output file until the first
    // byte of the file's own (see TakeChunk in the source).
    bool TakeChunk(const void* data, uint32_t length);
    static bool TakeChunkThunk(const void* data, uint32_t length, void* context);
    // Judges the room and creates (or truncates) the pending output file, then
    // writes the zeros held off so far. False with m_noRoom, m_createFailed or
    // m_writeFailed set.
    bool BeginOutput();
    // The room for the pending file, judged once (RoomFor); false with m_noRoom set.
    bool JudgeRoom();
    // The progress callback for the bytes done; false (m_chunkRefused) when it stops the file.
    bool Progress();
    // Closes the output file and removes it when this file's road created
    // it; true when it was removed.
    bool DropOutput(const std::wstring& path);
    // Ends the file the destination had no room for or whose write failed:
    // nothing of it stays, ENGINE_ERR_WRITE_FILE, file-done; always false.
    bool RefusedByDestination(const std::wstring& path, uint8_t stopBefore);

    void** m_destination = nullptr;
    CVolumeDevice* m_checkedDevice = nullptr;
    platform::Handle m_outputFile = nullptr;
    RecoverFileCallback m_fileCallback = nullptr;
    RecoverProgressCallback m_progressCallback = nullptr;
    NotifyCallback m_fileDoneCallback = nullptr;
    FileExistsCallback m_existsCallback = nullptr;
    void* m_user = nullptr;
    uint64_t m_bytesDone = 0;
    uint64_t m_copyLimit = 0;
    bool m_writeFailed = false;
    bool m_chunkRefused = false;  // the progress callback stopped the file
    bool m_userSkipped = false;   // since BeginChild: a file or folder the user declined
    bool m_lastFileShort = false; // since BeginChild: a file that ended short of its size
    std::vector<uint64_t> m_folderPath;
    // The file WriteOutput is on: its path and entry, the room the copy it
    // replaces gives back, the zeros handed on and not yet written, whether
    // its output file was created, and why it failed.
    std::wstring m_pendingPath;
    const OutputEntry* m_pendingEntry = nullptr;
    uint64_t m_givesBack = 0;
    uint64_t m_pendingZeros = 0;
    bool m_opened = false;
    bool m_roomJudged = false;
    bool m_noRoom = false;
    bool m_createFailed = false;
    // The free space the system last told for m_roomFolder, and what the
    // files written there since may have taken of it (see RoomFor).
    bool m_roomSeen = false;
    std::wstring m_roomFolder;
    uint64_t m_roomLeft = 0;
    uint64_t m_roomUsed = 0;
    uint64_t m_roomUnit = 1;
};
