/*
 * Defines CImg's special members empty; the interface holds no data.
 */
#include "img.h"

CImg::CImg() = default;

CImg::CImg(const CImg&) {}

CImg& CImg::operator=(const CImg&)
{
    return *this;
}

CImg::~CImg() = default;
