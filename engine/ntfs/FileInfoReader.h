// What a scan stores of one FILE record (its NtfsFileInfo and header flags),
// read straight from the record's bytes: no attribute objects, no run lists,
// no copies. It gives exactly what CMftRecord::Parse and GetFileInfo give for
// the records of a sound volume, and answers kUnsure for whatever it does not
// read the same way (torn strides, attribute headers or $FILE_NAME values cut
// short, names holding surrogates): the caller then reads the record through
// CNtfsVolume::ReadRecord and CMftRecord as before.
#pragma once

#include <cstdint>

#include "MftRecord.h"

class CNtfsBootSector;


class CFileInfoReader {
public:
    enum Result {
        kRow,     // *row holds the record's row
        kNoRow,   // CMftRecord gives no file information for these bytes
        kUnsure,  // read the record through CMftRecord instead
        // A base record with an $ATTRIBUTE_LIST: its names and its $DATA may
        // lie in extension records. *row holds what the record itself says
        // (hasName, hasData); its $STANDARD_INFORMATION is there.
        kListed,
        // An extension record (base reference not 0): never a row of its own.
        // *row holds its longest name and its first $DATA piece, if any.
        kExtension,
    };

    // `bytes`: the record's `size` bytes (the record size) as the volume holds
    // them at record position `position` (see RecordPositionOfOffset); the update-sequence fix-up is applied
    // to them in place.
    static Result Read(uint8_t* bytes, uint32_t size, uint64_t position, const CNtfsBootSector& geometry,
                       NtfsScanRow* row);
};
