#pragma once
// Commands that put objects into the drawing and take them out: create, delete, copy, array, join, trim and
// break. "Adding all" deselects each object first; single additions keep the selection flags.
#include "objects/commandbase.h"

// Objects made by the drawing tools.
class CCommandCreat : public CCommandBase {
public:
    std::string GetName() const override;
    void Redo() override;
    void Undo() override;
};

// The selection, deleted.
class CCommandDelete : public CCommandBase {
public:
    std::string GetName() const override;
    void Redo() override;
    void Undo() override;
};

// Copies placed by the copy tool (already in the drawing when the command is made).
class CCommandCopy : public CCommandBase {
public:
    std::string GetName() const override;
    void Redo() override;
    void Undo() override;
};

// The generated copies of an array; they replace the source objects.
class CCommandArray : public CCommandBase {
public:
    std::string GetName() const override;
    void Redo() override;
    void Undo() override;
    // The selected objects of the list (shared) become the sources.
    void SetSourceObjs(const CObjList& list);

private:
    CObjList m_SourceList;
};

// Joined polylines: the pieces, then the joined polyline as the last object.
class CCommandJion : public CCommandBase {
public:
    std::string GetName() const override { return "_jion 合并-----"; }
    void Redo() override;
    void Undo() override;
};

// A trim: the trimmed object first, then its remaining pieces. Undo leaves the selection alone.
class CCommandCut : public CCommandBase {
public:
    std::string GetName() const override { return "_cut 修剪-----"; }
    void Redo() override;
    void Undo() override;
};

// A break at a node: the broken object first, then its two pieces.
class CCommandBreakNode : public CCommandBase {
public:
    std::string GetName() const override { return "_break 打断节点-----"; }
    void Redo() override;
    void Undo() override;
};
