#pragma once
// Node edits: adding, deleting and moving one node. The node tools make the change themselves and then
// record the command.
#include "objects/commandbase.h"

// One node of every object, at an index: inserted at that point or deleted from there.
class CCommandNodeBase : public CCommandBase {
public:
    void SetNodePar(int idx, const Dbxy& pt);

protected:
    void InsertNodes() const;
    void DelNodes() const;

private:
    int m_NodeIdx = 0;
    Dbxy m_NodePt;  // mm
};

// A node inserted at the index of every object.
class CCommandAddNode : public CCommandNodeBase {
public:
    std::string GetName() const override { return "_add_node 添加节点-----"; }
    void Redo() override { InsertNodes(); }
    void Undo() override { DelNodes(); }
};

// The node at the index of every object deleted; undo puts it back, also after the last point.
class CCommandDelNode : public CCommandNodeBase {
public:
    std::string GetName() const override { return "_del_node 删除节点-----"; }
    void Redo() override { DelNodes(); }
    void Undo() override { InsertNodes(); }
};

// A node of the last object moved from the old point to the new one.
class CCommandMoveNode : public CCommandBase {
public:
    std::string GetName() const override { return "_moveNode 移动节点"; }
    void Redo() override;
    void Undo() override;
    void SetNodePar(int idx, const Dbxy& oldPt, const Dbxy& newPt);

private:
    void SetLastObjNode(const Dbxy& pt) const;

    int m_NodeIdx = 0;
    Dbxy m_OldPt;  // mm
    Dbxy m_NewPt;  // mm
};
