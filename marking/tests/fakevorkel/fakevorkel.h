#pragma once
// A recording stand-in of the scan engine for the client's tests: an in-process server library that answers
// "vorkel.vorkel_dll" once registered, writes each member call as one text line ("Marking_end -1 1 8 1 0 none"),
// keeps the vector arrays it is given and fails or answers members as a test scripts it. The test links the
// library too, so it reads the record of the very instance that COM loaded.
#include "platform/com/comtypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CFakeVorkel {
public:
    // Forgets calls, arrays and scripts.
    static void Reset();
    static std::vector<std::string> Calls();
    // The arrays of the Marking_data calls, in order.
    static std::vector<std::vector<double>> DataArrays();
    // The next call of `member` fails with hr; with a description the error information is set.
    static void FailNext(const std::string& member, HRESULT hr, const std::string& description);
    // Marking_end answers with these results, one a call (then 0).
    static void SetEndResults(std::vector<int16_t> results);
    // Engine objects alive now.
    static int LiveObjects();
};
