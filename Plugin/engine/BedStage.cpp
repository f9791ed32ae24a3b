// The callback's side of the bed layers: block records for the pad with atmosphere A and for
// atmosphere B, their per-sample render with the A/B blend, preparation and reseeding.
#include "core/OrvelProcessor.h"

#include "engine/BedAhead.h"
#include "engine/HeldRunRow.h"
#include "engine/Lanes.h"
#include "engine/SilenceShortcuts.h"
#include "engine/Vector8.h"

namespace
{
constexpr int padChannel = OrvelProcessor::BedBlock::padChannel, atmosphereChannel = 3;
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

// The pad's three chord notes as its designer voices take them: voice k sounds on oscillator 2k
// (lanes 0 and 2 of the first vector, lane 0 of the second) under its envelope and the gate.
// Returns the voices that sound (bit k); a closed note adds nothing and its phases wait.
int padVoiceNotes (const BedEngine& pad, float* frequency, float* gain) noexcept
{
    static_assert (BedEngine::numVoices == 3);
    const auto& e = pad.envelopeLevels;
    const auto& f = pad.frequencies;
    const float gate = pad.padGate * 0.15f;
    frequency[0] = f[0][0], frequency[1] = f[0][2], frequency[2] = f[1][0];
    gain[0] = gate * e[0][0], gain[1] = gate * e[0][2], gain[2] = gate * e[1][0];
    int lanes = 0;
    for (int k = 0; k < BedEngine::numVoices; ++k)
        if (frequency[k] > 0.0f && gain[k] != 0.0f)
            lanes |= 1 << k;
    return lanes;
}
}

// The bed through a stretch. After a sample rendered in full, the samples that follow find the
// same answers to most of its questions until something changes: the designer voices' pitches,
// held runs and shares, the notes' presence and the blend hold, and the pad's and textures'
// gains stay on the same side of zero. Such a stretch takes each sample on a straight path:
// the engines tick as ever, the voices are read where their runs keep them, every sum is the
// per-sample path's own operation, so the bits are the same. Where the pad's notes and the
// textures stand as well, the whole stretch is rendered at once when it is found.
struct OrvelProcessor::BedStretch
{
    static constexpr int minimum = 2;   // shorter stretches render sample by sample
    static constexpr int plainBlock = 16;   // see mayStretch
    // What a stretch reads, in aheadRuns: the pad's voice lanes (bits 0..2), then these.
    static constexpr int padVoices = 1 << 3, voiceA = 1 << 4, rowsA = 1 << 5, withB = BedBlock::aheadWithB, voiceB = 1 << 7, rowsB = 1 << 8;
    // Kept through the block: the blend holds, so a stretch may be found at all. Without a
    // designer voice in the bed a short block's per-sample path costs less than a stretch's
    // set-up.
    static constexpr int mayStretch = 1 << 9;
    // A stretch rendered ahead over a sleeping texture A, B.
    static constexpr int asleepA = 1 << 10, asleepB = 1 << 11;
    // Kept through the block: no designer voice in the bed, so a stretch may start at the
    // block's first sample, which then takes none of the per-sample path's set-up.
    static constexpr int fromFirst = 1 << 12;

    // At the block's start, once its records are in.
    static void beginBlock (OrvelProcessor& p) noexcept
    {
        auto& b = p.bedBlock;
        const auto* runtimes = p.designerRuntimes;
        const bool voices = runtimes[padLayer].mix > 0.0f || runtimes[atmosphereALayer].mix > 0.0f
                            || runtimes[atmosphereALayer + 1].mix > 0.0f;
        if (b.aheadRendered != 0)
            settle (p);
        b.aheadAt = b.aheadLength = 0;
        b.aheadRuns = SilenceShortcuts::enabled && (voices || p.block.numSamples >= plainBlock) && b.blendHeld && ! b.mayRest
                          ? (voices ? mayStretch : mayStretch | fromFirst)
                          : 0;
    }

    // The rows a designer held run has for the samples from `sample` on at these pitches, as
    // heldRunRow would take them one by one.
    static int heldRows (const SynthDesigner::HeldRun& run, int sample, const float* hz, int voices) noexcept
    {
        if (! (sample == run.next && voices == run.lanes))
            return 0;
        for (int rest = voices; rest != 0; rest &= rest - 1)
        {
            const int v = __builtin_ctz ((unsigned) rest);
            if (! (hz[v] == run.frequency[v]))
                return 0;
        }
        return std::max (run.count - run.position, 0);
    }

    // heldRunRow's step, where the stretch has counted the row.
    static int nextRow (SynthDesigner::HeldRun& run, int sample) noexcept
    {
        run.lastSample = sample;
        run.next = sample + 1;
        return run.position++;
    }

    // Whether an atmosphere voice's gain (texture gate x level) keeps its side of zero: shut and
    // asleep, or open (or opening) toward a level above zero.
    static bool gainHolds (const BedEngine& e) noexcept
    {
        if (e.textureGate == 0.0f)
            return BedEngine::Ahead::asleep (e);
        return e.textureGate > 0.0f && e.level > 0.0f && e.settings.textureOn && e.settings.textureEvolveValue > 0.0f;
    }

    // The stretch from sample `next` on, where one holds: after the per-sample path rendered the
    // sample before it, or at a block's first sample (the engines stand as the block before
    // left them).
    static void build (OrvelProcessor& p, int next) noexcept
    {
        auto& b = p.bedBlock;
        b.aheadAt = b.aheadLength = b.aheadRendered = 0;
        int length = std::min ((int) BedBlock::maxAhead, p.block.numSamples - next);
        if (length < minimum)
            return;
        const auto& pad = p.padEngine;
        const auto& atmosphereB = p.atmosphereBEngine;
        if (! landed (p.notePresence[atmosphereAPresence], presenceTarget (p.padBedSettings, pad)))
            return;
        int runs = b.aheadRuns & (mayStretch | fromFirst);
        if (b.atmosphereBOn || p.textureTrimBSmooth.value * b.blendB > 0.0001f)
        {
            if (! landed (p.notePresence[atmosphereBPresence], presenceTarget (p.atmosphereBSettings, atmosphereB)))
                return;
            runs |= withB;
        }

        // The pad's designer voices: their pitches and envelopes stand once the notes landed,
        // and the gate keeps them sounding while it is open or opening.
        const auto& padRuntime = p.designerRuntimes[padLayer];
        const bool padSilent = p.mixer.isSilent (padChannel);
        if (padRuntime.mix > 0.0f && ! padSilent)
        {
            if (padRuntime.mix != padRuntime.mixTarget || ! BedEngine::Ahead::padNotesStand (pad))
                return;
            const bool shut = pad.padGate == 0.0f && ! pad.settings.padOn;
            if (! shut && ! (pad.padGate > 0.0f && pad.settings.padOn))
                return;
            float frequency[BedEngine::numVoices], gain[BedEngine::numVoices];
            const int lanes = padVoiceNotes (pad, frequency, gain);
            if (lanes != 0)
                length = std::min (length, heldRows (p.designerHeldRuns[0], next, frequency, lanes));
            runs |= padVoices | lanes;
        }
        // Each atmosphere's designer voice, at the pitch the texture holds.
        for (int atmosphere = 0; atmosphere < ((runs & withB) != 0 ? 2 : 1); ++atmosphere)
        {
            const auto& runtime = p.designerRuntimes[atmosphereALayer + atmosphere];
            if (! (runtime.mix > 0.0f))
                continue;
            const auto& engine = atmosphere == 0 ? pad : atmosphereB;
            if (runtime.mix != runtime.mixTarget || ! BedEngine::Ahead::pitchStands (engine) || ! gainHolds (engine))
                return;
            runs |= atmosphere == 0 ? voiceA : voiceB;
            if (engine.textureGate * engine.level * 0.16f != 0.0f)
            {
                length = std::min (length, heldRows (p.designerHeldRuns[1 + atmosphere], next, &p.designerAtmosphereFrequencies[atmosphere], 1));
                runs |= atmosphere == 0 ? rowsA : rowsB;
            }
        }
        if (length < minimum)
            return;
        b.aheadLength = length;
        b.aheadSample = next;
        b.aheadRuns = runs;
        b.aheadPadSilent = padSilent;
        renderAhead (p);
    }

    // The texture's samples ahead: from a settled run, or none (each gives 0) while it sleeps.
    static bool textureAhead (BedEngine& engine, int& length, const float* (&samples)[2]) noexcept
    {
        const int ready = engine.textureAhead();
        samples[0] = samples[1] = nullptr;
        if (ready > 0)
        {
            length = std::min (length, ready);
            samples[0] = engine.textureAheadSamples (0);
            samples[1] = engine.textureAheadSamples (1);
            return true;
        }
        return BedEngine::Ahead::asleep (engine);
    }

    // Where the pad and the textures stand too (gates, notes, levels and pitches), the whole
    // stretch renders at once: the engines' samples ahead in their runs, then each output in
    // passes through the per-sample path's sums, operation for operation. Each hand-out then
    // takes its sample and moves the engines and voices past it.
    static void renderAhead (OrvelProcessor& p) noexcept
    {
        auto& b = p.bedBlock;
        auto& pad = p.padEngine;
        const int runs = b.aheadRuns;
        int length = pad.padAhead (b.aheadLength);
        const float* textureA[2];
        const float* textureB[2] { nullptr, nullptr };
        if (! textureAhead (pad, length, textureA))
            return;
        if ((runs & withB) != 0 && ! textureAhead (p.atmosphereBEngine, length, textureB))
            return;
        if (length < minimum)
            return;
        if (! voiceGainHolds (pad, textureA, (runs & voiceA) != 0, (runs & rowsA) != 0, length)
            || ! voiceGainHolds (p.atmosphereBEngine, textureB, (runs & voiceB) != 0, (runs & rowsB) != 0, length))
            return;
        b.aheadRuns |= (textureA[0] == nullptr ? asleepA : 0) | (textureB[0] == nullptr ? asleepB : 0);
        if ((runs & padVoices) == 0)
        {
            std::copy (pad.padAheadSamples (0), pad.padAheadSamples (0) + length, b.aheadOutput[0]);
            std::copy (pad.padAheadSamples (1), pad.padAheadSamples (1) + length, b.aheadOutput[1]);
        }
        else if (! padVoicesAhead (p, length))
        {
            return;
        }

        // The atmospheres, each under its designer voice, by their blend gains. Texture A asleep
        // alone, without a voice, gives its zeros times its gain (as the sums take them).
        if ((b.aheadRuns & (voiceA | voiceB | withB)) == 0 && textureA[0] == nullptr)
        {
            const float gainA = p.notePresence[atmosphereAPresence].value * p.textureTrimASmooth.value * b.blendA;
            std::fill_n (b.aheadOutput[2], length, 0.0f * gainA);
            std::fill_n (b.aheadOutput[3], length, 0.0f * gainA);
        }
        else
        {
            atmospheresAhead (p, textureA, textureB, length);
        }
        b.aheadLength = b.aheadRendered = length;
    }

    // Through a gliding texture's run its designer voice's gain moves with the gate and level: it
    // must stay on the side of zero the stretch found it on, or voiceOver's samples would differ.
    LANES_WIDE_CLONES static bool voiceGainHolds (const BedEngine& engine, const float* const (&samples)[2], bool voice, bool rows, int length) noexcept
    {
        if (! voice || samples[0] == nullptr || engine.textureAheadGates() == nullptr)
            return true;
        const float* gates = engine.textureAheadGates();
        const float* levels = engine.textureAheadLevels();
        // Eight samples at a time: a lane whose gain is not on the stretch's side sets `wrong`.
        const Int8 side = Int8 {} + (rows ? 0 : -1);
        Int8 wrong {};
        int n = 0;
        for (; n + 8 <= length; n += 8)
            wrong |= (Vector8::load (gates + n) * Vector8::load (levels + n) * 0.16f == 0.0f) ^ side;
        for (; n < length; ++n)
            if ((gates[n] * levels[n] * 0.16f != 0.0f) != rows)
                return false;
        int32_t lanes[8];
        std::memcpy (lanes, &wrong, sizeof (lanes));
        int any = 0;
        for (int lane : lanes)
            any |= lane;
        return any == 0;
    }

    // The pad under its designer voices through the stretch: the envelopes stand, the gate moves
    // as the pad's run found it. False where a voice's gain would reach 0 after all. Eight
    // samples at a time, the held run's rows turned into its voices' columns; each lane's sums
    // are a sample's own, in the voices' order.
    LANES_WIDE_CLONES static bool padVoicesAhead (OrvelProcessor& p, int length) noexcept
    {
        auto& b = p.bedBlock;
        const auto& pad = p.padEngine;
        const int lanes = b.aheadRuns & 7;
        const float* gates = pad.padAheadGates();
        const auto& e = pad.envelopeLevels;
        const float envelope[BedEngine::numVoices] { e[0][0], e[0][2], e[1][0] };
        const float mix = p.designerRuntimes[padLayer].mix;
        const auto& run = p.designerHeldRuns[0];
        const int first = run.position;
        const float* padLeft = pad.padAheadSamples (0);
        const float* padRight = pad.padAheadSamples (1);
        Int8 zeros {};
        // Eight samples from `n` on, of which the first `count` are the stretch's: the gates and
        // the pad's samples from where they stand, the rows from the run (past the stretch's end
        // its last row again, whose lanes are dropped).
        const auto eight = [&] (int n, int count, const float* gate8, const float* left8, const float* right8, float* outLeft,
                                float* outRight) __attribute__ ((always_inline))
        {
            Float8 left[8], right[8];
            for (int i = 0; i < 8; ++i)
            {
                const int row = first + n + std::min (i, count - 1);
                left[i] = Vector8::load (run.left[row]);
                right[i] = Vector8::load (run.right[row]);
            }
            Vector8::transpose (left);
            Vector8::transpose (right);
            const Float8 gate = Vector8::load (gate8) * 0.15f;
            Float8 sumLeft {}, sumRight {};
            for (int k = 0; k < BedEngine::numVoices; ++k)
            {
                if ((lanes & (1 << k)) == 0)
                    continue;
                const Float8 gain = gate * envelope[k];
                zeros |= gain == 0.0f;
                sumLeft += gain * left[k];
                sumRight += gain * right[k];
            }
            const Float8 x = Vector8::load (left8), y = Vector8::load (right8);
            Vector8::store (outLeft, x + mix * (sumLeft - x));
            Vector8::store (outRight, y + mix * (sumRight - y));
        };
        int n = 0;
        for (; n + 8 <= length; n += 8)
            eight (n, 8, gates + n, padLeft + n, padRight + n, b.aheadOutput[0] + n, b.aheadOutput[1] + n);
        if (n < length)
        {
            // The last few samples through the same lanes: the gate's last value fills the rest
            // (a lane it leaves at 0 is one of the stretch's already), the pad's samples 0.
            const int count = length - n;
            alignas (32) float gate8[8], left8[8] {}, right8[8] {}, outLeft[8], outRight[8];
            for (int i = 0; i < 8; ++i)
                gate8[i] = gates[n + std::min (i, count - 1)];
            std::copy (padLeft + n, padLeft + length, left8);
            std::copy (padRight + n, padRight + length, right8);
            eight (n, count, gate8, left8, right8, outLeft, outRight);
            std::copy (outLeft, outLeft + count, b.aheadOutput[0] + n);
            std::copy (outRight, outRight + count, b.aheadOutput[1] + n);
        }
        int32_t zero[8];
        std::memcpy (zero, &zeros, sizeof (zero));
        int silent = 0;
        for (int lane : zero)
            silent |= lane;
        return silent == 0;
    }

    // One atmosphere's part of the stretch: its texture's samples ahead (none while it sleeps),
    // and its designer voice over them where it sounds, each sample as voiceOver takes it.
    struct AtmosphereAhead
    {
        const float* texture[2];
        bool voice, rows;
        float mix, gain;
        const float (*left)[8];
        const float (*right)[8];
        // Under a gliding texture the voice's gain at each sample, as the gate and level leave it.
        bool glides;
        alignas (32) float gains[BedBlock::maxAhead];

        LANES_INLINE AtmosphereAhead (const OrvelProcessor& p, int atmosphere, const BedEngine& engine, const float* const (&samples)[2], int runs,
                         int length) noexcept
            : texture { samples[0], samples[1] },
              voice ((runs & (atmosphere == 0 ? voiceA : voiceB)) != 0),
              rows ((runs & (atmosphere == 0 ? rowsA : rowsB)) != 0),
              mix (p.designerRuntimes[atmosphereALayer + atmosphere].mix),
              gain (engine.textureGate * engine.level * 0.16f),
              left (p.designerHeldRuns[1 + atmosphere].left + p.designerHeldRuns[1 + atmosphere].position),
              right (p.designerHeldRuns[1 + atmosphere].right + p.designerHeldRuns[1 + atmosphere].position),
              glides (voice && samples[0] != nullptr && engine.textureAheadGates() != nullptr)
        {
            if (! glides)
                return;
            const float* gates = engine.textureAheadGates();
            const float* levels = engine.textureAheadLevels();
            int n = 0;
            for (; n + 8 <= length; n += 8)
                Vector8::store (gains + n, Vector8::load (gates + n) * Vector8::load (levels + n) * 0.16f);
            for (; n < length; ++n)
                gains[n] = gates[n] * levels[n] * 0.16f;
            for (; n < BedBlock::maxAhead; ++n)
                gains[n] = 0.0f;
        }

        // Samples n..n + 7 of one channel, of which the first `count` are the stretch's (the
        // voice's rows hold it in lane 0; past the stretch's end its last row again, and the
        // texture's samples from `samples`, which hold the eight).
        LANES_INLINE Float8 eight (int channel, int n, int count, const float* samples) const noexcept
        {
            Float8 x = samples != nullptr ? Vector8::load (samples) : Float8 {};
            if (voice)
            {
                Float8 v {};
                if (rows)
                {
                    const float (*r)[8] = (channel == 0 ? left : right) + n;
                    for (int i = 0; i < 8; ++i)
                        v[i] = r[std::min (i, count - 1)][0];
                }
                const Float8 g = glides ? Vector8::load (gains + n) : Float8 {} + gain;
                x += mix * (g * v - x);
            }
            return x;
        }
    };

    // Both atmospheres through the stretch into the stretch's atmosphere output: A under its
    // voice and gain, then B's share added, operation for operation as the per-sample path.
    LANES_WIDE_CLONES static void atmospheresAhead (OrvelProcessor& p, const float* const (&textureA)[2], const float* const (&textureB)[2],
                                                    int length) noexcept
    {
        auto& b = p.bedBlock;
        const int runs = b.aheadRuns;
        const bool withOther = (runs & withB) != 0;
        const float gainA = p.notePresence[atmosphereAPresence].value * p.textureTrimASmooth.value * b.blendA;
        const float g = p.notePresence[atmosphereBPresence].value * (p.textureTrimBSmooth.value * b.blendB);
        if ((runs & (voiceA | voiceB)) == 0)
        {
            // No designer voice: the textures by their gains alone, with none of the voices'
            // set-up (a short block's stretch would spend more on it than on its samples). A
            // sleeping texture's samples are the zeros its ticks would give.
            static constexpr float silence[BedBlock::maxAhead] {};
            for (int channel = 0; channel < 2; ++channel)
            {
                float* out = b.aheadOutput[2 + channel];
                const float* samplesA = textureA[channel] != nullptr ? textureA[channel] : silence;
                const float* samplesB = textureB[channel] != nullptr ? textureB[channel] : silence;
                int n = 0;
                if (withOther)
                {
                    for (; n + 8 <= length; n += 8)
                        Vector8::store (out + n, Vector8::load (samplesA + n) * gainA + Vector8::load (samplesB + n) * g);
                    for (; n < length; ++n)
                        out[n] = samplesA[n] * gainA + samplesB[n] * g;
                }
                else
                {
                    for (; n + 8 <= length; n += 8)
                        Vector8::store (out + n, Vector8::load (samplesA + n) * gainA);
                    for (; n < length; ++n)
                        out[n] = samplesA[n] * gainA;
                }
            }
            return;
        }
        const AtmosphereAhead a (p, 0, p.padEngine, textureA, runs, length);
        const AtmosphereAhead other (p, 1, p.atmosphereBEngine, textureB, runs, length);
        for (int channel = 0; channel < 2; ++channel)
        {
            float* out = b.aheadOutput[2 + channel];
            const float* samplesA = a.texture[channel];
            const float* samplesB = other.texture[channel];
            int n = 0;
            for (; n + 8 <= length; n += 8)
            {
                Float8 x = a.eight (channel, n, 8, samplesA != nullptr ? samplesA + n : nullptr) * gainA;
                if (withOther)
                    x += other.eight (channel, n, 8, samplesB != nullptr ? samplesB + n : nullptr) * g;
                Vector8::store (out + n, x);
            }
            if (n < length)
            {
                // The last few samples through the same lanes, the textures' samples padded.
                const int count = length - n;
                alignas (32) float padA[8] {}, padB[8] {}, last[8];
                if (samplesA != nullptr)
                    std::copy (samplesA + n, samplesA + length, padA);
                if (samplesB != nullptr)
                    std::copy (samplesB + n, samplesB + length, padB);
                Float8 x = a.eight (channel, n, count, samplesA != nullptr ? padA : nullptr) * gainA;
                if (withOther)
                    x += other.eight (channel, n, count, samplesB != nullptr ? padB : nullptr) * g;
                Vector8::store (last, x);
                std::copy (last, last + count, out + n);
            }
        }
    }

    // An atmosphere's designer voice over its texture: designerAtmosphereSample's sums.
    static void voiceOver (OrvelProcessor& p, int atmosphere, const BedEngine& engine, bool rows, float& left, float& right) noexcept
    {
        const auto& runtime = p.designerRuntimes[atmosphereALayer + atmosphere];
        const float gain = engine.textureGate * engine.level * 0.16f;
        if ((gain != 0.0f) != rows)
        {
            // The gain crossed zero after all: this sample as ever, and no stretch after it.
            p.bedBlock.aheadLength = 0;
            p.designerAtmosphereSample (atmosphere, engine, left, right);
            return;
        }
        StereoMixer::Stereo v;
        if (rows)
        {
            auto& run = p.designerHeldRuns[1 + atmosphere];
            const int row = nextRow (run, p.designerSample);
            v = { run.left[row][0], run.right[row][0] };
        }
        left += runtime.mix * (gain * v.left - left);
        right += runtime.mix * (gain * v.right - right);
    }

    // The next sample of a stretch rendered ahead, as handOut. The engines only count it and
    // the voices' rows wait: both move past all the stretch's samples at once where it ends
    // (settle), the engines sooner where anything asks them first.
    static LANES_INLINE bool handOutAhead (OrvelProcessor& p, StereoMixer::Stereo& padOut, StereoMixer::Stereo& atmosphere) noexcept
    {
        auto& b = p.bedBlock;
        if (! (p.designerSample == b.aheadSample && p.mixer.isSilent (padChannel) == b.aheadPadSilent))
        {
            settle (p);
            return false;
        }
        const int at = b.aheadAt++;
        ++b.aheadSample;
        p.padEngine.takeAhead();
        if ((b.aheadRuns & withB) != 0)
            p.atmosphereBEngine.takeAhead();
        const float evolution = p.padEvolutionGain();
        padOut = { b.aheadOutput[0][at] * evolution, b.aheadOutput[1][at] * evolution };
        atmosphere = { b.aheadOutput[2][at], b.aheadOutput[3][at] };
        if (b.aheadAt == b.aheadLength)
            settle (p);
        return true;
    }

    // The end of a stretch rendered ahead (all handed out, or given up): the engines and the
    // voices' held runs move past the samples handed out, as a tick and a row each would have.
    [[gnu::noinline]] static void settle (OrvelProcessor& p) noexcept
    {
        auto& b = p.bedBlock;
        const int taken = b.aheadAt;
        const int runs = b.aheadRuns;
        b.aheadAt = b.aheadLength = b.aheadRendered = 0;
        p.padEngine.settleAhead();
        p.atmosphereBEngine.settleAhead();
        if (taken == 0)
            return;
        const auto rows = [&] (SynthDesigner::HeldRun& run)
        {
            run.position += taken;
            run.lastSample = b.aheadSample - 1;
            run.next = b.aheadSample;
        };
        if ((runs & 7) != 0)
            rows (p.designerHeldRuns[0]);
        if ((runs & rowsA) != 0)
            rows (p.designerHeldRuns[1]);
        if ((runs & rowsB) != 0)
            rows (p.designerHeldRuns[2]);
    }

    // A stretch ends before its time (a record, a reseed, a rest): what it handed out is settled.
    static void end (OrvelProcessor& p) noexcept
    {
        if (p.bedBlock.aheadRendered != 0)
            settle (p);
        p.bedBlock.aheadLength = 0;
    }

    // The stretch's next sample, where nothing changed the pad's channel since it was found (a
    // record handed to the engines ends the stretch: see deliverBedChordsSample).
    static bool handOut (OrvelProcessor& p, StereoMixer::Stereo& padOut, StereoMixer::Stereo& atmosphere) noexcept
    {
        auto& b = p.bedBlock;
        if (! (p.designerSample == b.aheadSample && p.mixer.isSilent (padChannel) == b.aheadPadSilent))
        {
            b.aheadLength = 0;
            return false;
        }
        ++b.aheadAt;
        ++b.aheadSample;
        const int runs = b.aheadRuns;
        auto& engine = p.padEngine;

        float padLeft, padRight, left, right;
        engine.tick (padLeft, padRight, left, right);
        if ((runs & padVoices) != 0)
        {
            StereoMixer::Stereo sum;
            const int lanes = runs & 7;
            float frequency[BedEngine::numVoices], gain[BedEngine::numVoices];
            const int sounding = padVoiceNotes (engine, frequency, gain);
            if (sounding != lanes)
            {
                // A voice's gain crossed zero after all: from here on the per-sample path.
                b.aheadLength = 0;
                p.designerPadSample (padLeft, padRight);
            }
            else if (lanes != 0)
            {
                auto& run = p.designerHeldRuns[0];
                const int row = nextRow (run, p.designerSample);
                for (int k = 0; k < BedEngine::numVoices; ++k)
                {
                    if ((lanes & (1 << k)) == 0)
                        continue;
                    sum.left += gain[k] * run.left[row][k];
                    sum.right += gain[k] * run.right[row][k];
                }
            }
            if (b.aheadLength != 0)
            {
                const float mix = p.designerRuntimes[padLayer].mix;
                padLeft += mix * (sum.left - padLeft);
                padRight += mix * (sum.right - padRight);
            }
        }
        const float evolution = p.padEvolutionGain();
        padOut = { padLeft * evolution, padRight * evolution };

        if ((runs & voiceA) != 0)
            voiceOver (p, 0, engine, (runs & rowsA) != 0, left, right);
        const float gainA = p.notePresence[atmosphereAPresence].value * p.textureTrimASmooth.value * b.blendA;
        left *= gainA;
        right *= gainA;
        if ((runs & withB) != 0)
        {
            float bLeft, bRight;
            p.atmosphereBEngine.tickTexture (bLeft, bRight);
            if ((runs & voiceB) != 0)
                voiceOver (p, 1, p.atmosphereBEngine, (runs & rowsB) != 0, bLeft, bRight);
            const float g = p.notePresence[atmosphereBPresence].value * (p.textureTrimBSmooth.value * b.blendB);
            left += bLeft * g;
            right += bRight * g;
        }
        atmosphere = { left, right };
        return true;
    }

    // A sample of a quiet block (the pad unheard, atmosphere B out, the blend held) while texture
    // A sleeps: renderInFull's own steps and sums, where the engine's tick only steps the pad's
    // gate and counts the motion and every sum comes to zero. False, with nothing moved, where
    // the sample is not so (the texture awake, or a designer voice under an open gate).
    static bool quietSample (OrvelProcessor& p, StereoMixer::Stereo& pad, StereoMixer::Stereo& atmosphere) noexcept
    {
        auto& engine = p.padEngine;
        const auto& designerA = p.designerRuntimes[atmosphereALayer];
        const bool voiceA = designerA.mix > 0.0f;
        if (! ((engine.textureGate == 0.0f || ! voiceA) && engine.unheardTick()))
            return false;
        if (voiceA && engine.textureNote >= 0 && engine.pitchFrequency > 0.0f)
            p.designerAtmosphereFrequencies[0] = engine.pitchFrequency;
        auto& presenceA = p.notePresence[atmosphereAPresence];
        follow (presenceA, presenceTarget (p.padBedSettings, engine));
        // The zeros times the gains, as the sums take them (their signs included).
        const float evolution = p.padEvolutionGain();
        pad = { 0.0f * evolution, 0.0f * evolution };
        const float gainA = presenceA.value * p.textureTrimASmooth.value * p.bedBlock.blendA;
        atmosphere = { 0.0f * gainA, 0.0f * gainA };
        return true;
    }

    // A sample that is not quiet: the stretch's next one where one stands, else in full.
    [[gnu::noinline]] static void sample (OrvelProcessor& p, StereoMixer::Stereo& pad, StereoMixer::Stereo& atmosphere) noexcept
    {
        auto& b = p.bedBlock;
        if (b.aheadAt >= b.aheadLength)
        {
            if (b.aheadRendered != 0)
                settle (p);   // a record ended the stretch rendered ahead (deliverBedChordsSample): its rows move on
            else if (p.designerSample == 0 && (b.aheadRuns & fromFirst) != 0)
                build (p, 0);
        }
        if (b.aheadAt < b.aheadLength)
        {
            if (b.aheadRendered != 0 ? handOutAhead (p, pad, atmosphere) : handOut (p, pad, atmosphere))
                return;
        }
        renderInFull (p, pad, atmosphere);
    }

    // The sample through the per-sample path (then a stretch after it is looked for). Out of
    // line: a sample handed out from a stretch takes none of its set-up.
    [[gnu::noinline]] static void renderInFull (OrvelProcessor& p, StereoMixer::Stereo& pad, StereoMixer::Stereo& atmosphere) noexcept
    {
        // At rest every stage below gives exact zeros and leaves its state as it was, but for the
        // texture's motion count, atmosphere A's presence fade and its designer voice's pitch. A
        // texture kept open while unheard would still play that voice: it does not rest.
        const auto& designerA = p.designerRuntimes[atmosphereALayer];
        if (p.bedBlock.mayRest && (p.padEngine.textureGate == 0.0f || ! (designerA.mix > 0.0f))
            && (p.padEngine.rests() || (p.padEngine.textureGate == 0.0f && ! p.padEngine.settings.textureOn)))
        {
            // Resting, or a texture asleep under a pad that closes unheard: the engines' own tick
            // then only steps the gate and counts the motion, and everything after it gives zeros.
            if (p.padEngine.rests())
            {
                p.padEngine.restTick();
            }
            else
            {
                float padLeft, padRight, left, right;
                p.padEngine.tick (padLeft, padRight, left, right);
            }
            if (designerA.mix > 0.0f && p.padEngine.textureNote >= 0 && p.padEngine.pitchFrequency > 0.0f)
                p.designerAtmosphereFrequencies[0] = p.padEngine.pitchFrequency;
            follow (p.notePresence[atmosphereAPresence], presenceTarget (p.padBedSettings, p.padEngine));
            pad = atmosphere = {};
            return;
        }

        float padLeft, padRight, left, right;
        p.padEngine.tick (padLeft, padRight, left, right);

        p.designerPadSample (padLeft, padRight);
        const float evolution = p.padEvolutionGain();
        pad = { padLeft * evolution, padRight * evolution };

        p.designerAtmosphereSample (0, p.padEngine, left, right);
        auto& presenceA = p.notePresence[atmosphereAPresence];
        follow (presenceA, presenceTarget (p.padBedSettings, p.padEngine));

        float blendA = p.bedBlock.blendA, blendB = p.bedBlock.blendB;
        if (! p.bedBlock.blendHeld)
        {
            auto& blend = p.textureBlendSmooth;
            follow (blend, p.bedBlock.blendTarget);
            if (std::abs (p.bedBlock.blendTarget - blend.value) < 0.0001f)
                blend.value = p.bedBlock.blendTarget;
            follow (p.textureTrimASmooth, p.bedBlock.trimATarget);
            follow (p.textureTrimBSmooth, p.bedBlock.trimBTarget);
            blendGains (blend.value, blendA, blendB);
        }

        const float gainA = presenceA.value * p.textureTrimASmooth.value * blendA;
        left *= gainA;
        right *= gainA;

        // Atmosphere B does not run at all while it is off and faded out.
        const float gainB = p.textureTrimBSmooth.value * blendB;
        if (p.bedBlock.atmosphereBOn || gainB > 0.0001f)
        {
            float bLeft, bRight;
            p.atmosphereBEngine.tickTexture (bLeft, bRight);
            p.designerAtmosphereSample (1, p.atmosphereBEngine, bLeft, bRight);
            auto& presenceB = p.notePresence[atmosphereBPresence];
            follow (presenceB, presenceTarget (p.atmosphereBSettings, p.atmosphereBEngine));
            const float g = presenceB.value * gainB;
            left += bLeft * g;
            right += bRight * g;
        }
        atmosphere = { left, right };

        if ((p.bedBlock.aheadRuns & mayStretch) != 0)
            build (p, p.designerSample + 1);
    }

    // The records from the parameters, the transport and the pad's chord (out of line: most
    // blocks find them as they were).
    [[gnu::noinline]] static void readRecords (OrvelProcessor& p)
    {
        auto& a = p.padBedSettings;
        a = {};
        a.padRangeOn = p.rawValue ("rangePadOn") > 0.5f;
        a.padRangeLow = (int) p.rawValue ("rangePadLow");
        a.padRangeHigh = (int) p.rawValue ("rangePadHigh");
        a.textureRangeOn = p.rawValue ("rangeAtmosAOn") > 0.5f;
        a.textureRangeLow = (int) p.rawValue ("rangeAtmosALow");
        a.textureRangeHigh = (int) p.rawValue ("rangeAtmosAHigh");
        a.padOn = p.modulatedValue ("padOn") > 0.5f && p.block.playing;
        a.textureOn = p.modulatedValue ("textureOn") > 0.5f && p.block.playing;
        a.textureEvolve = (int) p.rawValue ("evolveTextureRateA") > 0;
        a.noise = p.modulatedValue ("noise");
        a.noiseColor = p.modulatedValue ("noiseColor");
        a.noisePulse = p.modulatedValue ("noisePulse");
        a.noiseWidth = p.modulatedValue ("noiseWidth");
        a.voicing = p.padChord.voicing;
        a.inversion = p.padChord.inversion;
        a.root = (int) p.modulatedValue ("root");
        a.scale = (int) p.modulatedValue ("scale");
        a.chordDegree = p.padChord.chordDegree;
        a.padOctave = (int) p.modulatedValue ("padOctave");
        a.padType = (int) p.modulatedValue ("padType");
        a.textureType = (int) p.modulatedValue ("textureType");
        a.padAttack = p.modulatedValue ("padAttack");
        a.padRelease = p.modulatedValue ("padRelease") * (1.0f + p.modulatedValue ("bloom"));
        a.padBrightness = p.modulatedValue ("padBrightness");
        a.padDetune = p.modulatedValue ("padDetune");
        a.textureTone = p.modulatedValue ("textureTone");
        a.textureDensity = p.modulatedValue ("textureDensity");
        a.textureMotion = std::min (1.0f, p.modulatedValue ("textureMotion") + 0.4f * p.modulatedValue ("drift"));
        // Voice leading and the pad's chord glide belong to evolution.
        if (p.modulatedValue ("evolveOn") > 0.5f)
        {
            a.voiceLead = p.modulatedValue ("harmonyVoiceLead") > 0.5f;
            a.glide = p.modulatedValue ("harmonyGlide");
        }

        // Atmosphere B: a copy of A's record with its own texture.
        const bool bOn = p.modulatedValue ("textureBOn") > 0.5f;
        auto& b = p.atmosphereBSettings;
        b = a;
        b.textureRangeOn = p.rawValue ("rangeAtmosBOn") > 0.5f;
        b.textureRangeLow = (int) p.rawValue ("rangeAtmosBLow");
        b.textureRangeHigh = (int) p.rawValue ("rangeAtmosBHigh");
        b.padOn = false;
        b.textureOn = bOn && a.textureOn;
        b.textureEvolve = bOn && (int) p.rawValue ("evolveTextureRateB") > 0;
        b.textureType = (int) p.modulatedValue ("textureTypeB");
        b.textureTone = p.modulatedValue ("textureToneB");
        b.textureDensity = p.modulatedValue ("textureDensityB");
        b.textureMotion = p.modulatedValue ("textureMotionB");
        b.noise = p.modulatedValue ("noiseB");
        b.noiseColor = p.modulatedValue ("noiseColorB");
        b.noisePulse = p.modulatedValue ("noisePulseB");
        b.noiseWidth = p.modulatedValue ("noiseWidthB");

        p.bedBlock.atmosphereBOn = bOn;
        p.bedBlock.blendTarget = bOn ? p.modulatedValue ("textureBlend") : 0.0f;
        p.bedBlock.trimATarget = p.modulatedValue ("textureTrimA");
        p.bedBlock.trimBTarget = p.modulatedValue ("textureTrimB");
    }
};

void OrvelProcessor::bedSettingsStage()
{
    auto& a = padBedSettings;
    // The records follow the parameters, the transport and the pad's chord; the chord and
    // texture fields the samples change are set again by the block's first sample.
    const bool moved = stageMoved (settledBed, { block.playing ? 1.0 : 0.0, (double) padChord.chordDegree, (double) padChord.inversion,
                                                 (double) padChord.voicing });
    if (moved)
        BedStretch::readRecords (*this);

    // The records start at the chord root and full level; a running evolution clock steps them
    // at the first sample.
    for (auto& chord : textureChords)
    {
        chord.textureChordTone = 0;
        chord.textureEvolveValue = 1.0f;
    }

    auto& bed = bedBlock;
    // A blend held through the last block stays held, its gains as they were, while its targets
    // stand: only a sample of a blend not held moves the smoothers (and preparation, which
    // forgets the hold).
    if (! (SilenceShortcuts::enabled && ! moved && bed.blendHeld))
    {
        bed.blendHeld = textureBlendSmooth.value == bed.blendTarget && landed (textureTrimASmooth, bed.trimATarget)
                        && landed (textureTrimBSmooth, bed.trimBTarget);
        // The held gains follow the blend alone: worked out again only when it moved.
        if (bed.blendHeld && ! (SilenceShortcuts::enabled && textureBlendSmooth.value == bed.blendGainsAt))
        {
            blendGains (textureBlendSmooth.value, bed.blendA, bed.blendB);
            bed.blendGainsAt = textureBlendSmooth.value;
        }
    }

    // Texture runs end with the block, where the next records arrive.
    BedEngine::Ahead::beginBlock (padEngine, block.numSamples);
    BedEngine::Ahead::beginBlock (atmosphereBEngine, block.numSamples);

    // A layer whose mixer channel gives nothing this block need not render.
    const bool textureHeard = ! mixer.isSilent (atmosphereChannel), padHeard = ! mixer.isSilent (padChannel);
    BedEngine::Ahead::setHeard (padEngine, padHeard, textureHeard);
    BedEngine::Ahead::setHeard (atmosphereBEngine, false, textureHeard);
    // At the full share held all block, the pad's designer voices take over its own sound
    // whole: a sample x then becomes x + (voices - x), which is the voices' sum but for its
    // rounding, so the engine need not work x out.
    const auto& padDesigner = designerRuntimes[padLayer];
    padEngine.padReplaced = padDesigner.mix == 1.0f && padDesigner.mixTarget == 1.0f;

    // The pad's gate stays shut, or closes unheard, through a block that keeps it off; B stays
    // out while it is off and its held gain is below the point where it runs.
    const bool bOut = bed.blendHeld && ! bed.atmosphereBOn && ! (textureTrimBSmooth.value * bed.blendB > 0.0001f);
    bed.mayRest = SilenceShortcuts::enabled && ! a.padOn && (padEngine.padGate == 0.0f || ! padHeard) && bOut;
    // An unheard pad stays so all block (its channel may fall silent within a block, but not
    // come back): with B out, a sample whose texture A sleeps gives silence. Asked only where
    // the texture sleeps at the start: an open one mostly stays open.
    BedStretch::beginBlock (*this);
    // A block whose samples may be handed out in stretches takes those instead.
    bed.quiet = SilenceShortcuts::enabled && ! padHeard && bOut && BedEngine::Ahead::asleep (padEngine)
                && (bed.aheadRuns & BedStretch::mayStretch) == 0;
}

// The pad's three chord notes on the pad designer voices, each at its oscillator's pitch and
// under its envelope, blended over the pad by the layer's share.
LANES_INLINE void OrvelProcessor::designerPadSample (float& left, float& right)
{
    const auto& runtime = designerRuntimes[padLayer];
    if (! (runtime.mix > 0.0f) || mixer.isSilent (padChannel))
        return;
    float frequency[8] {}, gain[BedEngine::numVoices];
    const int lanes = padVoiceNotes (padEngine, frequency, gain);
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

void OrvelProcessor::bedSampleInFull (StereoMixer::Stereo& pad, StereoMixer::Stereo& atmosphere)
{
    // A quiet sample takes its own few steps, and none of the set-up of the rest (out of line).
    // A quiet block finds no stretch: none is left from the block before, and none is looked for.
    auto& b = bedBlock;
    if (b.quiet && BedStretch::quietSample (*this, pad, atmosphere))
        return;
    BedStretch::sample (*this, pad, atmosphere);
}

void OrvelProcessor::bedStretchSettle() noexcept
{
    BedStretch::settle (*this);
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
    BedStretch::end (*this);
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
    bedBlock.aheadAt = bedBlock.aheadLength = bedBlock.aheadRendered = 0;
    padEngine.rendersInRuns = atmosphereBEngine.rendersInRuns = true;
    for (auto& presence : notePresence)
        presence = { 1.0f, smoothing (25.0f, sampleRate) };
}

void OrvelProcessor::resetAtmosphereBlend()
{
    const float c = smoothing (35.0f, preparedSampleRate);
    bedBlock.blendHeld = false;   // the smoothers start again: the next block looks at them anew
    textureBlendSmooth = { 0.0f, c };
    textureTrimASmooth = { 1.0f, c };
    textureTrimBSmooth = { 1.0f, c };
}

// Each bed engine draws its own noise from the seed; voice leading and the texture restart.
void OrvelProcessor::reseedPadBed (int seed)
{
    BedStretch::end (*this);
    padEngine.reseed ((uint32_t) seed ^ 4884335u);
}

void OrvelProcessor::reseedAtmosphereB (int seed)
{
    BedStretch::end (*this);
    atmosphereBEngine.reseed ((uint32_t) seed ^ 5091003u);
}
