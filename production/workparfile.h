#pragma once
// The cutting program's work-parameter file WorkPar/<program>.txt: one value per line, CR LF each: the product
// count N, the products' base points (x then y, product 1 first), then the laser current (%), the laser
// frequency, the cut speed (mm/s), the cut count and the cycle count. Numbers are written as a text stream
// writes them by default (6 significant digits, the shorter of fixed and exponent form, no trailing zeros).
#include "core/geometry.h"

#include <string>
#include <vector>

struct CWorkParValues {
    std::vector<Dbxy> m_BasePts;  // mm, one per product
    double m_Current = 0.0;       // %
    int m_Frequency = 0;
    float m_Speed = 0.0f;         // mm/s
    int m_CutCnt = 0;
    int m_CycleCnt = 0;
};

// The file's text.
std::string FormatWorkPar(const CWorkParValues& values);

enum class EWorkParRead { OK, COUNT_MISMATCH, NOT_A_NUMBER };
// Reads the lines over `values` (which holds the current values): a value whose line is missing keeps its
// current value and lines after the cycle count are ignored. The first line must give values.m_BasePts's size
// (COUNT_MISMATCH otherwise); every line present must begin with a finite number, the cut speed's with one
// that its float holds (NOT_A_NUMBER otherwise).
// Unless the result is OK, `values` is unchanged. `readCnt` gets the number of values read after the count.
EWorkParRead ParseWorkPar(const std::vector<std::string>& lines, CWorkParValues& values, int& readCnt);
