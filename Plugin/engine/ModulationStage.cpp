// The callback's side of the modulation: the LFO and route stages, and the followers after the loop.
#include "core/OrvelProcessor.h"

void OrvelProcessor::lfoStage()
{
    Modulation::Lfo lfos[Modulation::numLfos];
    for (int i = 0; i < Modulation::numLfos; ++i)
    {
        auto& lfo = lfos[i];
        lfo.rate = rawValue (lfoIds[i][0]);
        lfo.shape = (int) rawValue (lfoIds[i][1]);
        lfo.target = (int) rawValue (lfoIds[i][2]);
        lfo.depth = rawValue (lfoIds[i][3]);
        lfo.clock = (int) rawValue (indexedId ("lfoClock", i, 0));
        lfo.restart = rawValue (indexedId ("lfoRestart", i, 0)) > 0.5f;
        lfo.phaseDegrees = rawValue (indexedId ("lfoPhase", i, 0));
    }
    modulation.runLfos (lfos, block.preReadPlaying, block.preReadPosition, block.numSamples, preparedSampleRate);
    for (int i = 0; i < Modulation::numLfos; ++i)
        lfoValues[i] = modulation.lfoValues[i];
}

void OrvelProcessor::routeStage()
{
    Modulation::Route routes[Modulation::numRoutes];
    for (int i = 0; i < Modulation::numRoutes; ++i)
    {
        auto& route = routes[i];
        route.source = (int) rawValue (indexedId ("response", i, 0));
        route.target = (int) rawValue (indexedId ("response", i, 1));
        route.depth = rawValue (indexedId ("response", i, 2));
        route.on = rawValue (indexedId ("response", i, 3)) > 0.5f;
    }
    modulation.runRoutes (routes);
    for (int i = 0; i < Modulation::numRoutes; ++i)
        routeValues[i] = modulation.routeValues[i];

    // Each moved destination's parameter, for the range conversion of its reads.
    for (int a = 0; a < modulation.numActive; ++a)
        modulatedParameters[a] = parameterTable.parameter (modTargetIds[modulation.active[a]]);
}

void OrvelProcessor::responseFollowerStage (int numSamples)
{
    modulation.updateFollowers (block.impactStrength, collisionImpacts() - block.impactsAtSetUp, block.inputPeak,
                                numSamples, preparedSampleRate);
}

// The collision engine's running impact counter; nothing counts until the collision engine plays.
uint64_t OrvelProcessor::collisionImpacts() const { return 0; }
