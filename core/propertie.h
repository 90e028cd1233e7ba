#pragma once
// Parameter store: every module parameter is a member bound by one CPropertie to its own file
// <program folder>/Parameter/<section>/<key>.var and to one line of a property grid.
#include "core/propertygrid.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CModule;

class CPropertie {
public:
    CPropertie& SetMember(void* pMember) { m_pMember = pMember; return *this; }
    CPropertie& SetType(int type) { m_Type = type; return *this; }
    CPropertie& SetModule(CModule* pModule) { m_pModule = pModule; return *this; }
    CPropertie& SetGroup(const std::string& group) { m_Group = group; return *this; }
    CPropertie& SetName(const std::string& name) { m_Name = name; return *this; }
    // The bool member is a std::atomic<bool> (a flag other threads read).
    CPropertie& SetAtomicBool() { m_bAtomicBool = true; return *this; }
    // An int or double member takes only values within the range, from its file and from edits.
    CPropertie& SetRange(const CNumberRange& range) { m_Range = range; return *this; }
    const std::optional<CNumberRange>& GetRange() const { return m_Range; }

    int GetType() const { return m_Type; }
    void* GetMember() const { return m_pMember; }
    CModule* GetModule() const { return m_pModule; }
    const std::string& GetGroup() const { return m_Group; }
    const std::string& GetName() const { return m_Name; }

    // Loads the member from its .var file (true) or saves it there (false). False on failure.
    bool LoadSave(bool bLoad);
    // A failed save leaves the old file as it was and logs an error line.
    bool SaveToFile(const std::string& path);
    // A missing file keeps the member; a short or damaged one, or one whose value lies outside the range, keeps
    // it too and logs an error line.
    bool LoadFromFile(const std::string& path);
    // Takes an edited grid value by the item's type, saves it when the item has a key, tells the module.
    // A value outside the range changes nothing.
    void SetValue(const CPropValue& value);
    // The member's value as a grid value of the item's type.
    CPropValue GetMemberValue() const;

    // The file bytes of the member's value.
    std::vector<uint8_t> EncodeMember() const;
    // False (member unchanged) when the bytes are not exactly one value of the type: too short, or with
    // bytes after the value.
    bool DecodeMember(const std::vector<uint8_t>& bytes);

    // <program folder>/Parameter/<section>/<key>.var
    std::string GetFilePath() const;

private:
    void AssignMember(const CPropValue& value);

    void* m_pMember = nullptr;
    int m_Type = PROP_INT;
    CModule* m_pModule = nullptr;
    std::string m_Group;
    std::string m_Name;
    bool m_bAtomicBool = false;
    std::optional<CNumberRange> m_Range;
};

// The parameters of one property pane: the items of the shown page by grid line, and the save list.
class CPropertieMap {
public:
    CPropertieMap() = default;
    CPropertieMap(const CPropertieMap&) = delete;
    CPropertieMap& operator=(const CPropertieMap&) = delete;
    ~CPropertieMap();

    void SetCollectMode(bool bCollect) { m_bCollect = bCollect; }
    bool IsCollectMode() const { return m_bCollect; }
    // Takes ownership of the item: into the save list while collecting, else into the page map (an
    // existing entry for the same line stays and the new item is dropped).
    void AddPropertie(CPropertyGridProperty* pProp, CPropertie* pItem);
    // The line's current value goes to its item; lines the map does not hold are ignored.
    void OnPropertyChanged(CPropertyGridProperty* pProp);
    void DeleteMapItems();
    // Writes every item of the save list, also after one failed (each failure is logged): the first file that
    // could not be written, empty when every one was.
    std::optional<std::string> SaveAll();

    size_t GetMapSize() const { return m_Map.size(); }
    size_t GetSaveListSize() const { return m_SaveList.size(); }
    CPropertie* Find(CPropertyGridProperty* pProp) const;

private:
    std::map<CPropertyGridProperty*, CPropertie*> m_Map;
    bool m_bCollect = true;
    std::vector<CPropertie*> m_SaveList;
};

extern CPropertieMap g_DevicePropertieMap;
extern CPropertieMap g_DrawPropertieMap;

// Loads the item (member, type and file already set) and adds its grid line to `pGroup`, registered in `map`.
CPropertyGridProperty* AddPropertieLine(CPropertyGridProperty* pGroup, CPropertieMap& map, CPropertie* pItem,
                                       const std::string& caption, const std::string& description);

// Declares one parameter of a module inside its CreatePropertyGroup: when the current user level grants
// `level` (asked without a message), binds `member` to <section>/<key>.var, loads it, adds a grid line to
// `pGroup` and registers the pair in `map`. Returns the grid line, or null when the level hides it.
// Member types: int, double, std::string, bool, COLORREF (colour).
template <class T>
CPropertyGridProperty* AddParam(CPropertyGridProperty* pGroup, CPropertieMap& map, CModule* pModule,
                                const std::string& section, const std::string& key, T& member,
                                const std::string& caption, const std::string& description, int level);
// The same for a colour whose line offers "默认" with `defaultColor`, the parameter's own default.
CPropertyGridProperty* AddColorParam(CPropertyGridProperty* pGroup, CPropertieMap& map, CModule* pModule,
                                     const std::string& section, const std::string& key, COLORREF& member,
                                     COLORREF defaultColor, const std::string& caption,
                                     const std::string& description, int level);
// The same for an on/off flag that other threads read.
CPropertyGridProperty* AddParam(CPropertyGridProperty* pGroup, CPropertieMap& map, CModule* pModule,
                                const std::string& section, const std::string& key, std::atomic<bool>& member,
                                const std::string& caption, const std::string& description, int level);
