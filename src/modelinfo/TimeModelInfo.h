#pragma once
// A simple model shown only between two hours of the day, paired with its twin for
// the other part of the day ("_nt" night, "_dy" day).

#include "src/modelinfo/SimpleModelInfo.h"

class CTimeModelInfo : public CSimpleModelInfo
{
public:
    CTimeModelInfo() : CSimpleModelInfo(MITYPE_TIME) {}

    // The time model whose name starts with this one's with "_nt" and "_dy" swapped
    // (what follows the suffix is dropped); its id goes to m_otherModel. Null when the
    // name has neither suffix or no such model is defined.
    CTimeModelInfo* FindOtherTimeModel();

    int32_t m_timeOn = 0;   // hour from which it shows
    int32_t m_timeOff = 0;  // hour from which it hides
    int32_t m_otherModel = -1;
};
