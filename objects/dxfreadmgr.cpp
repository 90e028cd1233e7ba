#include "objects/dxfreadmgr.h"

#include "core/filemgr.h"
#include "core/logmgr.h"
#include "platform/system/uiservices.h"
#include "objects/commandstack.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/objcircle.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/taggedfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

CDxfReadMgr* g_pDxfReadMgr = new CDxfReadMgr;

namespace {

constexpr int kMaxPlineVertexCnt = 500;
constexpr int kMaxBulgeAttempts = 10;
constexpr double kBulgeNudge = 0.000001;  // mm

std::string Fmt(const char* format, double a, double b = 0.0)
{
    char buf[128];
    std::snprintf(buf, sizeof(buf), format, a, b);
    return buf;
}

double NormaliseDeg(double deg) { return deg < 0.0 ? deg + 360.0 : deg; }

// An arc angle of the file brought into 0..360 degrees (360 itself stays, so that 0 to 360 is a whole turn):
// 1e9 degrees is 280.
double ArcDeg(double deg)
{
    if (deg >= 0.0 && deg <= 360.0)
        return deg;
    const double r = std::fmod(deg, 360.0);
    return r < 0.0 ? r + 360.0 : r;
}

// Centre, radius and angles (degrees) of the arc of a DXF bulge b from p to q (counter-clockwise for b > 0).
struct CBulgeArc {
    Dbxy m_Center;
    double m_Radius = 0.0;
    double m_StartDeg = 0.0;
    double m_EndDeg = 0.0;
};

CBulgeArc BulgeArcOf(const Dbxy& p, const Dbxy& q, double b)
{
    CBulgeArc arc;
    double chord = CalDistance(p, q);
    arc.m_Radius = std::fabs((chord / 2.0) / std::sin(2.0 * std::atan(std::fabs(b))));
    double offset = std::sqrt(std::max(0.0, arc.m_Radius * arc.m_Radius - chord * chord / 4.0));
    bool bLeft = (b > 0.0) == (std::fabs(b) <= 1.0);
    Dbxy mid = GetMidPt(p.x, p.y, q.x, q.y);
    Dbxy normal = chord > 0.0 ? Dbxy(-(q.y - p.y) / chord, (q.x - p.x) / chord) : Dbxy();
    arc.m_Center = mid + normal * (bLeft ? offset : -offset);
    double a = NormaliseDeg(std::atan2(p.y - arc.m_Center.y, p.x - arc.m_Center.x) * 180.0 / M_PI);
    double e = NormaliseDeg(std::atan2(q.y - arc.m_Center.y, q.x - arc.m_Center.x) * 180.0 / M_PI);
    if (b < 0.0)
        std::swap(a, e);
    if (e < a)
        e += 360.0;
    arc.m_StartDeg = a;
    arc.m_EndDeg = e;
    return arc;
}

// The shift (mm, in x and in y) of both ends at which a bulge arc first has points: 0 unless the arc from the
// ends themselves has none; -1 when no shift of the attempts gives any.
double BulgeShift(const Dbxy& p, const Dbxy& q, double b)
{
    for (int attempt = 0; attempt < kMaxBulgeAttempts; ++attempt) {
        const double shift = attempt * kBulgeNudge;
        const CBulgeArc arc = BulgeArcOf(p + Dbxy(shift, shift), q + Dbxy(shift, shift), b);
        if (ArcPtCnt(arc.m_Radius, 0, false, arc.m_StartDeg, arc.m_EndDeg) > 0)
            return shift;
    }
    return -1.0;
}

// Points of the bulge arc from p to q, counted without making them.
size_t BulgeArcPtCnt(const Dbxy& p, const Dbxy& q, double b)
{
    const double shift = BulgeShift(p, q, b);
    if (shift < 0.0)
        return 0;
    const CBulgeArc arc = BulgeArcOf(p + Dbxy(shift, shift), q + Dbxy(shift, shift), b);
    return ArcPtCnt(arc.m_Radius, 0, false, arc.m_StartDeg, arc.m_EndDeg);
}

bool HasBulge(double b) { return std::fabs(b) > 0.00001; }

// Nodes of a lightweight polyline: vertex 0 twice, the other vertices, each bulge arc, vertex 0 again when closed.
size_t PolylinePtCnt(const std::vector<Dbxy>& vertices, const std::vector<double>& bulges, bool bClosed)
{
    const size_t n = vertices.size();
    size_t cnt = n + 1 + (bClosed ? 1 : 0);
    for (size_t i = 0; i < n; ++i)
        if (HasBulge(bulges[i]))
            cnt += BulgeArcPtCnt(vertices[i], vertices[(i + 1) % n], bulges[i]);
    return cnt;
}

// The lines of a DXF text, one token a line (a group code, or the whole value after it, blanks around it
// dropped), with the reading rules of the importer: numbers are single precision, every read stops at the end
// of the text, and inside an entity a skip that meets the section's end ends the entity so that its further
// values are not read. A name stands for an entity or a section's end only as the value of group code 0, and a
// section's name only as the value of group code 2: the same word in a text, a layer name or any other value
// is that value and nothing more.
class CDxfScanner {
public:
    explicit CDxfScanner(std::string_view text) : m_Text(text) {}

    bool IsEof() const { return m_bEof; }
    bool IsToken(std::string_view s) const { return m_Token == s; }
    std::string_view Token() const { return m_Token; }
    // True when the current token is the value of group code `code` (the line before it holds the code).
    bool IsValueOf(std::string_view code) const { return m_PrevToken == code; }
    // True when the current token is the section's end: ENDSEC as the value of group code 0.
    bool IsSectionEnd() const { return m_Token == "ENDSEC" && IsValueOf("0"); }
    // The line (from 1) the current token stands on.
    int TokenLine() const { return m_TokenLine; }
    float Number() const { return m_Number; }
    bool IsEnded() const { return m_bEnded; }
    // True when a value of the current entity was no number, or none of single precision.
    bool HasBadNumber() const { return !m_BadNumber.empty(); }
    // Which value of the current entity was bad and why ("第 31 行的值 "abc" 不是数字").
    const std::string& GetBadNumber() const { return m_BadNumber; }
    void BeginEntity()
    {
        m_bEnded = false;
        m_BadNumber.clear();
    }

    // The next line, without the blanks around it; empty (and the end flag set) at the end of the text.
    std::string_view NextToken()
    {
        m_PrevToken = m_Token;
        const size_t n = m_Text.size();
        if (m_Pos >= n) {
            m_Token = std::string_view();
            m_bEof = m_bEnded = true;
            return m_Token;
        }
        m_TokenLine = m_Line++;
        size_t end = m_Pos;
        while (end < n && m_Text[end] != '\n' && m_Text[end] != '\r')
            ++end;
        size_t first = m_Pos;
        while (first < end && IsBlank(m_Text[first]))
            ++first;
        size_t last = end;
        while (last > first && IsBlank(m_Text[last - 1]))
            --last;
        m_Token = m_Text.substr(first, last - first);
        m_Pos = SkipLineEnd(end);
        return m_Token;
    }

    // Reads tokens until one equals s as the value of group code `code`; false at the end of the text.
    bool SkipToValueOf(std::string_view code, std::string_view s)
    {
        while (!m_bEof && !(NextToken() == s && IsValueOf(code))) {
        }
        return !m_bEof;
    }

    // Reads tokens until one equals s; false at the end of the text.
    bool SkipTo(std::string_view s)
    {
        while (!m_bEof && NextToken() != s) {
        }
        return !m_bEof;
    }

    // As SkipTo, but also stops at ENDSEC, which ends the entity. True when s was found.
    bool SkipToOrEndSec(std::string_view s)
    {
        if (m_bEnded)
            return false;
        while (!m_bEof) {
            NextToken();
            if (m_Token == s)
                return true;
            if (IsSectionEnd())
                m_bEnded = true;
            if (m_bEnded)
                return false;
        }
        return false;
    }

    // The next token as a number. A token that is no number (in whole), a number beyond single precision, an
    // infinity or a NaN leaves the last number and marks the entity bad; one too small for it reads as 0.
    float ReadNumber()
    {
        if (m_bEnded)
            return m_Number;
        std::string_view t = NextToken();
        if (m_bEof)
            return m_Number;
        std::string_view digits = !t.empty() && t.front() == '+' ? t.substr(1) : t;
        float v = 0.0f;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (digits.empty() || ptr != digits.data() + digits.size())
            MarkBadNumber("不是数字");
        else if (ec == std::errc::result_out_of_range && IsUnderflow(digits))
            m_Number = 0.0f;
        else if (ec != std::errc() || !std::isfinite(v))
            MarkBadNumber("超出范围");
        else
            m_Number = v;
        return m_Number;
    }

    // One token; when it equals code, a number. Either way the last number read.
    float CodeNumber(std::string_view code)
    {
        if (m_bEnded)
            return m_Number;
        if (NextToken() == code)
            ReadNumber();
        return m_Number;
    }

    // A point of three codes; z is read and not used.
    Dbxy ReadPoint(std::string_view codeX, std::string_view codeY, std::string_view codeZ)
    {
        Dbxy pt;
        if (SkipToOrEndSec(codeX))
            ReadNumber();
        pt.x = m_Number;
        if (m_bEnded)
            return pt;
        pt.y = CodeNumber(codeY);
        CodeNumber(codeZ);
        return pt;
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

    // Where the line after the line end at `pos` starts. A line ends at LF, at CRs followed by LF (CR CR LF is
    // what a CR LF text written in text mode becomes) or at a CR alone.
    size_t SkipLineEnd(size_t pos) const
    {
        size_t after = pos;
        while (after < m_Text.size() && m_Text[after] == '\r')
            ++after;
        if (after < m_Text.size() && m_Text[after] == '\n')
            return after + 1;
        return pos < m_Text.size() ? pos + 1 : pos;
    }

    // Keeps the entity's first bad value: the current token, its line and why.
    void MarkBadNumber(const char* why)
    {
        if (m_BadNumber.empty())
            m_BadNumber = "第 " + std::to_string(m_TokenLine) + " 行的值 \"" + std::string(m_Token) + "\" " + why;
    }

    // For a number out of single range: true when it is too small rather than too large.
    static bool IsUnderflow(std::string_view t)
    {
        double d = 0.0;
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        if (ec == std::errc())
            return std::fabs(d) < 1.0;
        return t.find("e-") != std::string_view::npos || t.find("E-") != std::string_view::npos;
    }

    std::string_view m_Text;
    size_t m_Pos = 0;
    int m_Line = 1;
    int m_TokenLine = 1;
    std::string_view m_Token;
    std::string_view m_PrevToken;
    float m_Number = 0.0f;
    bool m_bEof = false;
    bool m_bEnded = false;
    std::string m_BadNumber;
};

enum class EDxfRead { kComplete, kEndedInEntity, kTooManyPts, kNoEntities, kNoEndSec };

// Reads the ENTITIES section of one file into a list, at most `maxPtCnt` points in all; the entities it
// leaves out go into the report.
class CDxfEntityReader {
public:
    CDxfEntityReader(std::string_view text, CObjList& out, size_t maxPtCnt, CDxfReadReport& report)
        : m_Scan(text), m_Out(out), m_MaxPtCnt(maxPtCnt), m_Report(report)
    {
    }

    // kNoEntities when the file ends before the ENTITIES section, kNoEndSec when it ends between entities before
    // its ENDSEC; kEndedInEntity when it ends inside an entity (the entities before it go into the list). Every
    // entity's points are counted as it is read; the objects are built only once the whole file fits the budget
    // (by BuildEntities), so a file beyond it is refused before anything is built.
    EDxfRead ScanEntities()
    {
        if (!m_Scan.SkipToValueOf("2", "ENTITIES"))
            return EDxfRead::kNoEntities;
        m_Scan.NextToken();
        m_Scan.NextToken();
        while (!m_Scan.IsEof() && !m_Scan.IsSectionEnd()) {
            if (const Reader reader = ReaderAtToken()) {
                ReadEntity(reader);
                if (m_Scan.IsEof())
                    return EDxfRead::kEndedInEntity;
                if (m_bTooManyPts)
                    return EDxfRead::kTooManyPts;
                if (ReaderAtToken())  // the entity read ended where the next one starts
                    continue;
            }
            m_Scan.NextToken();
        }
        return m_Scan.IsEof() ? EDxfRead::kNoEndSec : EDxfRead::kComplete;
    }

    // The entity being read when the file ended: "第 16 行的 LINE".
    std::string GetEntityText() const { return "第 " + std::to_string(m_EntityLine) + " 行的 " + m_EntityName; }

    // Builds the entities of a scan that came to `result` into the list. The builders hold their own values:
    // the text may be gone. Each builder is let go once it has built, so its memory serves the next points.
    void BuildEntities(EDxfRead result)
    {
        if (result == EDxfRead::kComplete || result == EDxfRead::kEndedInEntity)
            for (Builder& build : m_Pending) {
                m_Out.AddNewObj(build());
                build = nullptr;
            }
        m_Pending.clear();
    }

private:
    using Builder = std::function<CObjBase*()>;

    using Reader = void (CDxfEntityReader::*)();

    // The reader of the entity that starts at the current token: an entity name this reader knows as the value
    // of group code 0. Null for any other token.
    Reader ReaderAtToken() const
    {
        static constexpr std::pair<std::string_view, Reader> kReaders[] = {
            {"LINE", &CDxfEntityReader::ReadLine},           {"CIRCLE", &CDxfEntityReader::ReadCircle},
            {"LWPOLYLINE", &CDxfEntityReader::ReadLwPolyline}, {"ARC", &CDxfEntityReader::ReadArc},
            {"MTEXT", &CDxfEntityReader::PassMText},         {"TEXT", &CDxfEntityReader::PassText},
            {"DIMENSION", &CDxfEntityReader::PassDimension},
        };
        if (!m_Scan.IsValueOf("0"))
            return nullptr;
        for (const auto& [name, reader] : kReaders)
            if (m_Scan.Token() == name)
                return reader;
        return nullptr;
    }

    void ReadEntity(Reader reader)
    {
        m_Scan.BeginEntity();
        m_EntityName = m_Scan.Token();
        m_EntityLine = m_Scan.TokenLine();
        (this->*reader)();
    }

    // Keeps the builder of an entity of ptCnt points. An entity cut off by the end of the file builds nothing;
    // one with a bad value is left out and reported; one beyond the import's point budget stops the import.
    void Add(size_t ptCnt, Builder build)
    {
        if (m_Scan.IsEof())
            return;
        if (m_Scan.HasBadNumber()) {
            m_Report.Add(GetEntityText() + " 未读取: " + m_Scan.GetBadNumber());
            return;
        }
        if (TakePts(ptCnt))
            m_Pending.push_back(std::move(build));
    }

    // Counts `cnt` more points against the budget; false (and the import stops) beyond it.
    bool TakePts(size_t cnt)
    {
        if (cnt > m_MaxPtCnt - m_PtCnt) {
            m_bTooManyPts = true;
            return false;
        }
        m_PtCnt += cnt;
        return true;
    }

    void ReadLine()
    {
        m_Scan.SkipTo("AcDbLine");
        Dbxy start = m_Scan.ReadPoint("10", "20", "30");
        Dbxy end = m_Scan.ReadPoint("11", "21", "31");
        Add(2, [start, end] {
            auto* pLine = new CObjPline;
            pLine->CreatLine(start.x, start.y, end.x, end.y);
            return pLine;
        });
    }

    void ReadCircle()
    {
        m_Scan.SkipTo("AcDbCircle");
        CCirclePar par;
        par.m_CenterPt = m_Scan.ReadPoint("10", "20", "30");
        par.m_Radius = m_Scan.CodeNumber("40");
        par.m_EdgeCnt = 0;
        Add(CObjCircle::PtCntOf(par), [par] {
            auto* pCircle = new CObjCircle;
            pCircle->Creat(par);
            return pCircle;
        });
    }

    void ReadArc()
    {
        m_Scan.SkipTo("AcDbCircle");
        Dbxy center = m_Scan.ReadPoint("10", "20", "30");
        double radius = m_Scan.CodeNumber("40");
        m_Scan.SkipTo("AcDbArc");
        double start = ArcDeg(m_Scan.CodeNumber("50"));
        double end = ArcDeg(m_Scan.CodeNumber("51"));
        if (end < start)
            end += 360.0;
        Add(ArcPtCnt(radius, 0, false, start, end), [this, center, radius, start, end] {
            CreateArcPoints(center.x, center.y, radius, 0, false, start, end, m_ArcPts);
            auto* pArc = new CObjPline;
            pArc->GetPtList().Reserve(static_cast<int>(m_ArcPts.size()));
            for (const Dbxy& pt : m_ArcPts)
                pArc->AddPt(CDataPoint(pt, true));
            return pArc;
        });
    }

    void ReadLwPolyline()
    {
        m_Scan.SkipTo("AcDbPolyline");
        if (m_Scan.SkipToOrEndSec("90"))
            m_Scan.ReadNumber();
        // Checked as read: a count beyond the int range (or NaN) must not reach the conversion.
        float countRead = m_Scan.Number();
        if (m_Scan.SkipToOrEndSec("70"))
            m_Scan.ReadNumber();
        bool bClosed = m_Scan.Number() != 0.0f;
        if (!(countRead >= 2.0f && countRead < kMaxPlineVertexCnt + 1.0f))
            return;
        int count = static_cast<int>(countRead);
        std::vector<Dbxy> vertices(count);
        std::vector<double> bulges(count, 0.0);
        ReadVertices(vertices, bulges);
        if (m_Scan.HasBadNumber())  // bulges of absurd size must not build arcs first
            bulges.assign(count, 0.0);
        const size_t ptCnt = PolylinePtCnt(vertices, bulges, bClosed);
        Add(ptCnt, [this, vertices = std::move(vertices), bulges = std::move(bulges), bClosed] {
            return BuildPolyline(vertices, bulges, bClosed);
        });
    }

    void ReadVertices(std::vector<Dbxy>& vertices, std::vector<double>& bulges)
    {
        bool bSearch = true;
        double nextX = 0.0;
        for (size_t i = 0; i < vertices.size(); ++i) {
            double x = nextX;
            if (bSearch) {
                if (m_Scan.SkipToOrEndSec("10"))
                    m_Scan.ReadNumber();
                x = m_Scan.Number();
            }
            double y = m_Scan.CodeNumber("20");
            vertices[i] = Dbxy(x, y);
            if (m_Scan.IsEnded())
                continue;
            std::string_view t = m_Scan.NextToken();
            if (t == "40") {
                if (m_Scan.NextToken() == "41")
                    m_Scan.ReadNumber();
                m_Scan.NextToken();
                m_Scan.ReadNumber();
                t = m_Scan.NextToken();
            }
            if (t == "10") {
                nextX = m_Scan.ReadNumber();
                bSearch = false;
            } else if (t == "42") {
                bulges[i] = m_Scan.ReadNumber();
                bSearch = true;
            }
        }
    }

    CObjPline* BuildPolyline(const std::vector<Dbxy>& vertices, const std::vector<double>& bulges, bool bClosed)
    {
        auto* pPline = new CObjPline;
        size_t n = vertices.size();
        for (size_t i = 0; i < n; ++i) {
            if (i == 0)
                pPline->CreatLine(vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y);
            else
                pPline->AddPt(CDataPoint(vertices[i], true));
            if (HasBulge(bulges[i])) {
                std::vector<Dbxy> arc;
                BulgeArc(vertices[i], vertices[(i + 1) % n], bulges[i], arc);
                for (const Dbxy& pt : arc)
                    pPline->AddPt(CDataPoint(pt, true));
            }
        }
        if (bClosed)
            pPline->AddPt(CDataPoint(vertices[0], true));
        return pPline;
    }

    // Points of the arc from p to q with the DXF bulge b (counter-clockwise for b > 0), in the order p to q.
    // An arc that has no points is tried again with both ends nudged, and its points are moved back.
    void BulgeArc(const Dbxy& p, const Dbxy& q, double b, std::vector<Dbxy>& out)
    {
        out.clear();
        const double shift = BulgeShift(p, q, b);
        if (shift < 0.0)
            return;
        const CBulgeArc arc = BulgeArcOf(p + Dbxy(shift, shift), q + Dbxy(shift, shift), b);
        CreateArcPoints(arc.m_Center.x, arc.m_Center.y, arc.m_Radius, 0, false, arc.m_StartDeg, arc.m_EndDeg, out);
        if (b < 0.0)
            std::reverse(out.begin(), out.end());
        for (Dbxy& pt : out)
            pt = pt - Dbxy(shift, shift);
        if (m_bFirstArc) {
            m_bFirstArc = false;
            GetLog().Log(Fmt("[圆弧半径ArcRadius] = [%f]", arc.m_Radius), 0);
            GetLog().Log(Fmt("[CenterPoint.x] = [%f],[CenterPoint.y] = [%f]", arc.m_Center.x, arc.m_Center.y), 0);
            GetLog().Log(Fmt("[Dis1 ] = [%f]", CalDistance(p + Dbxy(shift, shift), arc.m_Center)), 0);
            GetLog().Log(Fmt("[Dis2 ] = [%f]", CalDistance(q + Dbxy(shift, shift), arc.m_Center)), 0);
        }
    }

    void PassText()
    {
        m_Scan.SkipTo("AcDbText");
        m_Scan.ReadPoint("10", "20", "30");
        m_Scan.CodeNumber("40");
        PassValue("1");
    }

    void PassMText()
    {
        m_Scan.SkipTo("AcDbMText");
        m_Scan.ReadPoint("10", "20", "30");
        m_Scan.CodeNumber("40");
        m_Scan.CodeNumber("41");
        m_Scan.CodeNumber("71");
        m_Scan.CodeNumber("72");
        PassValue("1");
    }

    void PassDimension()
    {
        m_Scan.SkipTo("AcDbDimension");
        m_Scan.ReadPoint("10", "20", "30");
        m_Scan.ReadPoint("11", "21", "31");
        m_Scan.CodeNumber("70");
        m_Scan.CodeNumber("71");
        PassValue("42");
        // Radial, diametric and angular dimensions have neither marker: their search ends where the next entity
        // this reader knows starts, or the section ends.
        while (!m_Scan.IsEof() && !m_Scan.IsToken("AcDbAlignedDimension") && !m_Scan.IsToken("AcDbOrdinateDimension") &&
               !ReaderAtToken() && !m_Scan.IsSectionEnd())
            m_Scan.NextToken();
    }

    // One token, and when it is the code one more (its value, the whole line).
    void PassValue(std::string_view code)
    {
        if (m_Scan.IsEnded())
            return;
        if (m_Scan.NextToken() == code)
            m_Scan.NextToken();
    }

    CDxfScanner m_Scan;
    CObjList& m_Out;
    std::string m_EntityName;
    int m_EntityLine = 0;
    size_t m_MaxPtCnt;
    CDxfReadReport& m_Report;
    size_t m_PtCnt = 0;
    bool m_bTooManyPts = false;
    bool m_bFirstArc = true;
    std::vector<Builder> m_Pending;  // the entities read, built once the whole file fits the budget
    std::vector<Dbxy> m_ArcPts;      // the points of the arc being built, kept from one arc to the next
};

}  // namespace

void CDxfReadReport::Clear()
{
    m_Lines.clear();
    m_Cnt = 0;
}

void CDxfReadReport::Add(const std::string& line)
{
    GetLog().Log(line, 1);
    if (m_Lines.size() < kShownCnt)
        m_Lines.push_back(line);
    ++m_Cnt;
}

std::string CDxfReadReport::GetText() const
{
    std::string text;
    for (const std::string& line : m_Lines)
        text += (text.empty() ? "" : "\n") + line;
    return m_Cnt > m_Lines.size() ? text + "\n..." : text;
}

bool CDxfReadMgr::ReadDxfFile(const std::string& path, CObjList& out)
{
    m_Report.Clear();
    if (path.empty()) {
        GetLog().Log("Func : ReadDxfFile ---->Dxf File Path Empty!", 0);
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!CFileMgr().ReadFileBytes(path, bytes)) {
        GetLog().Log("Func : ReadDxfFile ---->Dxf File Open Error!", 0);
        m_Report.Add("DXF 文件打不开: " + path);
        return false;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("AutoCAD Binary DXF")) {
        m_Report.Add("DXF 文件是二进制格式(Binary DXF), 未读取; 请另存为 ASCII 格式的 DXF: " + path);
        return false;
    }
    // Files of R12 and before carry no subclass marker, the entity readers find nothing of them.
    const bool bNoSubclassMarkers = text.find("AcDb") == std::string_view::npos;
    CObjList read;
    CDxfEntityReader reader(text, read, m_MaxImportPtCnt, m_Report);
    const EDxfRead result = reader.ScanEntities();
    std::vector<uint8_t>().swap(bytes);  // read through: its room serves the points built next
    reader.BuildEntities(result);
    const std::string refused = ", 未读取: " + path;
    switch (result) {
    case EDxfRead::kTooManyPts:
        m_Report.Add("DXF 文件的点数超过 " + std::to_string(m_MaxImportPtCnt) + refused);
        return false;
    case EDxfRead::kNoEntities:
        m_Report.Add("DXF 文件没有图形段(ENTITIES)" + refused);
        return false;
    case EDxfRead::kNoEndSec:
        m_Report.Add("DXF 文件的图形段没有结束(ENDSEC)" + refused);
        return false;
    case EDxfRead::kEndedInEntity:
        if (read.GetCount() > 0) {
            m_Report.Add("DXF 文件在" + reader.GetEntityText() + " 中意外结束, 其后的内容未读取");
            break;
        }
        if (bNoSubclassMarkers)
            m_Report.Add("DXF 文件没有子类标记(R12 或更早的格式), 未读取; 请另存为 R2000 或更新的 DXF 格式: " + path);
        else
            m_Report.Add("DXF 文件在" + reader.GetEntityText() + " 中意外结束" + refused);
        return false;
    case EDxfRead::kComplete: break;
    }
    read.CopyObjTo(out, false);
    GetLog().Log("Func : ReadDxfFile ---->" + path, 0);
    return true;
}

bool CDxfReadMgr::OpenDxfFile(double angle)
{
    if (!GetUiServices().ConfirmCloseDrawing())
        return false;
    std::string path;
    if (!GetUiServices().GetOpenFilePath("dxf 文件 (*.dxf)", path))
        return false;
    CObjList read;
    if (!ReadDxfFile(path, read)) {
        if (m_Report.GetCnt() > 0)
            GetUiServices().ShowErrorMsg(m_Report.GetText());
        return false;
    }
    CObjContainer& container = GetObjContainer();
    container.SelectAll();
    container.DelSelObj();
    container.NotSelectAll();
    container.AddObjList(read);
    container.SelectAll();
    container.RotateSelObj(angle);
    Dbxy center = container.GetSelRect().GetCenterPt();
    container.MoveSelObj(-center.x, -center.y);
    GetUiServices().RefreshView();
    g_pMarkObjPropertieMgr->RefreshPane();
    container.NotSelectAll();
    g_CommandStack.ResetHistory();
    // The drawing is no mark file now: a plain save asks for a name instead of writing over the DXF file
    // or over the mark file that was open before.
    g_CurMarkFilePath.clear();
    GetUiServices().SetDocTitle(path);
    NotifyFileOpened(path, true);
    if (m_Report.GetCnt() > 0)
        GetUiServices().ShowErrorMsg("DXF 文件中有 " + std::to_string(m_Report.GetCnt()) + " 处未读取:\n" +
                                     m_Report.GetText());
    return true;
}
