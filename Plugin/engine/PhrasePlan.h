// The phrase plan's four parts, in the order the harmony engine moves through them; the
// published planPart indexes this table.
#pragma once

class PhrasePlan
{
public:
    static constexpr int numStages = 4;
    static const char* const stages[numStages];
};
