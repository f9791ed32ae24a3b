// The callback's side of the bed layers: block records for the pad with atmosphere A and for
// atmosphere B, their per-sample render with the A/B blend, preparation and reseeding.
#include "core/OrvelProcessor.h"

#include "engine/HeldRunRow.h"
#include "engine/Lanes.h"
#include "engine/SilenceShortcuts.h"

namespace
{
constexpr int padChannel = 2, atmosphereChannel = 3;
constexpr int atmosphereAPresence = 4, atmosphereBPresence = 5;
constexpr int padLayer = 2, atmosphereALayer = 4;   // designer layers

float smoothing (float milliseconds, double sampleRate)
{
    return 1.0f - std::exp (-1.0f / (milliseconds * 0.001f * (float) sampleRate));
}

// A pitched texture without a note fades out; everything else plays.
float presenceTarget (const BedEngine::Settings& s, const BedEngine& engine)
{
    return s.textureType >= BedEngine::firstPitchedTexture && engine.textureNote < 0 ? 0.0f : 1.0f;
}

void follow (OrvelProcessor::Smoother& s, float target)
{
    // A step from the target itself leaves it there.
    if (s.value != target)
        s.value += (target - s.value) * s.coefficient;
}

// A step toward a target that holds for the block leaves the value as it is: so does every
// step after it.
bool landed (OrvelProcessor::Smoother s, float target)
{
    const float before = s.value;
    follow (s, target);
    return s.value == before;
}

// The equal-power blend: A at cos t, B at sin t, t = blend x pi / 2 (a quarter cycle). Both
// sines in one pass, each lane as the scalar sine would give it.
void blendGains (float blend, float& a, float& b)
{
    const auto s = Lanes::sine (Lanes::Float4 { 0.25f * blend + 0.25f, 0.25f * blend, 0.0f, 0.0f });
    a = Lanes::max0 (s[0]);
    b = s[1];
}
}

void OrvelProcessor::bedSettingsStage()
{
    auto& a = padBedSettings;
    // The records follow the parameters, the transport and the pad's chord; the chord and
    // texture fields the samples change are set again by the block's first sample.
    if (stageMoved (settledBed, { block.playing ? 1.0 : 0.0, (double) padChord.chordDegree, (double) padChord.inversion,
                                  (double) padChord.voicing }))
    {
        a = {};
        a.padRangeOn = rawValue ("rangePadOn") > 0.5f;
        a.padRangeLow = (int) rawValue ("rangePadLow");
        a.padRangeHigh = (int) rawValue ("rangePadHigh");
        a.textureRangeOn = rawValue ("rangeAtmosAOn") > 0.5f;
        a.textureRangeLow = (int) rawValue ("rangeAtmosALow");
        a.textureRangeHigh = (int) rawValue ("rangeAtmosAHigh");
        a.padOn = modulatedValue ("padOn") > 0.5f && block.playing;
        a.textureOn = modulatedValue ("textureOn") > 0.5f && block.playing;
        a.textureEvolve = (int) rawValue ("evolveTextureRateA") > 0;
        a.noise = modulatedValue ("noise");
        a.noiseColor = modulatedValue ("noiseColor");
        a.noisePulse = modulatedValue ("noisePulse");
        a.noiseWidth = modulatedValue ("noiseWidth");
        a.voicing = padChord.voicing;
        a.inversion = padChord.inversion;
        a.root = (int) modulatedValue ("root");
        a.scale = (int) modulatedValue ("scale");
        a.chordDegree = padChord.chordDegree;
        a.padOctave = (int) modulatedValue ("padOctave");
        a.padType = (int) modulatedValue ("padType");
        a.textureType = (int) modulatedValue ("textureType");
        a.padAttack = modulatedValue ("padAttack");
        a.padRelease = modulatedValue ("padRelease") * (1.0f + modulatedValue ("bloom"));
        a.padBrightness = modulatedValue ("padBrightness");
        a.padDetune = modulatedValue ("padDetune");
        a.textureTone = modulatedValue ("textureTone");
        a.textureDensity = modulatedValue ("textureDensity");
        a.textureMotion = std::min (1.0f, modulatedValue ("textureMotion") + 0.4f * modulatedValue ("drift"));
        // Voice leading and the pad's chord glide belong to evolution.
        if (modulatedValue ("evolveOn") > 0.5f)
        {
            a.voiceLead = modulatedValue ("harmonyVoiceLead") > 0.5f;
            a.glide = modulatedValue ("harmonyGlide");
        }

        // Atmosphere B: a copy of A's record with its own texture.
        const bool bOn = modulatedValue ("textureBOn") > 0.5f;
        auto& b = atmosphereBSettings;
        b = a;
        b.textureRangeOn = rawValue ("rangeAtmosBOn") > 0.5f;
        b.textureRangeLow = (int) rawValue ("rangeAtmosBLow");
        b.textureRangeHigh = (int) rawValue ("rangeAtmosBHigh");
        b.padOn = false;
        b.textureOn = bOn && a.textureOn;
        b.textureEvolve = bOn && (int) rawValue ("evolveTextureRateB") > 0;
        b.textureType = (int) modulatedValue ("textureTypeB");
        b.textureTone = modulatedValue ("textureToneB");
        b.textureDensity = modulatedValue ("textureDensityB");
        b.textureMotion = modulatedValue ("textureMotionB");
        b.noise = modulatedValue ("noiseB");
        b.noiseColor = modulatedValue ("noiseColorB");
        b.noisePulse = modulatedValue ("noisePulseB");
        b.noiseWidth = modulatedValue ("noiseWidthB");

        bedBlock.atmosphereBOn = bOn;
        bedBlock.blendTarget = bOn ? modulatedValue ("textureBlend") : 0.0f;
        bedBlock.trimATarget = modulatedValue ("textureTrimA");
        bedBlock.trimBTarget = modulatedValue ("textureTrimB");
    }

    // The records start at the chord root and full level; a running evolution clock steps them
    // at the first sample.
    for (auto& chord : textureChords)
    {
        chord.textureChordTone = 0;
        chord.textureEvolveValue = 1.0f;
    }

    auto& bed = bedBlock;
    bed.blendHeld = textureBlendSmooth.value == bed.blendTarget && landed (textureTrimASmooth, bed.trimATarget)
                    && landed (textureTrimBSmooth, bed.trimBTarget);
    if (bed.blendHeld)
        blendGains (textureBlendSmooth.value, bed.blendA, bed.blendB);

    // Texture runs end with the block, where the next records arrive.
    padEngine.beginBlock (block.numSamples);
    atmosphereBEngine.beginBlock (block.numSamples);

    // A layer whose mixer channel gives nothing this block need not render.
    const bool textureHeard = ! mixer.isSilent (atmosphereChannel), padHeard = ! mixer.isSilent (padChannel);
    padEngine.setHeard (padHeard, textureHeard);
    atmosphereBEngine.setHeard (false, textureHeard);
    // At the full share held all block, the pad's designer voices take over its own sound
    // whole: a sample x then becomes x + (voices - x), which is the voices' sum but for its
    // rounding, so the engine need not work x out.
    const auto& padDesigner = designerRuntimes[padLayer];
    padEngine.padReplaced = padDesigner.mix == 1.0f && padDesigner.mixTarget == 1.0f;

    // The pad's gate stays shut, or closes unheard, through a block that keeps it off; B stays
    // out while it is off and its held gain is below the point where it runs.
    bed.mayRest = SilenceShortcuts::enabled && ! a.padOn && (padEngine.padGate == 0.0f || ! padHeard) && bed.blendHeld && ! bed.atmosphereBOn
                  && ! (textureTrimBSmooth.value * bed.blendB > 0.0001f);
}

// The pad's three chord notes on the pad designer voices, each at its oscillator's pitch and
// under its envelope, blended over the pad by the layer's share.
LANES_INLINE void OrvelProcessor::designerPadSample (float& left, float& right)
{
    const auto& runtime = designerRuntimes[padLayer];
    if (! (runtime.mix > 0.0f) || mixer.isSilent (padChannel))
        return;
    static_assert (BedEngine::numVoices == 3);
    // Voice k sounds on oscillator 2k: lanes 0 and 2 of the first vector, lane 0 of the second.
    const auto& e = padEngine.envelopeLevels;
    const auto& f = padEngine.frequencies;
    const float gate = padEngine.padGate * 0.15f;
    float frequency[8] { f[0][0], f[0][2], f[1][0] };
    const float gain[3] { gate * e[0][0], gate * e[0][2], gate * e[1][0] };
    int lanes = 0;
    for (int k = 0; k < BedEngine::numVoices; ++k)
    {
        // A closed note adds nothing; its phases wait.
        if (frequency[k] > 0.0f && gain[k] != 0.0f)
            lanes |= 1 << k;
    }
    StereoMixer::Stereo sum;
    if (lanes != 0)
    {
        // The three notes render together, a vector lane each: designer voices 0..2 hold their
        // phases field by field (field f of note k at f x 3 + k), and their level memos alike.
        // While the notes hold they render ahead in runs (same bits), read here in place.
        static_assert (sizeof (SynthDesigner::Voice) == SynthDesigner::Voice::numFields * sizeof (float));
        auto& run = designerHeldRuns[0];
        const float* voiceLeft;
        const float* voiceRight;
        float renderedLeft[8], renderedRight[8];
        const int row = heldRunRow (run, designerSample, frequency, lanes);
        if (row >= 0)
        {
            voiceLeft = run.left[row];
            voiceRight = run.right[row];
        }
        else
        {
            run.render (designerSample, block.numSamples, reinterpret_cast<float*> (designerVoices), BedEngine::numVoices, frequency,
                        lanes, runtime, renderedLeft, renderedRight, designerVoiceLevels[0]);
            voiceLeft = renderedLeft;
            voiceRight = renderedRight;
        }
        for (int k = 0; k < BedEngine::numVoices; ++k)
        {
            if ((lanes & (1 << k)) == 0)
                continue;
            sum.left += gain[k] * voiceLeft[k];
            sum.right += gain[k] * voiceRight[k];
        }
    }
    left += runtime.mix * (sum.left - left);
    right += runtime.mix * (sum.right - right);
}

// An atmosphere's designer voice at the texture's last pitched note, under the texture's gate
// and level, blended over the texture by the layer's share.
LANES_INLINE void OrvelProcessor::designerAtmosphereSample (int atmosphere, const BedEngine& engine, float& left, float& right)
{
    const auto& runtime = designerRuntimes[atmosphereALayer + atmosphere];
    if (! (runtime.mix > 0.0f))
        return;
    auto& frequency = designerAtmosphereFrequencies[atmosphere];
    if (engine.textureNote >= 0 && engine.pitchFrequency > 0.0f)
        frequency = engine.pitchFrequency;
    const float gain = engine.textureGate * engine.level * 0.16f;
    StereoMixer::Stereo v;
    if (gain != 0.0f)
    {
        // While the note holds the voice renders ahead in runs (same bits), read here in place.
        auto& run = designerHeldRuns[1 + atmosphere];
        const int row = heldRunRow (run, designerSample, &frequency, 1);
        if (row >= 0)
        {
            v = { run.left[row][0], run.right[row][0] };
        }
        else
        {
            float voiceLeft[8], voiceRight[8];
            run.render (designerSample, block.numSamples, reinterpret_cast<float*> (&designerVoices[3 + atmosphere]), 1, &frequency, 1,
                        runtime, voiceLeft, voiceRight, designerVoiceLevels[3 + atmosphere]);
            v = { voiceLeft[0], voiceRight[0] };
        }
    }
    left += runtime.mix * (gain * v.left - left);
    right += runtime.mix * (gain * v.right - right);
}

void OrvelProcessor::bedSample (StereoMixer::Stereo& pad, StereoMixer::Stereo& atmosphere)
{
    // At rest every stage below gives exact zeros and leaves its state as it was, but for the
    // texture's motion count, atmosphere A's presence fade and its designer voice's pitch. A
    // texture kept open while unheard would still play that voice: it does not rest.
    const auto& designerA = designerRuntimes[atmosphereALayer];
    if (bedBlock.mayRest && (padEngine.textureGate == 0.0f || ! (designerA.mix > 0.0f))
        && (padEngine.rests() || (padEngine.textureGate == 0.0f && ! padEngine.settings.textureOn)))
    {
        // Resting, or a texture asleep under a pad that closes unheard: the engines' own tick
        // then only steps the gate and counts the motion, and everything after it gives zeros.
        if (padEngine.rests())
        {
            padEngine.restTick();
        }
        else
        {
            float padLeft, padRight, left, right;
            padEngine.tick (padLeft, padRight, left, right);
        }
        if (designerA.mix > 0.0f && padEngine.textureNote >= 0 && padEngine.pitchFrequency > 0.0f)
            designerAtmosphereFrequencies[0] = padEngine.pitchFrequency;
        follow (notePresence[atmosphereAPresence], presenceTarget (padBedSettings, padEngine));
        pad = atmosphere = {};
        return;
    }

    float padLeft, padRight, left, right;
    padEngine.tick (padLeft, padRight, left, right);

    designerPadSample (padLeft, padRight);
    const float evolution = (padEnergySmooth - 0.52f) * harmonyBlock.evolvePad * 0.9f + 1.0f;
    pad = { padLeft * evolution, padRight * evolution };

    designerAtmosphereSample (0, padEngine, left, right);
    auto& presenceA = notePresence[atmosphereAPresence];
    follow (presenceA, presenceTarget (padBedSettings, padEngine));

    float blendA = bedBlock.blendA, blendB = bedBlock.blendB;
    if (! bedBlock.blendHeld)
    {
        auto& blend = textureBlendSmooth;
        follow (blend, bedBlock.blendTarget);
        if (std::abs (bedBlock.blendTarget - blend.value) < 0.0001f)
            blend.value = bedBlock.blendTarget;
        follow (textureTrimASmooth, bedBlock.trimATarget);
        follow (textureTrimBSmooth, bedBlock.trimBTarget);
        blendGains (blend.value, blendA, blendB);
    }

    const float gainA = presenceA.value * textureTrimASmooth.value * blendA;
    left *= gainA;
    right *= gainA;

    // Atmosphere B does not run at all while it is off and faded out.
    const float gainB = textureTrimBSmooth.value * blendB;
    if (bedBlock.atmosphereBOn || gainB > 0.0001f)
    {
        float bLeft, bRight;
        atmosphereBEngine.tickTexture (bLeft, bRight);
        designerAtmosphereSample (1, atmosphereBEngine, bLeft, bRight);
        auto& presenceB = notePresence[atmosphereBPresence];
        follow (presenceB, presenceTarget (atmosphereBSettings, atmosphereBEngine));
        const float g = presenceB.value * gainB;
        left += bLeft * g;
        right += bRight * g;
    }
    atmosphere = { left, right };
}

bool OrvelProcessor::bedRestsThroughBlock() const noexcept
{
    // As bedSample's rest, with the texture closed and atmosphere A's presence landed: nothing
    // that a sample reads can then move within the block.
    // A pad still closing unheard over a closed texture that is off rests the same way.
    return bedBlock.mayRest && (padEngine.rests() || (padEngine.closesUnheard() && ! padEngine.settings.textureOn))
           && padEngine.textureGate == 0.0f && landed (notePresence[atmosphereAPresence], presenceTarget (padBedSettings, padEngine));
}

void OrvelProcessor::bedRestBlock (int numSamples) noexcept
{
    // The block's first sample hands both engines their records again (a closed pad of a moving
    // type takes its timbre from the motion there), then every sample rests.
    padEngine.setSettings (padBedSettings);
    atmosphereBEngine.setTextureSettings (atmosphereBSettings);
    padEngine.closeUnheardBlock (numSamples);
    padEngine.beginBlock (numSamples);
    atmosphereBEngine.beginBlock (numSamples);
    if (designerRuntimes[atmosphereALayer].mix > 0.0f && padEngine.textureNote >= 0 && padEngine.pitchFrequency > 0.0f)
        designerAtmosphereFrequencies[0] = padEngine.pitchFrequency;
}

void OrvelProcessor::prepareBedEngines (double sampleRate)
{
    padEngine.prepare (sampleRate);
    atmosphereBEngine.prepare (sampleRate);
    padEngine.rendersInRuns = atmosphereBEngine.rendersInRuns = true;
    for (auto& presence : notePresence)
        presence = { 1.0f, smoothing (25.0f, sampleRate) };
}

void OrvelProcessor::resetAtmosphereBlend()
{
    const float c = smoothing (35.0f, preparedSampleRate);
    textureBlendSmooth = { 0.0f, c };
    textureTrimASmooth = { 1.0f, c };
    textureTrimBSmooth = { 1.0f, c };
}

// Each bed engine draws its own noise from the seed; voice leading and the texture restart.
void OrvelProcessor::reseedPadBed (int seed)
{
    padEngine.reseed ((uint32_t) seed ^ 4884335u);
}

void OrvelProcessor::reseedAtmosphereB (int seed)
{
    atmosphereBEngine.reseed ((uint32_t) seed ^ 5091003u);
}
