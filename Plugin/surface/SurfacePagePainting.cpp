// The SPACE, TAPE, LIBRARY and LAYERS pages' cards and read-outs.
#include "surface/OrvelSurface.h"

void OrvelSurface::paintEffects (juce::Graphics&)
{
}

void OrvelSurface::paintTape (juce::Graphics&)
{
}

void OrvelSurface::paintProject (juce::Graphics&)
{
}

void OrvelSurface::paintLayers (juce::Graphics&)
{
}
