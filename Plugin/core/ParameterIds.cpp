// Parameter id tables and the two id builders for indexed families.
#include "core/OrvelProcessor.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// One size serves the six families, so it is the largest extent in use: walls need 64 rows and
// phrase steps need 6 columns. Smaller families leave slots whose text exists but for which the
// layout creates no parameter, "lfoClock40_3" for example. Passing the range check in indexedId
// means the slot is in the table, not that a parameter has that id.
constexpr int familyRows = 64;
constexpr int familyColumns = 6;
constexpr int numFamilies = 6;
// Position is the family number that the switch in indexedId assigns, so reordering or adding a
// name means changing the matching case too. These words also become the front of the parameter
// ids, so renaming one renames its parameters. The longest result, "lfoRestart63_5", takes 14
// characters plus the terminator, inside the 24 that FamilyTable allows.
constexpr const char* familyNames[numFamilies] = { "phrase", "wall", "response", "lfoClock", "lfoRestart", "lfoPhase" };

// Every id a family can have, built once on first use; lookups after that only read,
// so the audio thread may call the builders freely.
using FamilyTable = std::array<std::array<std::array<char, 24>, familyColumns>, familyRows>;

// The tables have static lifetime and are not rewritten after they are built, which is what lets
// indexedId return bare char pointers that callers may keep.
const std::array<FamilyTable, numFamilies>& familyTables()
{
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait. The first call allocates and formats 6 * 64 * 6 = 2304 strings, so it costs far
    // more than later ones. layout() calls indexedId while it creates parameters, so building a
    // layout also fills the tables.
    static const auto all = []
    {
        // The set takes 2304 * 24 = 55296 bytes, so it is built on the heap instead of on the
        // stack of whichever thread calls first.
        auto tables = std::make_unique<std::array<FamilyTable, numFamilies>>();
        for (int f = 0; f < numFamilies; ++f)
            for (int i = 0; i < familyRows; ++i)
                for (int j = 0; j < familyColumns; ++j)
                    std::snprintf ((*tables)[(size_t) f][(size_t) i][(size_t) j].data(), 24, "%s%d_%d", familyNames[f], i, j);
        // Moves the pointer into the static, so the strings keep the addresses they were formatted
        // at.
        return tables;
    }();
    return *all;
}

// Returned for out-of-range requests: no parameter has this id, so lookups by it find nothing.
constexpr const char* unknownId = "unknownParameter";
}

// Turns the name into a family number, checks both indices and returns a pointer to ready-made
// text. With ("lfoRestart", 2, 0) the fourth letter R picks family 4, the comparison confirms it,
// and slot [4][2][0] holds "lfoRestart2_0". Indices start at 0, and the table keeps ownership of
// the text.
const char* OrvelProcessor::indexedId (const char* name, int i, int j)
{
    const auto& all = familyTables();
    // The audio thread builds ids every block: one text comparison, with the one family the
    // first letters can name.
    int family = -1;
    // A null name leaves family at -1 and ends as unknownId. So does an empty name, whose first
    // character is the terminator and matches no case.
    if (name != nullptr)
    {
        switch (name[0])
        {
            case 'p': family = 0; break;
            case 'w': family = 1; break;
            case 'r': family = 2; break;
            // Three families begin with "lfo", so the fourth character decides between them. The
            // && chain stops at the first mismatch, so a name as short as "l" is not read past its
            // terminator. A plain "lfo" gets 5 here and is rejected by the comparison below.
            case 'l': family = name[1] == 'f' && name[2] == 'o' ? (name[3] == 'C' ? 3 : name[3] == 'R' ? 4 : 5) : -1; break;
            default: break;
        }
        // The letters nominate a candidate and no more; without this test "pan" would pass for
        // "phrase" and come back as a real id.
        if (family >= 0 && std::strcmp (name, familyNames[family]) != 0)
            family = -1;
    }

    // Must come before the casts to size_t below, because a negative int would turn into a huge
    // index there.
    const bool valid = family >= 0 && i >= 0 && i < familyRows && j >= 0 && j < familyColumns;
    jassert (valid);
    // jassert does nothing in a release build, so this return is what keeps a bad request out of
    // the table. The caller still gets a non-null string.
    if (! valid)
        return unknownId;
    return all[(size_t) family][(size_t) i][(size_t) j].data();
}

// Both numbers start at 0, so (0, 8) gives "drumStep0_8", which the layout labels "Kick step 9".
// Lanes run kick, low tom, mid tom, high tom, as in drumLevelIds, drumTuneIds and drumRingIds.
const char* OrvelProcessor::drumStepId (int lane, int step)
{
    // Built once like the family tables, but at 4 * 16 * 16 = 1024 bytes it sits directly in the
    // static without a heap block. The longest id, "drumStep3_15", needs 13 of the 16 characters
    // with its terminator.
    static const auto ids = []
    {
        std::array<std::array<std::array<char, 16>, 16>, 4> table {};
        for (int l = 0; l < 4; ++l)
            for (int s = 0; s < 16; ++s)
                std::snprintf (table[(size_t) l][(size_t) s].data(), 16, "drumStep%d_%d", l, s);
        return table;
    }();
    const bool valid = lane >= 0 && lane < 4 && step >= 0 && step < 16;
    jassert (valid);
    if (! valid)
        return unknownId;
    return ids[(size_t) lane][(size_t) step].data();
}

// Rows count from 0 while the text counts from 1, so row 0 holds "lfo1Rate". The clock, restart
// and phase ids of that same LFO come from indexedId and count from 0, as in "lfoClock0_0". addLfo
// reads the columns by position.
const char* const OrvelProcessor::lfoIds[6][4] = {
    { "lfo1Rate", "lfo1Shape", "lfo1Target", "lfo1Depth" },
    { "lfo2Rate", "lfo2Shape", "lfo2Target", "lfo2Depth" },
    { "lfo3Rate", "lfo3Shape", "lfo3Target", "lfo3Depth" },
    { "lfo4Rate", "lfo4Shape", "lfo4Target", "lfo4Depth" },
    { "lfo5Rate", "lfo5Shape", "lfo5Target", "lfo5Depth" },
    { "lfo6Rate", "lfo6Shape", "lfo6Target", "lfo6Depth" },
};

// Layer order: Asterism, Pad, Drums, Grains, Bass, Atmosphere, Input; columns delay, shimmer, space.
const char* const OrvelProcessor::layerSendIds[7][3] = {
    { "asterDelaySend", "asterShimmerSend", "asterSpaceSend" },
    { "padDelaySend", "padShimmerSend", "padSpaceSend" },
    { "drumDelaySend", "drumShimmerSend", "drumSpaceSend" },
    { "grainDelaySend", "grainShimmerSend", "grainSpaceSend" },
    { "bassDelaySend", "bassShimmerSend", "bassSpaceSend" },
    { "textureDelaySend", "textureShimmerSend", "textureSpaceSend" },
    { "inputDelaySend", "inputShimmerSend", "inputSpaceSend" },
};

// Mixer channel order: Grains, Asterism, Pad, Atmosphere, Input, FX return, Bass, Drums.
const char* const OrvelProcessor::filterHighIds[8] = { "grainHP", "asterHP", "padHP", "textureHP", "inputHP", "returnHP", "bassHP", "drumHP" };
// Pairs with filterHighIds by channel. The layout loops over both lists to create parameters, so
// their order is also parameter order.
const char* const OrvelProcessor::filterLowIds[8] = { "grainLP", "asterLP", "padLP", "textureLP", "inputLP", "returnLP", "bassLP", "drumLP" };

// Rows are mixer channels. addVoiceFilters picks columns by number, so swapping two of them would
// give each id the other's range and label.
const char* const OrvelProcessor::voiceFilterIds[8][5] = {
    { "grainFilterMode", "grainFilterCutoff", "grainFilterRes", "grainFilterDrive", "grainFilterMix" },
    { "asterFilterMode", "asterFilterCutoff", "asterFilterRes", "asterFilterDrive", "asterFilterMix" },
    { "padFilterMode", "padFilterCutoff", "padFilterRes", "padFilterDrive", "padFilterMix" },
    { "textureFilterMode", "textureFilterCutoff", "textureFilterRes", "textureFilterDrive", "textureFilterMix" },
    { "inputFilterMode", "inputFilterCutoff", "inputFilterRes", "inputFilterDrive", "inputFilterMix" },
    { "returnFilterMode", "returnFilterCutoff", "returnFilterRes", "returnFilterDrive", "returnFilterMix" },
    { "bassFilterMode", "bassFilterCutoff", "bassFilterRes", "bassFilterDrive", "bassFilterMix" },
    { "drumFilterMode", "drumFilterCutoff", "drumFilterRes", "drumFilterDrive", "drumFilterMix" },
};
const char* const OrvelProcessor::voiceFilterNames[8] = { "GRAINS", "ASTERISM", "PAD", "ATMOSPHERE", "INPUT", "FX RETURN", "BASS", "DRUMS" };

// Channel 4 is "directInputTrim", which does not follow its neighbours' prefixes, so take ids from
// the table instead of assembling them.
const char* const OrvelProcessor::mixerTrimIds[8] = { "grainInputTrim", "asterInputTrim", "padInputTrim", "textureInputTrim",
                                                      "directInputTrim", "returnInputTrim", "bassInputTrim", "drumInputTrim" };

// Asterism is "orbVolume" and bass is "bassLevel" here, two more ids that a channel prefix would
// not produce.
const char* const OrvelProcessor::mixerVolumeIds[8] = { "grainVolume", "orbVolume", "padVolume", "textureVolume",
                                                        "inputVolume", "returnVolume", "bassLevel", "drumVolume" };
// The layout reads entries 0 to 5 from this table but spells "bassPan" and "drumPan" out as
// literals, so a renamed id must change in both places. The mute and solo lists work the same way.
const char* const OrvelProcessor::mixerPanIds[8] = { "grainPan", "asterPan", "padPan", "texturePan", "inputPan", "returnPan", "bassPan", "drumPan" };
const char* const OrvelProcessor::mixerMuteIds[8] = { "grainMute", "asterMute", "padMute", "textureMute", "inputMute", "returnMute", "bassMute", "drumMute" };
const char* const OrvelProcessor::mixerSoloIds[8] = { "grainSolo", "asterSolo", "padSolo", "textureSolo", "inputSolo", "returnSolo", "bassSolo", "drumSolo" };
// Entry 5, the FX return, is null because the layout creates no send for it. A loop over channels
// has to test for null before using an entry as an id.
const char* const OrvelProcessor::mixerSendIds[8] = { "grainSend", "orbReverb", "padSend", "textureSend", "inputSend", nullptr, "bassSend", "drumSend" };
// The last four channels are null. "planBass" and "planDrums" are found in planPartIds, which has
// its own order.
const char* const OrvelProcessor::mixerPlanIds[8] = { "planGrains", "planAsterism", "planPad", "planAtmosphere", nullptr, nullptr, nullptr, nullptr };
// Each channel's level constant, balancing the layers at equal fader positions.
const float OrvelProcessor::channelGains[8] = { 0.5f, 1.45f, 1.18f, 2.3f, 1.0f, 1.15f, 0.44f, 1.6f };

// This order is not the mixer's: bass comes fourth and the atmosphere is split into A and B. A
// channel number therefore cannot index this list or harmonyLayerNames.
const char* const OrvelProcessor::harmonyFollowIds[7] = { "followGrains", "followAsterism", "followPad", "followBass",
                                                          "followAtmosA", "followAtmosB", "followDrums" };
const char* const OrvelProcessor::harmonyLayerNames[7] = { "GRAINS", "ASTERISM", "PAD", "BASS", "ATMOS A", "ATMOS B", "DRUMS" };

const char* const OrvelProcessor::vertexAngleIds[8] = { "vertexAngle1", "vertexAngle2", "vertexAngle3", "vertexAngle4",
                                                        "vertexAngle5", "vertexAngle6", "vertexAngle7", "vertexAngle8" };
const char* const OrvelProcessor::vertexIds[8] = { "vertex1", "vertex2", "vertex3", "vertex4",
                                                   "vertex5", "vertex6", "vertex7", "vertex8" };

// Indexed by drum lane, as are the tune and ring lists below. The layout walks this list directly,
// so a swap here also moves parameters.
const char* const OrvelProcessor::drumLevelIds[4] = { "kickLevel", "lowTomLevel", "midTomLevel", "highTomLevel" };
const char* const OrvelProcessor::drumTuneIds[4] = { "kickTune", "lowTomTune", "midTomTune", "highTomTune" };
const char* const OrvelProcessor::drumRingIds[4] = { "kickRing", "lowTomRing", "midTomRing", "highTomRing" };

// Row 0: each designer layer's memory; row 1: the parameter that selects the layer's voice.
const char* const OrvelProcessor::designPreviousIds[2][6] = {
    { "designGrainPrevious", "designAsterPrevious", "designPadPrevious", "designBassPrevious", "designAtmosAPrevious", "designAtmosBPrevious" },
    { "grainSynthOn", "instrument", "padType", "bassVoice", "textureType", "textureTypeB" },
};

// The layout creates one switch per entry in this order, so the list fixes six parameter
// positions.
const char* const OrvelProcessor::planPartIds[6] = { "planGrains", "planAsterism", "planPad", "planBass", "planAtmosphere", "planDrums" };

// Pairs with midiTargetNames by index: entry 5 is "orbVolume" here and "Asterism Fader" there.
// Change both lists together.
const char* const OrvelProcessor::midiTargets[numMidiTargets] = {
    "sceneMorph", "drift", "bloom", "space", "grainVolume", "orbVolume", "padVolume",
    "textureVolume", "inputVolume", "returnVolume", "bassLevel", "gain", "drumVolume",
};
const char* const OrvelProcessor::midiTargetNames[numMidiTargets] = {
    "Scene Morph", "Drift", "Bloom", "Space", "Grains Fader", "Asterism Fader", "Pad Fader",
    "Atmosphere Fader", "Input Fader", "FX Return Fader", "Bass Fader", "Master", "Drums Fader",
};

// The controls a scene stores and morphs; the index is the position in a scene.
const char* const OrvelProcessor::sceneControls[numSceneControls] = {
    "position", "size", "density", "scatter", "pitch", "pitchScatter",
    "spread", "reverse", "roamRange", "roamSpeed", "wander", "gravity",
    "rotation", "bounce", "brightness", "probability", "orbAttack", "orbRelease",
    "padBrightness", "padDetune", "textureTone", "textureDensity", "textureMotion", "drift",
    "bloom", "space", "delay", "feedback", "reverb", "decay",
    "shimmer", "wow", "flutter", "grainVolume", "orbVolume", "padVolume",
    "textureVolume", "inputVolume", "returnVolume", "grainPan", "asterPan", "padPan",
    "texturePan", "inputPan", "returnPan", "grainSend", "orbReverb", "padSend",
    "textureSend", "inputSend", "bassLevel", "bassTone", "chaos", "compAttack",
    "compRelease", "compression", "crinkle", "cutoff", "damping", "delayTime",
    "diffusion", "dropout", "elastic", "gain", "highDb", "highpass",
    "hiss", "hold", "jump", "lowDb", "lowpass", "midDb",
    "mix", "modulation", "outputTrim", "padAttack", "padRelease", "predelay",
    "ratio", "room", "saturation", "sensitivity", "shimmerFeedback", "shimmerShift",
    "shimmerShift2", "threshold", "trimEnd", "trimStart", "voice2", "bassPan",
    "bassSend", "textureBlend", "textureTrimA", "textureTrimB", "textureToneB", "textureDensityB",
    "textureMotionB", "noiseB", "noiseColorB", "noisePulseB", "noiseWidthB", "drumVolume",
    "drumPan", "drumSend", "drumDensity", "drumVariation", "drumSwing", "drumTone",
    "drumWear", "drumDecay", "evolveGrains", "evolvePad", "evolveResponse", "orbDecay",
    "orbSustain", "orbHold", "kickLevel", "lowTomLevel", "midTomLevel", "highTomLevel",
    "fxWidth", "fxDrive", "fxTremolo", "fxTremoloRate", "asterDelaySend", "asterShimmerSend",
    "asterSpaceSend", "padDelaySend", "padShimmerSend", "padSpaceSend", "drumDelaySend", "drumShimmerSend",
    "drumSpaceSend", "grainDelaySend", "grainShimmerSend", "grainSpaceSend", "bassDelaySend", "bassShimmerSend",
    "bassSpaceSend", "textureDelaySend", "textureShimmerSend", "textureSpaceSend", "inputDelaySend", "inputShimmerSend",
    "inputSpaceSend",
};

// Controls the user can take over during a morph; the index is the bit in the override masks.
const char* const OrvelProcessor::sceneEditIds[numSceneEditIds] = {
    "grainVolume", "orbVolume", "padVolume", "textureVolume", "inputVolume", "returnVolume",
    "bassLevel", "drumVolume", "gain", "outputTrim", "mix", "textureTrimA",
    "textureTrimB", "kickLevel", "lowTomLevel", "midTomLevel", "highTomLevel", "position",
    "trimStart", "trimEnd", "rotation", "gravity", "bounce", "drift",
    "bloom", "space",
};

// Modulation destinations; entry 0 is "OFF".
const char* const OrvelProcessor::modTargetIds[numModTargets] = {
    "",
    "position", "size", "density", "pitch", "rotation", "swarm",
    "noise", "wow", "drift", "bloom", "space", "noiseColor",
    "spread", "gravity", "bounce", "brightness", "probability", "orbRelease",
    "padBrightness", "padDetune", "textureBlend", "textureTone", "textureDensity", "textureMotion",
    "cutoff", "delay", "feedback", "reverb", "shimmer", "drumDensity",
    "drumTone", "drumWear", "drumDecay", "fxTremolo", "fxWidth", "harmonyTension",
    "harmonyRelease", "bassTone", "grainFilterCutoff", "asterFilterCutoff", "padFilterCutoff", "textureFilterCutoff",
    "inputFilterCutoff", "returnFilterCutoff", "bassFilterCutoff", "drumFilterCutoff", "designGrain1Position", "designGrain2Position",
    "designGrain3Position", "designGrain4Position", "designAster1Position", "designAster2Position", "designAster3Position", "designAster4Position",
    "designPad1Position", "designPad2Position", "designPad3Position", "designPad4Position", "designBass1Position", "designBass2Position",
    "designBass3Position", "designBass4Position", "designAtmosA1Position", "designAtmosA2Position", "designAtmosA3Position", "designAtmosA4Position",
    "designAtmosB1Position", "designAtmosB2Position", "designAtmosB3Position", "designAtmosB4Position", "designGrain1Warp", "designAster1Warp",
    "designPad1Warp", "designBass1Warp", "designAtmosA1Warp", "designAtmosB1Warp", "designGrain1Width", "designAster1Width",
    "designPad1Width", "designBass1Width", "designAtmosA1Width", "designAtmosB1Width",
};
