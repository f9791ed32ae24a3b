// The callback's side of the modulation: the LFO and route stages, and the followers after the loop.
#include "core/OrvelProcessor.h"

#include "engine/SilenceShortcuts.h"
#include "engine/StillBlocks.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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

// The phases alone of LFOs that are all free sines left to their readers (Modulation::phasesAlone),
// stepped as runLfos steps them, bit for bit: a phase plus its step in [+0, 2) less 0 or 1. False,
// and nothing changed, when a sum lies elsewhere (a negative, a NaN, 2 or more): runLfos then
// takes the whole way.
typedef double Double2 __attribute__ ((vector_size (16)));
typedef int64_t Bits2 __attribute__ ((vector_size (16)));
static_assert (Modulation::numLfos % 2 == 0);
constexpr uint64_t twoBits = 0x4000000000000000ull;   // below it lie exactly the doubles in [+0, 2)

// x less 1 where x >= 1, lane by lane: a phase in [+0, 1) less +0 is itself, so this is the
// step's own choice.
Double2 fraction (Double2 x) noexcept
{
    return x - (Double2) ((Bits2) (x >= 1.0) & (Bits2) Double2 { 1.0, 1.0 });
}

// Pair by pair: one copy of the whole may become a string move.
void storePairs (double* to, const Double2 (&pairs)[Modulation::numLfos / 2]) noexcept
{
    for (int k = 0; k < Modulation::numLfos / 2; ++k)
        std::memcpy (to + 2 * k, pairs + k, sizeof (pairs[k]));
}

// `shown`: also each phase as the interface is shown it (the stepped phase plus its offset, taken
// the same way), with every sine left to its reader, as runLfos leaves them.
template <bool shown>
bool stepPhasesAlone (Modulation& m) noexcept
{
    Double2 next[Modulation::numLfos / 2], read[Modulation::numLfos / 2];
    Bits2 sums {};
    for (int i = 0; i < Modulation::numLfos; i += 2)
    {
        Double2 phase;
        std::memcpy (&phase, m.phases + i, sizeof (phase));
        const Double2 q = phase + Double2 { m.derived[i].increment, m.derived[i + 1].increment };
        next[i / 2] = fraction (q);
        sums |= (Bits2) q;
        if (shown)
        {
            const Double2 r = next[i / 2] + Double2 { m.derived[i].phaseOffset, m.derived[i + 1].phaseOffset };
            read[i / 2] = fraction (r);
            sums |= (Bits2) r;
        }
    }
    if ((uint64_t) (sums[0] | sums[1]) >= twoBits)
        return false;
    storePairs (m.phases, next);
    if (shown)
    {
        storePairs (m.readPhases, read);
        for (int i = 0; i < Modulation::numLfos; ++i)
        {
            m.deferred[i] = true;
            m.lfoValues[i] = 0.0f;
        }
    }
    return true;
}

// A block that publishes, with the LFOs only stepping their phases: those steps, and the readouts
// the LFO and route stages would store (false, and nothing changed, as stepPhasesAlone).
// Every LFO is a sine left to its reader, so each shows its phase, and so does each route reading
// one; a route reading a follower shows the follower, as no route moves an offset.
__attribute__ ((noinline)) bool stepAndShowPhasesAlone (OrvelProcessor& p) noexcept
{
    auto& m = p.modulation;
    if (! stepPhasesAlone<true> (m))
        return false;
    const auto& routeSettings = p.routeSettings;
    auto& lfoValues = p.lfoValues;
    auto& routeValues = p.routeValues;
    for (int i = 0; i < Modulation::numLfos; ++i)
        lfoValues[i].storeSinePhase (m.readPhases[i], std::memory_order_relaxed);
    for (int i = 0; i < Modulation::numRoutes; ++i)
    {
        const int source = std::clamp (routeSettings[i].source, 0, Modulation::firstLfoSource + Modulation::numLfos - 1);
        if (routeSettings[i].source >= Modulation::firstLfoSource)
        {
            m.routeValues[i] = 0.0f;
            routeValues[i].storeSinePhase (m.readPhases[source - Modulation::firstLfoSource], std::memory_order_relaxed);
        }
        else
        {
            m.routeValues[i] = m.followers[source];
            routeValues[i].store (m.routeValues[i], std::memory_order_relaxed);
        }
    }
    return true;
}
}

bool OrvelProcessor::StillBlocks::stepLfoPhasesAlone (OrvelProcessor& p) noexcept
{
    // Held settings (as the LFO stage finds them) under which the LFOs only step free sines'
    // phases and nothing moves an offset: the route stage would only clear the moved
    // destinations. In a block that publishes nothing, no one reads the LFOs' values, read
    // phases or deferrals before a block that works them out again; one that publishes takes
    // them as the LFO stage would and shows what the two stages would show.
    auto& m = p.modulation;
    auto* s = p.stillBlocks.get();
    if (s == nullptr)
        return false;
    if (! (SilenceShortcuts::enabled && SilenceShortcuts::stillBlocks))
    {
        s->lfoAloneWrites = ~uint64_t {};
        return false;
    }
    // After a block that stepped the phases alone, only a write or another block length can end
    // the run: the rest of what it checked moves only in the LFO and route stages and in
    // preparation, which the run passes over or starts afresh.
    const bool carried = s->lfoAloneWrites == p.blockWrites && p.block.numSamples == m.derivedSamples;
    if (! carried
        && ! (p.stageKeys[settledLfos].writes == p.blockWrites && p.stageKeys[settledRoutes].writes == p.blockWrites && m.phasesAlone
              && ! m.lfosMoveOffsets && ! m.routesMoveOffsets && m.numTouched == 0 && p.callbackCache.heldNumActive == 0
              && p.block.numSamples == m.derivedSamples && p.preparedSampleRate == m.derivedRate))
    {
        s->lfoAloneWrites = ~uint64_t {};
        return false;
    }
    if (! (s->publishes ? stepAndShowPhasesAlone (p) : stepPhasesAlone<false> (m)))
    {
        s->lfoAloneWrites = ~uint64_t {};
        return false;
    }
    s->lfoAloneWrites = p.blockWrites;
    m.wasPlaying = p.block.preReadPlaying;
    m.numActive = 0;
    p.block.modulationHeld = true;
    return true;
}

void OrvelProcessor::lfoStage()
{
    const auto& ids = modulationIds();
    // The LFOs' and routes' settings are raw values: read again only after a parameter write
    // (the routes' here too: which LFO values they read decides which the LFOs work out).
    auto& key = stageKeys[settledLfos];
    auto& routeKey = stageKeys[settledRoutes];
    const bool held = SilenceShortcuts::enabled && key.writes == blockWrites && routeKey.writes == blockWrites;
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
    if (! SilenceShortcuts::enabled || routeKey.writes != blockWrites)
    {
        routeKey.writes = blockWrites;
        for (int i = 0; i < Modulation::numRoutes; ++i)
        {
            auto& route = routeSettings[i];
            route.source = (int) rawValue (ids.route[i][0]);
            route.target = (int) rawValue (ids.route[i][1]);
            route.depth = rawValue (ids.route[i][2]);
            route.on = rawValue (ids.route[i][3]) > 0.5f;
        }
    }
    // The LFOs whose value a route moves a destination by (as the routes take their source);
    // with the settings held the LFOs keep what they worked out from it.
    uint32_t valuesRead = 0;
    if (! held)
        for (const auto& route : routeSettings)
            if (route.on && route.depth != 0.0f && std::clamp (route.target, 0, Modulation::numTargets - 1) != 0
                && route.source >= Modulation::firstLfoSource)
                valuesRead |= 1u << (std::min (route.source, Modulation::firstLfoSource + Modulation::numLfos - 1) - Modulation::firstLfoSource);
    if (! SilenceShortcuts::enabled)
        valuesRead = ~0u;
    modulation.runLfos (lfoSettings, block.preReadPlaying, block.preReadPosition, block.numSamples, preparedSampleRate, valuesRead,
                        held);
    block.modulationHeld = held;
    if (! StillBlocks::publishing (*this))
        return;
    // The interface works out a sine left unworked from its phase, to the same bits.
    for (int i = 0; i < Modulation::numLfos; ++i)
    {
        if (modulation.deferred[i])
            lfoValues[i].storeSinePhase (modulation.readPhases[i], std::memory_order_relaxed);
        else
            lfoValues[i].store (modulation.lfoValues[i], std::memory_order_relaxed);
    }
}

void OrvelProcessor::routeStage()
{
    auto& c = callbackCache;
    const bool publishes = StillBlocks::publishing (*this);
    // Settings held under which nothing moves an offset, as last block: the routes only show
    // their sources, which matters only to a block that publishes them.
    if (SilenceShortcuts::enabled && block.modulationHeld && ! modulation.routesMoveOffsets && ! modulation.lfosMoveOffsets
        && c.heldNumActive == 0 && ! publishes)
    {
        modulation.numActive = 0;
        return;
    }
    modulation.runRoutes (routeSettings, block.modulationHeld);
    for (int i = 0; i < Modulation::numRoutes && publishes; ++i)
    {
        // A route reading a sine left unworked shows that sine.
        const int source = std::clamp (routeSettings[i].source, 0, Modulation::firstLfoSource + Modulation::numLfos - 1);
        if (routeSettings[i].source >= Modulation::firstLfoSource && modulation.deferred[source - Modulation::firstLfoSource])
            routeValues[i].storeSinePhase (modulation.readPhases[source - Modulation::firstLfoSource], std::memory_order_relaxed);
        else
            routeValues[i].store (modulation.routeValues[i], std::memory_order_relaxed);
    }

    // The moved destinations as a list and offsets the block stages compare with last block's:
    // a stage whose reads took no offset that moved, with the set of moved destinations the
    // same, reads what it read then.
    const int numActive = modulation.numActive;
    const bool setMoved = ! SilenceShortcuts::enabled || numActive != c.heldNumActive
                          || ! std::equal (modulation.active, modulation.active + numActive, c.heldActive);
    for (int a = 0; a < numActive; ++a)
    {
        const int target = modulation.active[a];
        const float offset = modulation.offsets[target];
        if (std::memcmp (&offset, &c.heldOffsets[target], sizeof (offset)) != 0)
        {
            offsetMovedAt[target] = blockCount;
            c.heldOffsets[target] = offset;
            c.heldSince = blockCount;
        }
    }
    if (! setMoved)
        return;
    activeSetMovedAt = blockCount;
    c.heldSince = blockCount;

    // Last block's destinations leave the bits (an index that reads its bit set is looked up in
    // full, so a bit left over by preparation only costs the lookup).
    for (int a = 0; a < c.heldNumActive; ++a)
        if ((unsigned) modulatedIndices[a] < (unsigned) (64 * modulatedBitWords))
            modulatedBits[modulatedIndices[a] >> 6] &= ~(uint64_t { 1 } << (modulatedIndices[a] & 63));
    std::copy (modulation.active, modulation.active + numActive, c.heldActive);
    c.heldNumActive = numActive;

    // Each moved destination's parameter, so that a read finds its offset by index; a
    // destination without a parameter matches no read.
    for (int a = 0; a < numActive; ++a)
    {
        const int index = parameterTable.indexOfLasting (modTargetIds[modulation.active[a]]);
        modulatedIndices[a] = index >= 0 ? index : -2;
        if ((unsigned) index < (unsigned) (64 * modulatedBitWords))
            modulatedBits[index >> 6] |= uint64_t { 1 } << (index & 63);
    }
}

