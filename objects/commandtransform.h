#pragma once
// Commands that transform their objects with the command's record: move, rotate, mirror, reverse the point
// order, stretch. They act on all of their own objects, whatever is selected when they run.
#include "objects/commandbase.h"

// Undo gives back the coordinates from before the move, exactly (a move by -dx would round them), unless
// there were too many to keep (CCommandBase::KeepCoordsForUndo): then it moves by -dx, -dy.
class CCommandMove : public CCommandBase {
public:
    std::string GetName() const override;
    void Redo() override;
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
// is zero or no finite number before or after the stretch (a flat selection, a stretch down to nothing) is
// passed over. Undo gives back the coordinates from before the stretch, exactly: an inverse stretch would
// lose what a stretch down rounded away, and overflow where a stretch up was large. Only where there were too
// many to keep (CCommandBase::KeepCoordsForUndo) undo takes the inverse stretches.
class CCommandStretch : public CCommandBase {
public:
    std::string GetName() const override;
    void Redo() override;
    void Undo() override;
    void SetSecondTransformPar(CTransformPar par);

    // Whether the record stretches between two non-zero finite extents.
    static bool IsApplicable(const CTransformPar& par);
    // The stretch that takes an applicable record back: from the new extent by minus the increment.
    static CTransformPar Inverse(const CTransformPar& par);

private:
    void ApplyIfApplicable(const CTransformPar& par) const;

    bool m_bSecondStretch = false;
    CTransformPar m_SecondTransformPar;
};
