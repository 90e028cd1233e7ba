// Fuzz target: the bytes of one .var parameter file, decoded as each member type.
#include "core/propertie.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Each member type decodes the same bytes into its own local, and only a decode that succeeds is
// encoded back; the atomic flag is decoded separately after the loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    int intValue = 0;
    double doubleValue = 0.0;
    std::string textValue;
    bool boolValue = false;
    std::atomic<bool> flagValue{false};
    COLORREF colourValue = 0;
    // Pairs the address of a local with the type tag it is decoded as; the pointer must match the
    // tag, so &textValue goes only with PROP_TEXT.
    struct Member {
        void* pMember;
        int type;
    };
    const Member members[] = {{&intValue, PROP_INT},   {&doubleValue, PROP_DOUBLE}, {&textValue, PROP_TEXT},
                              {&boolValue, PROP_BOOL}, {&colourValue, PROP_COLOR}};
    for (const Member& m : members) {
        CPropertie item;
        item.SetMember(m.pMember).SetType(m.type);
        if (item.DecodeMember(bytes))
            item.EncodeMember();
    }
    // SetAtomicBool marks the member as a std::atomic<bool> rather than a plain bool; the result
    // of this decode is not checked.
    CPropertie flag;
    flag.SetMember(&flagValue).SetType(PROP_BOOL).SetAtomicBool();
    flag.DecodeMember(bytes);
    return 0;
}
