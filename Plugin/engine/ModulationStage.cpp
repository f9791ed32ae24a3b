// The callback's side of the modulation: the LFO and route stages, and the followers after the loop.
#include "core/OrvelProcessor.h"

#include "engine/SilenceShortcuts.h"

namespace
{
// The indexed ids of the LFOs and routes, taken from their family table once.
struct ModulationIds
{
    const char* clock[Modulation::numLfos];
    const char* restart[Modulation::numLfos];
    const char* phase[Modulation::numLfos];
    const char* route[Modulation::numRoutes][4];  // source, destination, depth, on
};

const ModulationIds& modulationIds()
{
    static const ModulationIds ids = []
    {
        ModulationIds table {};
        for (int i = 0; i < Modulation::numLfos; ++i)
        {
            table.clock[i] = OrvelProcessor::indexedId ("lfoClock", i, 0);
            table.restart[i] = OrvelProcessor::indexedId ("lfoRestart", i, 0);
            table.phase[i] = OrvelProcessor::indexedId ("lfoPhase", i, 0);
        }
        for (int i = 0; i < Modulation::numRoutes; ++i)
            for (int j = 0; j < 4; ++j)
                table.route[i][j] = OrvelProcessor::indexedId ("response", i, j);
        return table;
    }();
    return ids;
}
}

void OrvelProcessor::lfoStage()
{
    const auto& ids = modulationIds();
    // The LFOs' settings are raw values: read again only after a parameter write.
    auto& key = stageKeys[settledLfos];
    if (! SilenceShortcuts::enabled || key.writes != blockWrites)
    {
        key.writes = blockWrites;
        for (int i = 0; i < Modulation::numLfos; ++i)
        {
            auto& lfo = lfoSettings[i];
            lfo.rate = rawValue (lfoIds[i][0]);
            lfo.shape = (int) rawValue (lfoIds[i][1]);
            lfo.target = (int) rawValue (lfoIds[i][2]);
            lfo.depth = rawValue (lfoIds[i][3]);
            lfo.clock = (int) rawValue (ids.clock[i]);
            lfo.restart = rawValue (ids.restart[i]) > 0.5f;
            lfo.phaseDegrees = rawValue (ids.phase[i]);
        }
    }
    modulation.runLfos (lfoSettings, block.preReadPlaying, block.preReadPosition, block.numSamples, preparedSampleRate);
    for (int i = 0; i < Modulation::numLfos; ++i)
        lfoValues[i] = modulation.lfoValues[i];
}

void OrvelProcessor::routeStage()
{
    const auto& ids = modulationIds().route;
    auto& key = stageKeys[settledRoutes];
    if (! SilenceShortcuts::enabled || key.writes != blockWrites)
    {
        key.writes = blockWrites;
        for (int i = 0; i < Modulation::numRoutes; ++i)
        {
            auto& route = routeSettings[i];
            route.source = (int) rawValue (ids[i][0]);
            route.target = (int) rawValue (ids[i][1]);
            route.depth = rawValue (ids[i][2]);
            route.on = rawValue (ids[i][3]) > 0.5f;
        }
    }
    // Last block's destinations leave the bits (an index that reads its bit set is looked up in
    // full, so a bit left over by preparation only costs the lookup).
    for (int a = 0; a < modulation.numActive; ++a)
        if ((unsigned) modulatedIndices[a] < (unsigned) (64 * modulatedBitWords))
            modulatedBits[modulatedIndices[a] >> 6] &= ~(uint64_t { 1 } << (modulatedIndices[a] & 63));
    modulation.runRoutes (routeSettings);
    for (int i = 0; i < Modulation::numRoutes; ++i)
        routeValues[i] = modulation.routeValues[i];

    // Each moved destination's parameter, so that a read finds its offset by index; a
    // destination without a parameter matches no read.
    for (int a = 0; a < modulation.numActive; ++a)
    {
        const int index = parameterTable.indexOfLasting (modTargetIds[modulation.active[a]]);
        modulatedIndices[a] = index >= 0 ? index : -2;
        if ((unsigned) index < (unsigned) (64 * modulatedBitWords))
            modulatedBits[index >> 6] |= uint64_t { 1 } << (index & 63);
    }
}

void OrvelProcessor::responseFollowerStage (int numSamples)
{
    modulation.updateFollowers (block.impactStrength, collisionImpacts() - block.impactsAtSetUp, block.inputPeak,
                                numSamples, preparedSampleRate);
}

