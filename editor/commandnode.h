#pragma once
// Node edits: adding, deleting and moving one node. The node tools make the change themselves and then
// record the command.
#include "editor/commandbase.h"

// A node inserted at the index of every object.
class CCommandAddNode : public CCommandBase {
public:
    std::string GetName() const override { return "_add_node 添加节点-----"; }
    void Redo() override;
    void Undo() override;
    void SetNodePar(int idx, const Dbxy& pt);

private:
    int m_NodeIdx = 0;
    Dbxy m_NodePt;  // mm
};

// The node at the index of every object deleted; undo puts it back, also after the last point.
class CCommandDelNode : public CCommandBase {
public:
    std::string GetName() const override { return "_del_node 删除节点-----"; }
    void Redo() override;
    void Undo() override;
    void SetNodePar(int idx, const Dbxy& pt);

private:
    int m_NodeIdx = 0;
    Dbxy m_NodePt;  // mm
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
