/*
 * Finds a time model's day or night twin by name and remembers its id, taking the first match in
 * id order.
 */
#include "src/modelinfo/TimeModelInfo.h"

#include <cstring>

#include "src/modelinfo/ModelInfo.h"

CTimeModelInfo* CTimeModelInfo::FindOtherTimeModel()
{
    char name[kModelNameSize];
    memcpy(name, m_name, sizeof name);
    name[kModelNameSize - 1] = '\0';
    // All four bytes fit, terminator included, because a match ends before the final zero.
    if (char* night = strstr(name, "_nt"))
        memcpy(night, "_dy", 4);
    else if (char* day = strstr(name, "_dy"))
        memcpy(day, "_nt", 4);
    else
        return nullptr;
    const size_t length = strlen(name);
    for (int32_t id = 0; id < kNumModelInfos; ++id) {
        CBaseModelInfo* other = CModelInfo::GetModelInfo(id);
        if (other && other->m_type == MITYPE_TIME && strncmp(other->m_name, name, length) == 0) {
            m_otherModel = id;
            return static_cast<CTimeModelInfo*>(other);
        }
    }
    return nullptr;
}
