#include "core/propertie.h"

#include "platform/system/archive.h"
#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/module.h"

#include <type_traits>

CPropertieMap g_DevicePropertieMap;
CPropertieMap g_DrawPropertieMap;

namespace {

// A grid value of any kind read as a number.
double NumberOf(const CPropValue& v)
{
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

std::string TextOf(const CPropValue& v)
{
    if (const std::string* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

}  // namespace

std::string CPropertie::FilePath() const
{
    return CFileMgr().GetFullFilePath("\\Parameter\\" + m_Group + "\\" + m_Name + ".var");
}

bool CPropertie::LoadSave(bool bLoad)
{
    if (m_Name.empty())  // properties of single drawing objects have no file
        return false;
    return bLoad ? LoadFromFile(FilePath()) : SaveToFile(FilePath());
}

static_assert(std::atomic<bool>::is_always_lock_free);

bool CPropertie::GetBoolMember() const
{
    if (m_bAtomicBool)
        return static_cast<std::atomic<bool>*>(m_pMember)->load();
    return *static_cast<bool*>(m_pMember);
}

void CPropertie::SetBoolMember(bool v)
{
    if (m_bAtomicBool)
        static_cast<std::atomic<bool>*>(m_pMember)->store(v);
    else
        *static_cast<bool*>(m_pMember) = v;
}

std::vector<uint8_t> CPropertie::EncodeMember() const
{
    CArchive ar;
    switch (m_Type) {
    case PROP_INT: ar.WriteInt(*static_cast<int*>(m_pMember)); break;
    case PROP_DOUBLE: ar.WriteDouble(*static_cast<double*>(m_pMember)); break;
    case PROP_TEXT: ar.WriteString(*static_cast<std::string*>(m_pMember)); break;
    case PROP_BOOL: ar.WriteBool(GetBoolMember()); break;
    case PROP_COLOR: ar.WriteColor(*static_cast<COLORREF*>(m_pMember)); break;
    }
    return ar.Bytes();
}

bool CPropertie::DecodeMember(const std::vector<uint8_t>& bytes)
{
    CArchive ar(bytes);
    switch (m_Type) {
    case PROP_INT: {
        int v = ar.ReadInt();
        if (ar.IsOk())
            *static_cast<int*>(m_pMember) = v;
        break;
    }
    case PROP_DOUBLE: {
        double v = ar.ReadDouble();
        if (ar.IsOk())
            *static_cast<double*>(m_pMember) = v;
        break;
    }
    case PROP_TEXT: {
        std::string v = ar.ReadString();
        if (ar.IsOk())
            *static_cast<std::string*>(m_pMember) = v;
        break;
    }
    case PROP_BOOL: {
        bool v = ar.ReadBool();
        if (ar.IsOk())
            SetBoolMember(v);
        break;
    }
    case PROP_COLOR: {
        COLORREF v = ar.ReadColor();
        if (ar.IsOk())
            *static_cast<COLORREF*>(m_pMember) = v;
        break;
    }
    }
    return ar.IsOk();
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
    if (!CFileMgr().ReadFileBytes(path, bytes))
        return false;
    if (DecodeMember(bytes))
        return true;
    GetLog().Log("参数文件损坏, 保留默认值: " + path, 1);
    return false;
}

CPropValue CPropertie::GetMemberValue() const
{
    switch (m_Type) {
    case PROP_DOUBLE: return *static_cast<double*>(m_pMember);
    case PROP_TEXT: return *static_cast<std::string*>(m_pMember);
    case PROP_BOOL: return GetBoolMember();
    case PROP_COLOR: return *static_cast<COLORREF*>(m_pMember);
    default: return *static_cast<int*>(m_pMember);
    }
}

void CPropertie::SetValue(const CPropValue& value)
{
    switch (m_Type) {
    case PROP_INT: *static_cast<int*>(m_pMember) = static_cast<int>(NumberOf(value)); break;
    case PROP_DOUBLE: *static_cast<double*>(m_pMember) = NumberOf(value); break;
    case PROP_TEXT: *static_cast<std::string*>(m_pMember) = TextOf(value); break;
    case PROP_BOOL: SetBoolMember(NumberOf(value) != 0.0); break;
    case PROP_COLOR: *static_cast<COLORREF*>(m_pMember) = static_cast<COLORREF>(NumberOf(value)); break;
    }
    if (!m_Name.empty())
        LoadSave(false);
    if (m_pModule)
        m_pModule->OnParamChanged();
}

CPropertieMap::~CPropertieMap()
{
    DeleteMapItems();
    for (CPropertie* pItem : m_SaveList)
        delete pItem;
}

void CPropertieMap::AddPropertie(CPropertyGridProperty* pProp, CPropertie* pItem)
{
    if (m_bCollect) {
        m_SaveList.push_back(pItem);
        return;
    }
    if (!m_Map.emplace(pProp, pItem).second)
        delete pItem;
}

void CPropertieMap::OnPropertyChanged(CPropertyGridProperty* pProp)
{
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
    for (auto& [pProp, pItem] : m_Map)
        delete pItem;
    m_Map.clear();
}

void CPropertieMap::SaveAll()
{
    for (CPropertie* pItem : m_SaveList)
        pItem->LoadSave(false);
}

namespace {

// Binds `pItem` (member and type already set) to <section>/<key>.var, loads it and adds its grid line.
CPropertyGridProperty* AddBoundParam(CPropertyGridProperty* pGroup, CPropertieMap& map, CModule* pModule,
                                     const std::string& section, const std::string& key, CPropertie* pItem,
                                     const std::string& caption, const std::string& description)
{
    pItem->SetModule(pModule).SetGroup(section).SetName(key);
    pItem->LoadSave(true);
    auto* pProp = new CPropertyGridProperty(caption, pItem->GetMemberValue(), description);
    pGroup->AddSubItem(pProp);
    map.AddPropertie(pProp, pItem);
    return pProp;
}

}  // namespace

template <class T>
CPropertyGridProperty* AddParam(CPropertyGridProperty* pGroup, CPropertieMap& map, CModule* pModule,
                                const std::string& section, const std::string& key, T& member,
                                const std::string& caption, const std::string& description, int level)
{
    if (!g_pAuthorityMgr->HasRight(level, false))
        return nullptr;
    CPropValue typed = member;
    CPropertie* pItem = new CPropertie;
    pItem->SetMember(&member).SetType(GetPropType(typed));
    return AddBoundParam(pGroup, map, pModule, section, key, pItem, caption, description);
}

CPropertyGridProperty* AddParam(CPropertyGridProperty* pGroup, CPropertieMap& map, CModule* pModule,
                                const std::string& section, const std::string& key, std::atomic<bool>& member,
                                const std::string& caption, const std::string& description, int level)
{
    if (!g_pAuthorityMgr->HasRight(level, false))
        return nullptr;
    CPropertie* pItem = new CPropertie;
    pItem->SetMember(&member).SetType(PROP_BOOL).SetAtomicBool();
    return AddBoundParam(pGroup, map, pModule, section, key, pItem, caption, description);
}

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
