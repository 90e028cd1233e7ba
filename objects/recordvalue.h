#pragma once
// Reading optional values of an object or point record: each takes the value of the first record with the
// tag and returns true, or leaves the value as it was and returns false when the block has no such record.
#include "core/taggedvalue.h"

inline bool FindRecordValue(const TaggedValueBlock& block, int tag, int& value)
{
    const int idx = block.FindTag(tag);
    if (idx >= 0)
        value = block.GetValue(idx).GetInt();
    return idx >= 0;
}

inline bool FindRecordValue(const TaggedValueBlock& block, int tag, double& value)
{
    const int idx = block.FindTag(tag);
    if (idx >= 0)
        value = block.GetValue(idx).GetDouble();
    return idx >= 0;
}

inline bool FindRecordValue(const TaggedValueBlock& block, int tag, bool& value)
{
    const int idx = block.FindTag(tag);
    if (idx >= 0)
        value = block.GetValue(idx).GetFlag();
    return idx >= 0;
}
