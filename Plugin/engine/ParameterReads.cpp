// The three ways the audio callback reads a parameter: raw, effective and modulated.
#include "core/OrvelProcessor.h"

#include "engine/SilenceShortcuts.h"
#include "engine/StillBlocks.h"

// Every id the callback reads is a literal, an id table's entry or an id builder's result:
// resolved on its first read, then found by its address. A missing id reads 0.

float OrvelProcessor::effectiveValue (const char* id) const
{
    if (rawEffective && (SilenceShortcuts::enabled || block.plainReads))
        return parameterTable.lastingValue (id);
    return effectiveValue (parameterTable.indexOfLasting (id));
}

void OrvelProcessor::decidePlainReads() noexcept
{
    const auto& s = sceneBlock;
    // Every pending value negative: their AND is too.
    int pending = -1;
    for (int i = 0; i < numMidiTargets; ++i)
        pending &= s.midi.value[i];
    const bool raw = ! s.active && pending < 0;
    rawEffective = raw;
    block.plainReads = raw && modulation.numActive == 0;
}

// What the listener hears before modulation: the scene morph where it governs the control,
// else a controller value the timer has not forwarded yet, else the parameter itself. Uses the
// morph and MIDI state that the block's scene stages decided.
float OrvelProcessor::effectiveValue (int parameterIndex) const
{
    if (! juce::isPositiveAndBelow (parameterIndex, (int) controlRoles.size()))
        return parameterTable.raw (parameterIndex)->load();

    const auto role = controlRoles[(size_t) parameterIndex];
    const auto& s = sceneBlock;
    if (s.active && role.sceneSlot >= 0)
    {
        const bool pickedUp = role.midiTarget >= 0 && s.midi.pickup[role.midiTarget];
        const bool overridden = role.editBit >= 0 && (s.overrides >> role.editBit & 1u) != 0;
        if (! pickedUp && ! overridden)
        {
            const float a = audioSceneA[role.sceneSlot], b = audioSceneB[role.sceneSlot];
            return a + (b - a) * s.morph;
        }
    }
    if (role.midiTarget >= 0 && s.midi.value[role.midiTarget] >= 0)
        return s.midi.plain[role.midiTarget];
    return parameterTable.raw (parameterIndex)->load();
}

namespace
{
// A read of a parameter some destination may move this block, or of reads that are not the
// raw values: kept out of line so that the common read needs no frame.
__attribute__ ((noinline)) float modulatedOrEffective (const OrvelProcessor& p, int index)
{
    const auto word = (unsigned) index >> 6;
    if (SilenceShortcuts::enabled && word < (unsigned) OrvelProcessor::modulatedBitWords
        && (p.modulatedBits[word] >> (index & 63) & 1u) == 0)
        return p.effectiveValue (index);
    const float value = p.effectiveValue (index);
    // Only destinations with a non-zero offset this block are converted; every other read is
    // the effective value bit for bit, choices and switches included.
    const auto& modulation = p.modulation;
    for (int a = 0; a < modulation.numActive; ++a)
    {
        if (p.modulatedIndices[a] != index)
            continue;
        // The running block stage notes the offset it took (see stageMoved).
        const int target = modulation.active[a];
        if (p.readTargets != nullptr)
            p.readTargets[target >> 6] |= uint64_t { 1 } << (target & 63);
        const auto& range = p.parameterTable.parameter (index)->getNormalisableRange();
        const float normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (value));
        return range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised + modulation.offsets[target]));
    }
    return value;
}
}

float OrvelProcessor::modulatedRead (const char* id) const
{
    const int index = parameterTable.indexOfLasting (id);
    // A parameter no destination moves this block reads its effective value: with the reads
    // raw, the parameter itself.
    const auto word = (unsigned) index >> 6;
    if (SilenceShortcuts::enabled && rawEffective && word < (unsigned) modulatedBitWords
        && (modulatedBits[word] >> (index & 63) & 1u) == 0)
        return parameterTable.raw (index)->load();
    return modulatedOrEffective (*this, index);
}

void OrvelProcessor::StillBlocks::readDesignerModulation (OrvelProcessor& p, int layer, SynthDesigner::Settings& s)
{
    using Reads = DesignerReads;
    // Read r is oscillator r / 3's position, width or warp.
    constexpr SynthDesigner::OscField fields[3] = { SynthDesigner::fieldPosition, SynthDesigner::fieldWidth, SynthDesigner::fieldWarp };
    const auto idOf = [layer, &fields] (int r) { return SynthDesigner::oscIds[layer][r / 3][fields[r % 3]]; };
    const auto field = [&s] (int r) -> float&
    {
        auto& o = s.oscillators[r / 3];
        return r % 3 == 0 ? o.position : r % 3 == 1 ? o.width : o.warp;
    };
    auto* still = p.stillBlocks.get();
    if (still == nullptr || ! SilenceShortcuts::enabled || ! keepsDesignerReads)
    {
        for (int r = 0; r < Reads::numReads; ++r)
            field (r) = p.modulatedRead (idOf (r));
        return;
    }
    auto& kept = still->designerReads[layer];
    if (p.rawEffective && kept.writes == p.blockWrites && p.activeSetMovedAt <= kept.readAt)
    {
        // Only a read whose offset moved since reads anew.
        for (int t = 0; t < kept.numTaken; ++t)
            if (p.offsetMovedAt[kept.takenTarget[t]] > kept.readAt)
                kept.values[kept.takenRead[t]] = p.modulatedRead (idOf (kept.takenRead[t]));
        kept.readAt = p.blockCount;
        for (int r = 0; r < Reads::numReads; ++r)
            field (r) = kept.values[r];
        return;
    }
    // Every read anew, each noting the destination it took an offset from, if any.
    auto* const stageTargets = p.readTargets;
    kept.numTaken = 0;
    for (int r = 0; r < Reads::numReads; ++r)
    {
        uint64_t taken[2] {};
        p.readTargets = taken;
        kept.values[r] = field (r) = p.modulatedRead (idOf (r));
        if ((taken[0] | taken[1]) == 0)
            continue;
        kept.takenRead[kept.numTaken] = (uint8_t) r;
        kept.takenTarget[kept.numTaken++] = (uint16_t) (taken[0] != 0 ? __builtin_ctzll (taken[0]) : 64 + __builtin_ctzll (taken[1]));
    }
    p.readTargets = stageTargets;
    // Reads that are not the raw values (a scene morph, a pending controller) are kept for no block.
    kept.writes = p.rawEffective ? p.blockWrites : ~uint64_t {};
    kept.readAt = p.blockCount;
}
