#pragma once
// The common flows' part of what the mark areas ask upwards (marking/markworkservices.h): the data offsets,
// the stretch switch and the special-object collection mode. The production layer derives from it for the
// components, products and tracks.
#include "marking/markworkservices.h"

class CFlowMarkWorkServices : public CMarkWorkServices {
public:
    Dbxy GetAdjustOffset() override;
    Dbxy GetOffsetWorkPt() override;
    bool IsStretchDataToRealSize() override;
    void SetCollectSpecialObj(bool b) override;
};
