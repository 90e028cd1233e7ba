/*
 * Binds each module parameter, held as an untyped member pointer plus a type number, to its own
 * .var file and to one grid line. VisitMember casts the pointer back to the real member type and
 * hands it to generic lambdas, which pick a CMemberCodec by that type to write, read or convert an
 * edited grid value. Loading changes the member only when the file holds exactly one value, and
 * puts the earlier value back when a range rejects it. CPropertieMap owns each item, in its save
 * list while collecting and in its page map otherwise; AddParam checks the user level before it
 * creates an item.
 */
#include "core/propertie.h"

#include "platform/system/archive.h"
#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/module.h"

#include <type_traits>
#include <utility>

// Both maps start in collect mode, so items added before SetCollectMode(false) go into their save
// lists.
CPropertieMap g_DevicePropertieMap;
CPropertieMap g_DrawPropertieMap;

namespace {

// A grid value of any kind read as a number.
double NumberOf(const CPropValue& v)
{
    // Text goes through TextToDouble; a bool gives 0 or 1 and a colour its integer value, so
    // "12.5" gives 12.5 and true gives 1.0.
    return std::visit(
        [](const auto& x) -> double {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::string>)
                return TextToDouble(x);
            else
                return static_cast<double>(x);
        },
        v);
}

// Any non-text value gives an empty string, so assigning an int value to a text member empties it.
std::string TextOf(const CPropValue& v)
{
    if (const std::string* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

// How a member of each parameter type is stored in its file and taken from an edited grid value.
template <class T>
struct CMemberCodec;

template <>
struct CMemberCodec<int> {
    static void Write(CArchive& ar, int v) { ar.WriteInt(v); }
    static int Read(CArchive& ar) { return ar.ReadInt(); }
    // The cast truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
    static int FromGrid(const CPropValue& v) { return static_cast<int>(NumberOf(v)); }
};

template <>
struct CMemberCodec<double> {
    static void Write(CArchive& ar, double v) { ar.WriteDouble(v); }
    static double Read(CArchive& ar) { return ar.ReadDouble(); }
    static double FromGrid(const CPropValue& v) { return NumberOf(v); }
};

template <>
struct CMemberCodec<std::string> {
    static void Write(CArchive& ar, const std::string& v) { ar.WriteString(v); }
    static std::string Read(CArchive& ar) { return ar.ReadString(); }
    static std::string FromGrid(const CPropValue& v) { return TextOf(v); }
};

template <>
struct CMemberCodec<bool> {
    static void Write(CArchive& ar, bool v) { ar.WriteBool(v); }
    static bool Read(CArchive& ar) { return ar.ReadBool(); }
    // Any nonzero number counts as true, so 0.5 or the text "2" sets the flag.
    static bool FromGrid(const CPropValue& v) { return NumberOf(v) != 0.0; }
};

// An on/off flag that other threads read.
template <>
struct CMemberCodec<std::atomic<bool>> {
    static void Write(CArchive& ar, const std::atomic<bool>& v) { ar.WriteBool(v.load()); }
    // Returns a plain bool; the assignment in DecodeMember or AssignMember stores it into the
    // atomic.
    static bool Read(CArchive& ar) { return ar.ReadBool(); }
    static bool FromGrid(const CPropValue& v) { return NumberOf(v) != 0.0; }
};

template <>
struct CMemberCodec<COLORREF> {
    static void Write(CArchive& ar, COLORREF v) { ar.WriteColor(v); }
    static COLORREF Read(CArchive& ar) { return ar.ReadColor(); }
    static COLORREF FromGrid(const CPropValue& v) { return static_cast<COLORREF>(NumberOf(v)); }
};

// Calls `f` with the member as the type the item holds.
template <class F>
decltype(auto) VisitMember(int type, bool bAtomicBool, void* pMember, F&& f)
{
    // Every type number other than the four named ones is treated as int. Each branch returns f's
    // result, so f must return the same type for all five member types.
    switch (type) {
    case PROP_DOUBLE: return f(*static_cast<double*>(pMember));
    case PROP_TEXT: return f(*static_cast<std::string*>(pMember));
    case PROP_BOOL:
        // The cast must match the real object: the atomic flag is checked only here, for
        // PROP_BOOL.
        if (bAtomicBool)
            return f(*static_cast<std::atomic<bool>*>(pMember));
        return f(*static_cast<bool*>(pMember));
    case PROP_COLOR: return f(*static_cast<COLORREF*>(pMember));
    default: return f(*static_cast<int*>(pMember));
    }
}

// Strips the reference from the lambda's auto& parameter, so double& selects CMemberCodec<double>.
template <class M>
using CodecOf = CMemberCodec<std::decay_t<M>>;

template <class M>
CPropValue GridValueOf(const M& member)
{
    return member;
}

// This overload is an exact non-template match for atomic flags; it reads the flag once with
// load() and stores it as the bool alternative.
CPropValue GridValueOf(const std::atomic<bool>& member) { return member.load(); }

}  // namespace

std::string CPropertie::GetFilePath() const
{
    // Group "Camera" and name "Exposure" give "\Parameter\Camera\Exposure.var", which CFileMgr
    // turns into the full path.
    return CFileMgr().GetFullFilePath("\\Parameter\\" + m_Group + "\\" + m_Name + ".var");
}

bool CPropertie::LoadSave(bool bLoad)
{
    if (m_Name.empty())  // properties of single drawing objects have no file
        return false;
    return bLoad ? LoadFromFile(GetFilePath()) : SaveToFile(GetFilePath());
}

std::vector<uint8_t> CPropertie::EncodeMember() const
{
    // Only the value is written, with no type tag, so a file is read back correctly only while
    // m_Type stays the same.
    CArchive ar;
    VisitMember(m_Type, m_bAtomicBool, m_pMember, [&ar](auto& member) { CodecOf<decltype(member)>::Write(ar, member); });
    return ar.Bytes();
}

bool CPropertie::DecodeMember(const std::vector<uint8_t>& bytes)
{
    CArchive ar(bytes);
    bool bRead = false;
    VisitMember(m_Type, m_bAtomicBool, m_pMember, [&ar, &bRead](auto& member) {
        // The value is read into a local first, so a short or overlong file leaves the member
        // unchanged. bRead is set inside the lambda because every branch must return void.
        auto v = CodecOf<decltype(member)>::Read(ar);
        // The file holds the value with nothing after it.
        bRead = ar.IsOk() && ar.AtEnd();
        if (bRead)
            member = std::move(v);
    });
    return bRead;
}

bool CPropertie::SaveToFile(const std::string& path)
{
    if (CFileMgr().WriteFileAtomic(path, EncodeMember()))
        return true;
    GetLog().Log("参数文件保存失败: " + path, 1);
    return false;
}

bool CPropertie::LoadFromFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // A missing or unreadable file returns false without a log line, and the member keeps its
    // value.
    if (!CFileMgr().ReadFileBytes(path, bytes))
        return false;
    // Snapshots the value only when a range exists. Example: range 0..100, member 50, file value
    // 250: 250 is decoded, fails the range, and 50 is put back.
    const std::optional<CPropValue> kept = m_Range ? std::optional(GetMemberValue()) : std::nullopt;
    if (!DecodeMember(bytes)) {
        GetLog().Log("参数文件损坏, 保留默认值: " + path, 1);
        return false;
    }
    if (!kept || IsInRange(m_Range, GetMemberValue()))
        return true;
    // AssignMember rather than SetValue, so restoring the value neither writes the file nor
    // notifies the module.
    AssignMember(*kept);
    GetLog().Log("参数文件的值超出范围, 保留默认值: " + path, 1);
    return false;
}

CPropValue CPropertie::GetMemberValue() const
{
    // The variant index equals the PropType number, so GetPropType of the result equals m_Type.
    return VisitMember(m_Type, m_bAtomicBool, m_pMember, [](auto& member) { return GridValueOf(member); });
}

void CPropertie::AssignMember(const CPropValue& value)
{
    // Converts through the codec with no range check, no save and no notification.
    VisitMember(m_Type, m_bAtomicBool, m_pMember,
                [&value](auto& member) { member = CodecOf<decltype(member)>::FromGrid(value); });
}

void CPropertie::SetValue(const CPropValue& value)
{
    // Range check, then assign, save and notify, in that order, so OnParamChanged sees the new
    // value already written. A failed save is logged by SaveToFile and otherwise ignored here.
    if (!IsInRange(m_Range, value))
        return;
    AssignMember(value);
    if (!m_Name.empty())
        LoadSave(false);
    if (m_pModule)
        m_pModule->OnParamChanged();
}

CPropertieMap::~CPropertieMap()
{
    // Each item is owned by whichever container AddPropertie put it in, the page map or the save
    // list.
    DeleteMapItems();
    for (CPropertie* pItem : m_SaveList)
        delete pItem;
}

void CPropertieMap::AddPropertie(CPropertyGridProperty* pProp, CPropertie* pItem)
{
    // While collecting, the grid line is not recorded, so OnPropertyChanged ignores edits on it;
    // SaveAll writes the item later.
    if (m_bCollect) {
        m_SaveList.push_back(pItem);
        return;
    }
    // emplace fails when the line already has an item; the first item stays and the new one is
    // deleted.
    if (!m_Map.emplace(pProp, pItem).second)
        delete pItem;
}

void CPropertieMap::OnPropertyChanged(CPropertyGridProperty* pProp)
{
    // The line's value passes through the item's type conversion and range check in SetValue.
    if (CPropertie* pItem = Find(pProp))
        pItem->SetValue(pProp->GetValue());
}

CPropertie* CPropertieMap::Find(CPropertyGridProperty* pProp) const
{
    auto it = m_Map.find(pProp);
    return it == m_Map.end() ? nullptr : it->second;
}

void CPropertieMap::DeleteMapItems()
{
    // Clears the map so it can be refilled for the next page; the save list is untouched.
    for (auto& [pProp, pItem] : m_Map)
        delete pItem;
    m_Map.clear();
}

std::optional<std::string> CPropertieMap::SaveAll()
{
    std::optional<std::string> failed;
    // Items A failing, B saving and C failing return A's path, and C is still attempted.
    for (CPropertie* pItem : m_SaveList) {
        if (pItem->GetName().empty())  // properties of single drawing objects have no file
            continue;
        if (!pItem->LoadSave(false) && !failed)
            failed = pItem->GetFilePath();
    }
    return failed;
}

CPropertyGridProperty* AddPropertieLine(CPropertyGridProperty* pGroup, CPropertieMap& map, CPropertie* pItem,
                                       const std::string& caption, const std::string& description)
{
    // The load result is ignored: after a failure the line shows the member's kept value; after
    // success it shows the file value, since the line is built after loading.
    pItem->LoadSave(true);
    auto* pProp = new CPropertyGridProperty(caption, pItem->GetMemberValue(), description);
    // Copies the range onto the line so the pane can refuse edits outside it.
    if (pItem->GetRange())
        pProp->SetRange(*pItem->GetRange());
    pGroup->AddSubItem(pProp);
    map.AddPropertie(pProp, pItem);
    return pProp;
}

namespace {

// Binds `pItem` (member and type already set) to <section>/<key>.var, loads it and adds its grid line.
CPropertyGridProperty* AddBoundParam(CPropertyGridProperty* pGroup, CPropertieMap& map, CModule* pModule,
                                     const std::string& section, const std::string& key, CPropertie* pItem,
                                     const std::string& caption, const std::string& description)
{
    // Name, group and module are set before AddPropertieLine, because LoadSave needs the name and
    // group to find the file and SetValue needs the module to notify.
    pItem->SetModule(pModule).SetGroup(section).SetName(key);
    return AddPropertieLine(pGroup, map, pItem, caption, description);
}

}  // namespace

template <class T>
CPropertyGridProperty* AddParam(CPropertyGridProperty* pGroup, CPropertieMap& map, CModule* pModule,
                                const std::string& section, const std::string& key, T& member,
                                const std::string& caption, const std::string& description, int level)
{
    // Checked before allocating, so a hidden parameter is neither loaded from its file nor
    // registered.
    if (!g_pAuthorityMgr->HasRight(level, false))
        return nullptr;
    // The type comes from a variant built from the member: a double member selects index 1,
    // PROP_DOUBLE.
    CPropValue typed = member;
    CPropertie* pItem = new CPropertie;
    pItem->SetMember(&member).SetType(GetPropType(typed));
    return AddBoundParam(pGroup, map, pModule, section, key, pItem, caption, description);
}

CPropertyGridProperty* AddColorParam(CPropertyGridProperty* pGroup, CPropertieMap& map, CModule* pModule,
                                     const std::string& section, const std::string& key, COLORREF& member,
                                     COLORREF defaultColor, const std::string& caption,
                                     const std::string& description, int level)
{
    CPropertyGridProperty* pLine = AddParam(pGroup, map, pModule, section, key, member, caption, description, level);
    // A null line means the level hid the parameter, so there is nothing to mark.
    if (pLine)
        pLine->SetAutoColor(defaultColor);
    return pLine;
}

CPropertyGridProperty* AddParam(CPropertyGridProperty* pGroup, CPropertieMap& map, CModule* pModule,
                                const std::string& section, const std::string& key, std::atomic<bool>& member,
                                const std::string& caption, const std::string& description, int level)
{
    if (!g_pAuthorityMgr->HasRight(level, false))
        return nullptr;
    CPropertie* pItem = new CPropertie;
    // An atomic cannot be put into the variant, so the type is set to PROP_BOOL directly and
    // marked atomic so VisitMember casts to the right type.
    pItem->SetMember(&member).SetType(PROP_BOOL).SetAtomicBool();
    return AddBoundParam(pGroup, map, pModule, section, key, pItem, caption, description);
}

// The template body lives in this file, so only these five member types link.
template CPropertyGridProperty* AddParam<int>(CPropertyGridProperty*, CPropertieMap&, CModule*, const std::string&,
                                              const std::string&, int&, const std::string&, const std::string&, int);
template CPropertyGridProperty* AddParam<double>(CPropertyGridProperty*, CPropertieMap&, CModule*,
                                                 const std::string&, const std::string&, double&,
                                                 const std::string&, const std::string&, int);
template CPropertyGridProperty* AddParam<bool>(CPropertyGridProperty*, CPropertieMap&, CModule*, const std::string&,
                                               const std::string&, bool&, const std::string&, const std::string&,
                                               int);
template CPropertyGridProperty* AddParam<std::string>(CPropertyGridProperty*, CPropertieMap&, CModule*,
                                                      const std::string&, const std::string&, std::string&,
                                                      const std::string&, const std::string&, int);
template CPropertyGridProperty* AddParam<COLORREF>(CPropertyGridProperty*, CPropertieMap&, CModule*,
                                                   const std::string&, const std::string&, COLORREF&,
                                                   const std::string&, const std::string&, int);
