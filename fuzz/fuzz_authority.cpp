// Fuzz target: the user file Parameter/Authority/Authority.par, read as at start-up.
#include "core/authoritymgr.h"
#include "fuzz/fuzzinput.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzInput("Parameter/Authority/Authority.par", data, size);
    CAuthorityMgr users;
    if (users.SerializeUsers(false)) {
        std::vector<CUserRow> rows;
        users.FillUserList(rows);
        users.Login("admin", "admin");
    }
    return 0;
}
