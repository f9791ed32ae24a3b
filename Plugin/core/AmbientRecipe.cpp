// Writing an ambient recipe into the parameters: harmony and phrase, every layer, evolution,
// effects, mix, the drum grid and the six slow LFO routes.
#include "core/OrvelProcessor.h"

#include "content/PhraseDice.h"

#include <algorithm>

namespace
{
// Values that follow the recipe's tonal character 0..5 (3 darker and lower, 5 worn lo-fi).
struct Character
{
    // The rows of `characters` fill these fields by position. A field moved or inserted here
    // shifts the values after it in all six rows, and since nearly all are floats the compiler
    // would mostly accept it, so change the struct and the table together.
    float grainVolume, size, density;
    int envelope;
    float pitch, reverse, grainHP;
    // Rows 0 and 2 take the slow shape (attack 180, sustain 0.46, release 4.8); the other four
    // attack in 28 or less and sustain at 0.22.
    float orbVolume, orbAttack, orbSustain, orbRelease, asterLP;
    float padVolume, padHP;
    int bassVoice;
    float bassLevel, bassTone;
    float textureVolume;
    // Only row 5 raises these, to 0.16 and 0.08, and it is also the only row with drum kit 2 and
    // drum wear 0.3.
    float wow, flutter;
    // delayBeats is a length in beats that becomes a time only when divided by the recipe's tempo;
    // decay is written as it stands.
    float delayBeats, decay;
    int drumKit;
    float drumWear;
    int lastStepBassRole;     // bass role on phrase steps 3 and 7
    int toneRouteTarget;      // destination of response route 5
};

// The row number is the character itself, so the order of the rows matters; applyAmbientRecipe
// clamps its index to 0..5 before reading.
constexpr Character characters[6] = {
    { 0.34f, 1250.0f, 7.0f, 3, 0.0f,   0.16f, 140.0f, 0.25f, 180.0f, 0.46f, 4.8f, 3600.0f, 0.35f, 140.0f, 0, 0.13f, 0.2f,  0.18f, 0.06f, 0.025f, 0.75f, 14.0f, 1, 0.14f, 3, 36 },
    { 0.25f, 580.0f,  5.0f, 1, 0.0f,   0.04f, 140.0f, 0.39f, 28.0f,  0.22f, 3.4f, 3600.0f, 0.35f, 140.0f, 0, 0.13f, 0.2f,  0.12f, 0.06f, 0.025f, 1.0f,  11.0f, 1, 0.14f, 3, 36 },
    { 0.25f, 1050.0f, 5.0f, 3, 0.0f,   0.04f, 140.0f, 0.3f,  180.0f, 0.46f, 4.8f, 3600.0f, 0.46f, 140.0f, 2, 0.13f, 0.2f,  0.12f, 0.06f, 0.025f, 0.75f, 11.0f, 1, 0.14f, 3, 36 },
    { 0.19f, 1050.0f, 5.0f, 1, -12.0f, 0.04f, 95.0f,  0.3f,  28.0f,  0.22f, 3.4f, 3600.0f, 0.4f,  60.0f,  1, 0.22f, 0.28f, 0.12f, 0.06f, 0.025f, 0.75f, 11.0f, 1, 0.14f, 0, 38 },
    { 0.25f, 900.0f,  5.0f, 1, 0.0f,   0.04f, 140.0f, 0.39f, 18.0f,  0.22f, 3.4f, 2400.0f, 0.35f, 140.0f, 3, 0.13f, 0.2f,  0.12f, 0.06f, 0.025f, 1.0f,  11.0f, 1, 0.14f, 3, 36 },
    { 0.25f, 1050.0f, 5.0f, 1, 0.0f,   0.04f, 140.0f, 0.3f,  28.0f,  0.22f, 3.4f, 3600.0f, 0.35f, 140.0f, 0, 0.13f, 0.2f,  0.12f, 0.16f, 0.08f,  0.75f, 11.0f, 2, 0.3f,  3, 36 },
};

// Must stay the index of the lower, darker row above (pitch -12, bass level 0.22), because the
// followBass choice is tied to this number and not to the row's contents.
constexpr int darkCharacter = 3;

// Progression row 0..2 to the "progression" choice: I-VI-IV-V, I-VI-III-VII, SUSPENDED.
constexpr int progressionChoices[3] = { 1, 2, 10 };

// Steps count from 0 to 15 within the grid. A secondStep of -1 matches no step, which leaves the
// lane with a single hit.
struct Lane { float tune, ring; int firstStep, secondStep; };
constexpr Lane drumLanes[4] = { { -2.0f, 1.15f, 0, 8 }, { 0.0f, 1.35f, 6, -1 }, { 0.0f, 1.15f, 10, -1 }, { 0.0f, 0.85f, 14, -1 } };

// baseDepth is not the final depth: it is scaled by the recipe's motion when the route is written.
struct Route { int clock; int destination; float baseDepth; };
// Position, Asterism brightness, pad brightness, atmosphere blend, atmosphere motion, harmonic tension.
constexpr Route routes[6] = { { 6, 1, 0.1f }, { 7, 16, 0.1f }, { 6, 19, 0.08f }, { 7, 21, 0.18f }, { 5, 24, 0.12f }, { 7, 36, 0.14f } };

// A remainder that stays in 0..m-1 for a negative seed too.
int nonNegativeMod (int value, int m)
{
    // The C++ remainder takes the sign of the dividend, so -4 % 11 is -4 and the next line lifts
    // it to 7. m must be positive.
    const int r = value % m;
    return r < 0 ? r + m : r;
}
}

// About 190 writes in a fixed order, each with its own gesture inside the caller's edit; a later
// write of the same id wins.
void OrvelProcessor::applyAmbientRecipe (const AmbientPatches::Recipe& recipe, int recipeIndex)
{
    // A character outside 0..5 falls back to the nearest row instead of reading past the table.
    // The dark-character test further down uses this clamped value too.
    const int c = std::clamp ((int) recipe.character, 0, 5);
    const auto& k = characters[c];
    const auto set = [this] (const char* id, float value) { setParameterWithGesture (id, value); };
    // Runs from 0 to 10 and spreads the grain start position over eleven places, so seeds that
    // differ by 11 share one.
    const float seedPosition = (float) nonNegativeMod (recipe.seed, 11);

    // Harmony and phrase.
    set ("seed", (float) recipe.seed);
    set ("tempo", (float) recipe.tempo);
    set ("root", (float) recipe.root);
    set ("scale", (float) recipe.scale);
    set ("harmonic", 1.0f);
    set ("customPhrase", 1.0f);
    // This 4, the length passed to PhraseDice::make and the `i % 4` in the step loop belong
    // together; changing one alone would make the loop read the wrong phrase steps.
    set ("phraseLength", 4.0f);
    set ("bars", 4.0f);
    set ("progression", (float) progressionChoices[std::clamp ((int) recipe.progRow, 0, 2)]);

    // Steps 4..7 repeat 0..3 with the bass resting; the phrase's own bass fields are not used.
    const auto phrase = PhraseDice::make (recipe.scale, 4, recipe.progRow, recipe.progVariant);
    // All eight steps are written although the phrase length is 4, so steps 4..7 hold defined
    // values and nothing from an earlier patch.
    for (int i = 0; i < 8; ++i)
    {
        const int s = i % 4;
        set (indexedId ("phrase", i, 0), (float) phrase.chordDegree[s]);
        set (indexedId ("phrase", i, 1), 3.0f);
        set (indexedId ("phrase", i, 2), (float) phrase.inversion[s]);
        // s is 3 for both i = 3 and i = 7. The dark character has role 0 there, so its bass keeps
        // one role throughout, while the others switch to role 3.
        set (indexedId ("phrase", i, 3), s == 3 ? (float) k.lastStepBassRole : 0.0f);
        // The only field that differs between the two halves: 1 on step 0, 2 on steps 1 to 3, and
        // 0 on steps 4 to 7, which is what rests the bass.
        set (indexedId ("phrase", i, 4), i == 0 ? 1.0f : (i < 4 ? 2.0f : 0.0f));
        set (indexedId ("phrase", i, 5), 0.0f);
    }
    set ("phrasePlan", 2.0f);
    set ("planAmount", 0.42f);
    set ("themeRepeats", 2.0f);

    // Grains.
    set ("grainOn", 1.0f);
    set ("drone", 1.0f);
    set ("grainVolume", k.grainVolume);
    // Gives 0.32 to 0.57. Seed 25 leaves remainder 3 and lands on 0.395.
    set ("position", 0.025f * seedPosition + 0.32f);
    set ("size", k.size);
    set ("density", k.density);
    set ("envelope", (float) k.envelope);
    set ("pitch", k.pitch);
    set ("pitchScatter", 0.12f);
    set ("scatter", 0.18f);
    set ("spread", 0.7f);
    set ("reverse", k.reverse);
    set ("roamOn", 1.0f);
    set ("roamRange", 0.52f);
    // The constant keeps the grains roaming slowly even at motion 0; motion 0.4 gives 0.016.
    set ("roamSpeed", 0.025f * recipe.motion + 0.006f);
    set ("wander", 0.07f);
    set ("drift", 0.06f);
    set ("bloom", 0.06f);
    set ("space", 0.06f);
    set ("grainHP", k.grainHP);
    // A brighter recipe opens the filter: brightness 0.3 gives 2940, and brightness 0 still leaves
    // 2400.
    set ("grainLP", 1800.0f * recipe.brightness + 2400.0f);

    // Collision instrument.
    set ("orbOn", 1.0f);
    set ("instrument", (float) recipe.instrument);
    set ("shape", (float) recipe.shape);
    set ("rhythm", 5.0f);
    set ("euclidSteps", (float) recipe.euclidSteps);
    set ("euclidHits", (float) recipe.euclidHits);
    set ("euclidClock", (float) recipe.euclidClock);
    set ("euclidRotate", (float) nonNegativeMod (recipe.seed, 3));
    set ("balls", 4.0f);
    set ("gravity", 28.0f);
    // The parity of the seed picks the direction: even seeds turn by 20, odd ones by -18, negative
    // seeds included.
    set ("rotation", nonNegativeMod (recipe.seed, 2) == 0 ? 20.0f : -18.0f);
    set ("bounce", 92.0f);
    set ("swarm", 0.06f);
    set ("swarmDrag", 0.1f);
    set ("probability", 0.96f);
    set ("octave", 0.0f);
    set ("brightness", recipe.brightness);
    set ("orbVolume", k.orbVolume);
    set ("orbAdsr", 1.0f);
    set ("orbAttack", k.orbAttack);
    set ("orbDecay", 800.0f);
    set ("orbSustain", k.orbSustain);
    set ("orbHold", 650.0f);
    set ("orbRelease", k.orbRelease);
    set ("wallRepeat", 0.35f);
    set ("asterHP", 140.0f);
    set ("asterLP", k.asterLP);

    // Pad.
    set ("padOn", 1.0f);
    set ("padType", (float) recipe.padType);
    set ("padVolume", k.padVolume);
    set ("padOctave", -1.0f);
    set ("padAttack", 2.8f);
    set ("padRelease", 6.5f);
    // Kept a fifth below the collision instrument's brightness: 0.3 there gives 0.24 here.
    set ("padBrightness", 0.8f * recipe.brightness);
    set ("padDetune", 0.12f);
    set ("padHP", k.padHP);
    set ("padLP", 2600.0f);

    // Bass.
    set ("bassVoice", (float) k.bassVoice);
    set ("bassLevel", k.bassLevel);
    set ("bassTone", k.bassTone);
    set ("bassPattern", 0.0f);
    set ("bassAttack", 180.0f);
    set ("bassRelease", 650.0f);
    set ("bassGlide", 0.0f);
    set ("bassLP", 850.0f);

    // Atmospheres.
    set ("textureOn", 1.0f);
    set ("textureBOn", 1.0f);
    set ("textureType", (float) recipe.textureType);
    set ("textureTypeB", (float) recipe.textureTypeB);
    set ("textureVolume", k.textureVolume);
    // makeAmbientScenes adds 0.16 to whatever this parameter holds when it runs, so an untouched
    // 0.38 becomes 0.54 in scene B.
    set ("textureBlend", 0.38f);
    set ("textureTone", 0.2f);
    set ("textureToneB", 0.25f);
    set ("textureDensity", 0.18f);
    set ("textureDensityB", 0.16f);
    set ("textureMotion", 0.12f);
    set ("textureMotionB", 0.17f);
    set ("textureHP", 220.0f);
    set ("textureLP", 2900.0f);
    set ("noise", 0.015f);
    set ("noiseB", 0.01f);
    set ("noiseColor", 0.22f);
    set ("noiseColorB", 0.18f);

    // Evolution and harmonic motion.
    set ("evolveOn", 1.0f);
    set ("evolveRate", 3.0f);
    set ("evolvePadRate", 5.0f);
    set ("evolveBassRate", 6.0f);
    set ("evolveGrainWalls", 1.0f);
    set ("evolvePadWalls", 1.0f);
    set ("evolveBassWalls", 1.0f);
    set ("evolveGrains", 0.48f);
    set ("evolvePad", 0.58f);
    set ("evolveResponse", 0.12f);
    set ("evolveAnswer", 1.0f);
    set ("evolveTextureRateA", 3.0f);
    set ("evolveTextureRateB", 4.0f);
    set ("harmonyVoiceLead", 1.0f);
    set ("harmonyGlide", 0.0f);
    set ("harmonySpread", 1.5f);
    set ("harmonyTension", 0.22f);
    set ("harmonyRelease", 0.9f);
    set ("harmonyCycle", 1.0f);
    // A base value that must come before the switch below, since rows 51 and 52 overwrite it with
    // 3 and 1.
    set ("followPad", 0.0f);
    set ("followAtmosA", 1.0f);
    set ("followAtmosB", 1.0f);
    // Other characters leave followBass as it stands, so the result depends on the caller having
    // reset the patch first, as applyPreset does through resetPatch.
    if (c == darkCharacter)
        set ("followBass", 2.0f);

    // Four factory rows shape their harmony further; a rolled recipe (-1) never does.
    switch (recipeIndex)
    {
        // Sets followBass whatever the character, so this row does not depend on the
        // dark-character test above.
        case 51: set ("followPad", 3.0f); set ("followBass", 2.0f); break;
        // Replaces the spread of 1.5 and the pad rate of 5 written above.
        case 52: set ("followPad", 1.0f); set ("harmonySpread", 2.0f); set ("evolvePadRate", 4.0f); break;
        case 53: set ("harmonyTension", 0.65f); set ("harmonyRelease", 0.6f); set ("harmonyCycle", 2.0f); break;
        case 54: set ("harmonyTension", 0.5f); set ("harmonyRelease", 1.0f); break;
        default: break;
    }

    // Tape, effects and space. The delay is a beat or three quarters of one, from the tempo in
    // single precision.
    set ("tapeOn", 1.0f);
    set ("wow", k.wow);
    set ("flutter", k.flutter);
    set ("hiss", 0.0f);
    set ("dropout", 0.0f);
    set ("crinkle", 0.0f);
    set ("bit8", 0.0f);
    set ("saturation", 0.1f);
    set ("lowpass", 4600.0f);
    set ("highpass", 35.0f);
    set ("highDb", -2.0f);
    // At tempo 60 a beat lasts 1000 ms, so 0.75 beats give 750 ms. The tempo comes from the
    // recipe, not from the parameter, and must not be 0 because it is the divisor.
    set ("delayTime", 60000.0f / (float) recipe.tempo * k.delayBeats);
    set ("delay", 0.23f);
    set ("feedback", 0.34f);
    set ("cutoff", 2200.0f);
    set ("reverb", recipe.space);
    set ("decay", k.decay);
    set ("damping", 0.72f);
    set ("room", 0.82f);
    set ("modulation", 0.16f);
    set ("shimmer", 0.1f);
    set ("dual", 0.0f);
    set ("shimmerFeedback", 0.18f);
    set ("voice2", 0.0f);
    set ("fxWidth", 1.25f);

    // Sends and master.
    set ("grainSend", 0.42f);
    set ("padSend", 0.52f);
    set ("orbReverb", 0.55f);
    set ("textureSend", 0.35f);
    set ("bassSend", 0.06f);
    set ("drumSend", 0.25f);
    set ("gain", 0.65f);
    set ("outputTrim", 7.0f);
    set ("compression", 0.12f);

    // Drums: the same sparse grid for every recipe, heard only when the recipe turns them on.
    set ("drumsOn", recipe.drumsOn ? 1.0f : 0.0f);
    set ("drumSequencer", 1.0f);
    set ("drumKit", (float) k.drumKit);
    set ("drumVolume", 0.2f);
    set ("drumTone", 0.2f);
    set ("drumWear", k.drumWear);
    set ("drumSwing", 0.12f);
    set ("drumVariation", 0.12f);
    set ("drumDecay", 0.55f);
    set ("drumDrive", 0.04f);
    set ("drumWidth", 0.75f);
    set ("drumLP", 2400.0f);
    for (int lane = 0; lane < 4; ++lane)
    {
        const auto& l = drumLanes[lane];
        set (drumTuneIds[lane], l.tune);
        set (drumRingIds[lane], l.ring);
        // Each lane sits 0.13 below the one before: 0.75, 0.62, 0.49 and 0.36.
        set (drumLevelIds[lane], 0.75f - 0.13f * (float) lane);
        // Every step is written, the silent ones as 0, so hits from an earlier pattern cannot
        // survive.
        for (int step = 0; step < 16; ++step)
            set (drumStepId (lane, step), step == l.firstStep || step == l.secondStep ? 1.0f : 0.0f);
    }

    // Six free-running LFOs, each reaching the sound only through its response route, each
    // restarting with the transport at its own phase.
    for (int n = 0; n < 6; ++n)
    {
        const auto& r = routes[n];
        set (lfoIds[n][1], n == 4 ? 1.0f : 0.0f);
        set (lfoIds[n][2], 0.0f);
        set (lfoIds[n][3], 0.0f);
        set (indexedId ("lfoClock", n, 0), (float) r.clock);
        set (indexedId ("lfoRestart", n, 0), 1.0f);
        // Phases of 0, 60, 120, 180, 240 and 300 keep the six LFOs from starting together when the
        // transport restarts them.
        set (indexedId ("lfoPhase", n, 0), 60.0f * (float) n);
        // Gives 3 to 8, a separate value for each route, so the loop index ties route n to LFO n.
        set (indexedId ("response", n, 0), (float) (3 + n));
        // The last route takes its destination from the character: 38 for the dark one, 36 for the
        // others.
        set (indexedId ("response", n, 1), n == 5 ? (float) k.toneRouteTarget : (float) r.destination);
        // Motion 0.25 gives exactly the base depth, and motion 0 still keeps three quarters of it.
        // Route 3 at motion 0.5 gets 0.18 * 1.25 = 0.225.
        set (indexedId ("response", n, 2), r.baseDepth * (recipe.motion + 0.75f));
        set (indexedId ("response", n, 3), 1.0f);
    }
}
