/*
 * Holds the single definition of the stage-name table that the header only declares.
 */
#include "engine/PhrasePlan.h"

const char* const PhrasePlan::stages[numStages] = { "SETTLE", "BUILD", "OPEN", "RETURN" };
