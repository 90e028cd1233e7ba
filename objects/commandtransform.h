#pragma once
// Commands that transform their objects with the command's record: move, rotate, mirror, reverse the point
// order, stretch. They act on all of their own objects, whatever is selected when they run.
#include "objects/commandbase.h"

class CCommandMove : public CCommandBase {
public:
    std::string GetName() const override;
    void Redo() override;
    // The move with dx, dy negated.
    void Undo() override;
};

class CCommandRotato : public CCommandBase {
public:
    std::string GetName() const override;
    void Redo() override;
    // The rotation with the angle negated.
    void Undo() override;
};

// A mirror is its own inverse.
class CCommandMirror : public CCommandBase {
public:
    std::string GetName() const override { return "镜像"; }
    void Redo() override;
    void Undo() override { Redo(); }
};

// Reversing the point order is its own inverse.
class CCommandReverse : public CCommandBase {
public:
    std::string GetName() const override;
    void Redo() override;
    void Undo() override { Redo(); }
};

// One stretch, or two (X in the record, Y in the second record) for a corner handle. A record whose extent
// is zero before or after the stretch (a flat selection, or a stretch down to nothing) cannot be taken back
// and is passed over on redo and undo alike.
class CCommandStretch : public CCommandBase {
public:
    std::string GetName() const override;
    void Redo() override;
    // The inverse of the record, then the inverse of the second record.
    void Undo() override;
    void SetSecondTransformPar(CTransformPar par);

    // Whether the record stretches between two non-zero extents.
    static bool IsReversible(const CTransformPar& par);
    // The stretch that takes a reversible record back: from the new extent by minus the increment.
    static CTransformPar Inverse(const CTransformPar& par);

private:
    void ApplyIfReversible(const CTransformPar& par, const CTransformPar& applied);

    bool m_bSecondStretch = false;
    CTransformPar m_SecondTransformPar;
};
