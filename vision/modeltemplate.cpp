/*
 * Holds the template part shared by the NCC and shape models. The constructor copies the image and
 * its domain runs and derives the inclusive bounding box from the runs. The query methods hand out
 * the level-0 edge map and the box. The write and read pair stores the edge map and the runs, with
 * Fits checking each count against the bytes left. ReadEdgeMapAndDomain needs the box fields to
 * have been read before it is called.
 */
#include "modeltemplate.h"

#include <algorithm>

namespace lvx {

CModelTemplate::CModelTemplate(const CImg& image)
{
    RegionRun* runs = nullptr;
    int count = 0;
    image.GetDomain(&runs, &count);
    m_Domain.assign(runs, runs + count);
    // An empty domain leaves the box at its default 0, 0, 0, 0.
    if (count > 0) {
        m_RowMin = m_RowMax = runs[0].row;
        m_ColMin = runs[0].first;
        m_ColMax = runs[0].last;
        for (int i = 0; i < count; ++i) {
            m_RowMin = std::min<int>(m_RowMin, runs[i].row);
            m_RowMax = std::max<int>(m_RowMax, runs[i].row);
            m_ColMin = std::min<int>(m_ColMin, runs[i].first);
            m_ColMax = std::max<int>(m_ColMax, runs[i].last);
        }
    }
    m_Template.CopyFrom(image);
}

std::vector<RegionRun> CModelTemplate::DomainAtLevel(int l) const
{
    // Level 2 maps the run at row 9, columns 5..14, to row 2, columns 1..3. Several rows fold into
    // one, so the result can hold repeated or overlapping runs.
    const int f = 1 << l;
    std::vector<RegionRun> runs(m_Domain);
    for (RegionRun& r : runs) {
        r.row = static_cast<int16_t>(r.row / f);
        r.first = static_cast<int16_t>(r.first / f);
        r.last = static_cast<int16_t>(r.last / f);
    }
    return runs;
}

int CModelTemplate::TemplateOf(unsigned char*** rows, int* height, int* width, int* col0, int* row0)
{
    if (!rows || !height || !width || !col0 || !row0)
        return 0;
    *rows = m_EdgeMap.Rows();
    *height = m_RowMax - m_RowMin;
    *width = m_ColMax - m_ColMin;
    *col0 = m_ColMin;
    *row0 = m_RowMin;
    return 1;
}

int CModelTemplate::RoiOrigin(int* col0, int* row0) const
{
    if (!col0 || !row0)
        return 0;
    *col0 = m_ColMin;
    *row0 = m_RowMin;
    return 1;
}

int CModelTemplate::RoiSize(int* width, int* height) const
{
    if (!width || !height)
        return 0;
    *width = m_ColMax - m_ColMin;
    *height = m_RowMax - m_RowMin;
    return 1;
}

void CModelTemplate::WriteEdgeMapAndDomain(CLeWriter& w) const
{
    const int R = TemplateRows();
    const int C = TemplateCols();
    // Covers the whole box and writes 0 past the map, so the file always holds rows times columns
    // bytes, as the reader expects.
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            w.WriteU8(r < m_EdgeMap.RowCount() && c < m_EdgeMap.ColCount() ? m_EdgeMap[r][c] : 0);
    w.WriteI32(static_cast<int32_t>(m_Domain.size()));
    for (const RegionRun& run : m_Domain) {
        w.WriteI16(run.row);
        w.WriteI16(run.first);
        w.WriteI16(run.last);
    }
}

bool CModelTemplate::ReadEdgeMapAndDomain(CLeReader& r)
{
    // The range check comes before any size is computed, so R * C, at most about 2^42, fits int64.
    // Fits then bounds it by the bytes left, which keeps the int casts below in range.
    for (int32_t v : {m_ColMin, m_RowMin, m_ColMax, m_RowMax})
        if (!InModelRange(v))
            return false;
    if (m_ColMax < m_ColMin || m_RowMax < m_RowMin)
        return false;
    const int64_t R = static_cast<int64_t>(m_RowMax) - m_RowMin + 1;
    const int64_t C = static_cast<int64_t>(m_ColMax) - m_ColMin + 1;
    if (!Fits(r, R, 1) || !Fits(r, R * C, 1))
        return false;
    m_EdgeMap.Resize(static_cast<int>(R), static_cast<int>(C));
    r.ReadBytes(m_EdgeMap.Data().data(), m_EdgeMap.Data().size());
    const int32_t runCount = r.ReadI32();
    // A negative run count fails Fits. Each run takes 6 bytes.
    if (r.Failed() || !Fits(r, runCount, 6))
        return false;
    m_Domain.resize(runCount);
    for (RegionRun& run : m_Domain) {
        run.row = r.ReadI16();
        run.first = r.ReadI16();
        run.last = r.ReadI16();
    }
    return true;
}

bool Fits(const CLeReader& r, int64_t count, int64_t size)
{
    // Divides rather than multiplies, so a huge count cannot overflow. A count of 0 always fits.
    // Example: 100 bytes left holds at most 16 runs of 6 bytes.
    return count >= 0 && (count == 0 || static_cast<uint64_t>(count) <= r.Left() / static_cast<uint64_t>(size));
}

}  // namespace lvx
