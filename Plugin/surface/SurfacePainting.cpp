// The surface's own painting: everything that is not a child control.
#include "surface/OrvelSurface.h"

void OrvelSurface::paint (juce::Graphics& g)
{
    switch (page)
    {
        case 2:  paintEffects (g); break;
        case 3:  paintTape (g); break;
        case 4:  paintProject (g); break;
        case 5:  paintLayers (g); break;
        case 9:  paintDrums (g); break;
        case 10: paintEvolution (g); break;
        default: break;
    }
}
