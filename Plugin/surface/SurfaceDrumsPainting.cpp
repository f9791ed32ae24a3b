// The DRUMS page's cards and read-outs.
#include "surface/OrvelSurface.h"

void OrvelSurface::paintDrums (juce::Graphics&)
{
}
