// The attributes of one FILE record in record order, with the lookups the
// engine needs, and the gathering of attributes kept in extension records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NodeList.h"

class CFileNameContent;
class CNtfsAttribute;
class CNtfsBootSector;
class CNtfsBuffer;
class CNtfsVolume;

class CAttributeCollection : public CNodeList {
public:
    CAttributeCollection() { m_ownsElements = true; }
    // A non-owning selection of the same attributes.
    CAttributeCollection(const CAttributeCollection& other) : CNodeList(other) {}
    CAttributeCollection& operator=(const CAttributeCollection&) = delete;
    ~CAttributeCollection() override { RemoveAll(); }
    void DeleteElement(void* element) override;

    // Parses attributes from the buffer's position up to the end marker. False
    // at a malformed attribute or when the bytes end without a marker; the
    // attributes before stay.
    bool ParseAll(CNtfsBuffer* recordBytes);
    CNtfsAttribute* Find(uint32_t type);
    CNtfsAttribute* FindById(uint32_t type, uint16_t id);
    CAttributeCollection SelectByType(uint32_t type);
    const CFileNameContent* LongestFileName();
    std::wstring LongestFileNameText();
    // Joins the pieces of split non-resident attributes (same type and name)
    // into one attribute per value, the one that holds the value's sizes (the
    // piece the attribute list names at VCN 0, else the one starting there).
    // A piece is sound when its header's starting VCN agrees with its list
    // entry and its runs fill its VCN range within the allocation; sound
    // pieces stand at their own VCNs, the first of two overlapping ones
    // keeping its clusters. A doubtful piece goes where the list puts it when
    // its runs fill the list's range for it, else where its header does, and
    // takes only clusters no other piece holds; its first VCN is noted in
    // firstDoubtVcn. Clusters no piece maps (holes between pieces, a lost
    // piece, up to the allocation after a last piece ending short or lost)
    // become sparse runs, noted in firstHoleVcn.
    bool MergeSplit(const CNtfsBootSector* geometry);
    // Reads the $ATTRIBUTE_LIST, adds the attributes it names from the
    // extension records of this collection's record, and merges the pieces.
    // False only when a list's value cannot be read; the pieces at hand are
    // merged then too, every value taken as split, so that what the list
    // named stands as holes up to each value's allocation.
    bool LoadAttributeList(CNtfsVolume* volume);
    // Whether a list could not be read, or its walk ended at a damaged entry:
    // pieces and names it held may be lost.
    bool ListDamaged() const { return m_listUnreadable; }
    // Whether an attribute list read by LoadAttributeList or LoadListedNames
    // named an attribute of this type.
    bool ListNames(uint32_t type) const;
    // Adds from the extension records only what names the file and sizes it:
    // every $FILE_NAME the attribute lists place there, and, when the record
    // holds no $DATA, the first $DATA piece that starts at VCN 0. Nothing is
    // merged and the lists stay. False only when a list's value cannot be read.
    // Both add the names of extension records behind the record's own, by the
    // number of the record they lie in and then in that record's order, so that
    // LongestFileName chooses among names of equal length as the deep scan does.
    bool LoadListedNames(CNtfsVolume* volume);
    static constexpr uint64_t kNoRecordNumber = ~uint64_t(0);
    // The record number of the record the attributes belong to; an extension
    // record is accepted only when its base reference names it. With
    // kNoRecordNumber no extension record is accepted.
    void SetRecordNumber(uint64_t number) { m_recordNumber = number; }

private:
    // A later piece of a value (starting VCN not 0) that an attribute list
    // names, found or not: the value is split, and clusters its lost pieces
    // held are zeros up to the allocation.
    struct ListedPiece {
        uint32_t type;
        std::wstring name;
        uint64_t vcn;
    };
    bool ListsLaterPieces(const CNtfsAttribute& a) const;
    // The starting VCNs the attribute list gives the pieces of a's value, in
    // order, those of lost pieces included.
    std::vector<uint64_t> ListedVcns(const CNtfsAttribute& a) const;
    // Lays the runs of the head (the piece at VCN 0, holding the sizes) and of
    // its later pieces out as one run list over the head's allocation.
    static void JoinPieces(CNtfsAttribute* head, const std::vector<CNtfsAttribute*>& later,
                           const std::vector<uint64_t>& listed, const CNtfsBootSector& g);

    // Adds the attribute each list entry names from an extension record of
    // this record when `wanted` accepts the entry; removes the lists when
    // `removeLists`. False when a list's value cannot be read.
    template <typename Wanted>
    bool AddListedAttributes(CNtfsVolume* volume, Wanted wanted, bool removeLists);

    uint64_t m_recordNumber = 0;
    std::vector<ListedPiece> m_listedPieces;
    // A list whose value could not be read, or whose walk ended at a damaged
    // entry: every value may have lost pieces.
    bool m_listUnreadable = false;
};
