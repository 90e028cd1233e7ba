// Run-length regions: the record Hrlregion with its runs, the region CExtRegion that owns one record, and the
// array CExtRegionArray that owns a list of regions.
//
// A bin array is a byte grid with an origin: (col0, row0) is the column and row of its first byte, then width x
// height bytes row after row. A byte equal to 1 marks a region pixel; any other value marks a pixel outside.
#pragma once

#include "geometry.h"
#include "lvxdefs.h"

// The fixed 288-byte region record, laid out as in the region buffer; its runs live in a separate array.
struct Hrlregion {
    uint8_t flag;               // 0 when made by this library
    uint8_t reserved0[3];
    int32_t run_count;          // number of runs
    int32_t capacity;           // 65535 from the run generator and rectangle constructors; see the producers
    uint8_t reserved1[4];
    int32_t flags;              // kBoxValid set: row1 .. col2 hold the bounding box
    uint8_t reserved2[168];
    int16_t row1;               // smallest row
    int16_t col1;               // smallest first column
    int16_t row2;               // largest row
    int16_t col2;               // largest last column
    uint8_t reserved3[84];
    RegionRun* runs;            // the run array (bytes 280..287; stored as zeros in a region buffer)
#if UINTPTR_MAX == 0xFFFFFFFFu
    uint8_t reserved4[4];
#endif

    static constexpr int32_t kBoxValid = 0x00010000;
    static constexpr int32_t kGeneratorCapacity = 65535;
};
static_assert(sizeof(Hrlregion) == 288, "Hrlregion is a 288-byte record");

struct CExtRegionAccess;

// A region: the pixels of its runs. A region without a record (or whose record holds no run) is empty.
// Regions made from bin arrays (the "run generator") hold runs ordered by row and first column, without overlaps,
// with no negative row or column, capacity 65535 and the bounding box set.
class LVX_API CExtRegion {
public:
    CExtRegion();
    // Copies the record and its run_count runs.
    explicit CExtRegion(Hrlregion& record);
    // The pixels of a bin array.
    CExtRegion(const int& col0, const int& row0, const unsigned char* data, const int& width, const int& height);
    CExtRegion(const CExtRegion& other);
    // One run per row from topLeft.y to bottomRight.y; empty when bottomRight.y < topLeft.y.
    explicit CExtRegion(const CRectangle1& r);
    // One run per row of the rotated rectangle (rows and columns may be negative).
    explicit CExtRegion(const CRectangle2& r);
    // The pixels of the ellipse at non-negative coordinates.
    explicit CExtRegion(const CEllipse& e);
    virtual ~CExtRegion();
    CExtRegion& operator=(const CExtRegion& other);

    void AddRgn(const CExtRegion& b);                        // this = this united with b
    void AddRgn(const CExtRegion& a, const CExtRegion& b);   // this = a united with b
    void OmitRgn(const CExtRegion& b);                       // this = this without b's pixels
    void OmitRgn(const CExtRegion& a, const CExtRegion& b);  // this = a without b's pixels
    void IntersectionRgn(const CExtRegion& b);               // this = pixels of this also in b
    // this = the run-wise intersection of a and b: for every run of a (in order) and every run of b (in order) on
    // the same row, their overlap. Capacity 0, no bounding box.
    void and(const CExtRegion& a, const CExtRegion& b);
    // this = the runs of this merged with b's by row (overlaps kept); capacity = the sum of both run counts.
    void add(const CExtRegion& b);

    // Union with a bin array; returns 1.
    virtual int addBinArray(const int& col0, const int& row0, const unsigned char* data, const int& width,
                            const int& height);
    // Removes the bin array's pixels; returns 0 and changes nothing when this region is empty.
    virtual int delBinArray(const int& col0, const int& row0, const unsigned char* data, const int& width,
                            const int& height);
    // Keeps only pixels also set in the bin array; returns 0 and changes nothing when this region is empty.
    virtual int IntersectionBinArray(const int& col0, const int& row0, const unsigned char* data, const int& width,
                                     const int& height);
    // Writes the record (288 bytes, pointer bytes zero) and the runs (6 bytes each, little-endian) into a new
    // array (delete[] it). Returns its size; 0 with buffer = null for a region without a record.
    virtual int saveToBuff(unsigned char*& buffer);
    // Replaces the region by the one in a buffer written by saveToBuff. Returns 0 and keeps the region when the
    // buffer is null or its size is not 288 + 6 x run_count.
    virtual int LoadFromBuff(unsigned char* buffer, int size);

    // The bin array over the bounding box of all runs (a new array, delete[] it). Returns 0 and leaves the
    // outputs unchanged for an empty region.
    int gen_binArray(int& col0, int& row0, unsigned char*& data, int& width, int& height) const;
    // The inner contour (region pixels with a 4-neighbour outside the region or the box) as a bin array over the
    // same box. An empty region gives width = height = 0 and data = null. Returns 1.
    int gen_contourArray(int& col0, int& row0, unsigned char*& data, int& width, int& height) const;
    Hrlregion* GetRL() const;  // null for the region without a record

private:
    friend struct CExtRegionAccess;

    // Cross erosion of a grid (kind 1) into a zero-filled target; other kinds return 0 and write nothing.
    int erosion(const unsigned char* source, unsigned char* target, int width, int height, unsigned char kind) const;
    // The run generator: makes the record from a bin array. The region must hold no record.
    void generate_RLE_by_binArray(const int& col0, const int& row0, const unsigned char* data, const int& width,
                                  const int& height);
    void clearResource();

    Hrlregion* m_pRecord;
};

// An owning list of regions (the components of connection()).
class LVX_API CExtRegionArray {
public:
    CExtRegionArray();
    CExtRegionArray(const CExtRegionArray& other);             // copies every region
    CExtRegionArray& operator=(const CExtRegionArray& other);  // copies every region
    virtual ~CExtRegionArray();

    // Appends region; the array takes ownership. The table grows by 20 entries when full.
    void AddItem(CExtRegion* region);
    // The region at index, or null outside 0 .. count - 1. The array keeps ownership.
    CExtRegion* GetRegion(int index) const;
    int GetRegionNum() const;
    // Deletes every region held; the table size is kept.
    void ClearAll();

private:
    int m_nCount;
    int m_nCapacity;
    CExtRegion** m_ppItems;
};
