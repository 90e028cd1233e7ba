#pragma once
// Product module (device module, id 29): the workpieces on the fixture, one per station, with the settings
// all products share (mark-spacing limit, focus steps, the theoretical marks), the run counters, the move of
// the drawing onto a product and the recalculation of product 1's base point from a mark under the camera.
// NOTE: the products live in fixed storage whose entries never move, so that the parameter page and the
// parameter store, which bind each product's station values by address, reach product n at any time; a
// load that recreates the products resets the entries past the new count to defaults.
#include "core/geometry.h"
#include "core/module.h"
#include "core/subject.h"
#include "production/product.h"

#include <array>
#include <atomic>
#include <span>

class CProductMgr : public CModule, public CSubject {
public:
    // Most products a fixture may hold (the product count's range is 0 to this).
    static constexpr int kMaxProductCnt = 1000;

    void Init() override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 29; }
    void WriteSettingsReport(std::ostream& os) override;
    void SaveToDocument(std::vector<TaggedValue>& values) override;
    // A block that is short, holds values of other kinds or a product count outside 0..kMaxProductCnt is
    // logged "[Error]" and changes nothing; so is any load while a work run holds the device's working state.
    void LoadFromDocument(TaggedValueBlock& block) override;

    // Empties the products and makes n default ones; false ("[Error]", nothing changed) for n outside
    // 0..kMaxProductCnt.
    bool CreateProducts(int n);
    std::span<CProduct> GetProductVec() { return {m_Products.data(), static_cast<size_t>(m_ProductCnt)}; }
    int GetProductCnt() const { return m_ProductCnt; }
    // NOTE: callers check the index (HasProduct).
    CProduct& GetProduct(int idx) { return m_Products[idx]; }
    bool HasProduct(int idx) const { return idx >= 0 && idx < m_ProductCnt; }
    int GetCurProductIdx() const;
    void SetCurProductIdx(int idx) { m_CurProductIdx = idx; }
    void NextProduct() { ++m_CurProductIdx; }
    int GetUsedProductCnt() const;
    void UpdateProductState();
    void ClearAllRealMarkPt();
    void AddWorkTimes();
    int GetCurWorkTimes() const { return m_CurWorkTimes; }
    int GetTotalWorkTimes() const { return m_TotalWorkTimes; }
    int GetFocalAdjustCnt() const { return m_FocalAdjustCnt; }
    double GetFocalAdjustDis() const { return m_FocalAdjustDis; }
    double GetMaxMarkDisDiff() const { return m_MaxMarkDisDiff; }
    // The pair ordered by X goes to the manager and to every one of the first m_UseProductCnt products.
    void SetTheoryMarkPt(Dbxy a, Dbxy b);
    // The drawing's centre onto target; the placed workpieces move with it.
    void MoveObjToProductPt(const Dbxy& target);
    // Product 1's base point from locating mark 1 under the camera's field centre; false when nothing
    // changed (no product, no platform position, no two marks).
    bool AdjustProductPos();

    // Parameters (section "Product").
    int m_UseProductCnt = 1;
    double m_ProductSize_w = 0.0;  // mm, shown and stored only
    double m_ProductSize_h = 0.0;  // mm, shown and stored only
    int m_TotalWorkTimes = 0;
    double m_AngleAdjust = 0.0;    // radians, shown and stored only
    double m_MaxMarkDisDiff = 0.3;  // mm
    double m_BaseFocAdjustDis = 0.0;  // mm, shown, stored and kept in documents only
    int m_FocalAdjustCnt = 0;
    double m_FocalAdjustDis = 0.0;  // mm, upward positive
    double m_TheoryMarkPt1_x = 0.0;
    double m_TheoryMarkPt1_y = 0.0;
    double m_TheoryMarkPt2_x = 0.0;
    double m_TheoryMarkPt2_y = 0.0;

private:
    void AddProductGroup(CPropertyGridProperty* pGroup, int idx);

    std::atomic<int> m_CurProductIdx{-1};
    std::array<CProduct, kMaxProductCnt> m_Products{};
    int m_ProductCnt = 0;
    std::atomic<int> m_CurWorkTimes{0};
};

extern CProductMgr* g_pProductMgr;
