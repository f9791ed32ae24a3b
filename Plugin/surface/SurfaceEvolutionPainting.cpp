// The EVOLVE page's cards and read-outs.
#include "surface/OrvelSurface.h"

void OrvelSurface::paintEvolution (juce::Graphics&)
{
}
