// Effect settings shared by the effect tests and benchmarks: the roles' fixed values and
// the far ends of every range.
#pragma once

#include "engine/SpaceReverb.h"
#include "engine/TextureFX.h"
#include "engine/VoiceFilter.h"

struct EffectSettings
{
    // The grain insert: tape colour, filter, EQ and compressor; its echoes stay silent.
    static TextureFX::Settings insert()
    {
        TextureFX::Settings s;
        s.delay = 0.0f;
        s.shimmer = 0.0f;
        return s;
    }

    // The send units: echoes only.
    static TextureFX::Settings send()
    {
        TextureFX::Settings s;
        s.tapeOn = false;
        s.bypassTape = true;
        s.hiss = 0.0f;
        s.compression = 0.0f;
        return s;
    }

    // Every field of `role` at the end of its parameter range that rings longest or works
    // hardest: both shimmer voices, maximum feedback, wide-open filters, every tape effect.
    // Levels the role holds at zero stay zero.
    static TextureFX::Settings extreme (TextureFX::Settings s, float delayTime = 10.0f)
    {
        s.bit8 = true;
        s.dual = true;
        s.wow = s.flutter = s.dropout = s.crinkle = s.saturation = 1.0f;
        s.hiss = s.bypassTape ? 0.0f : 1.0f;
        s.shimmerShift = 24.0f;
        s.shimmerShift2 = -12.0f;
        s.voice2 = 1.0f;
        s.shimmerFeedback = 0.8f;
        s.diffusion = 1.0f;
        s.delayTime = delayTime;
        s.feedback = 0.85f;
        s.cutoff = 20000.0f;
        s.delay = s.delay > 0.0f ? 0.7f : 0.0f;
        s.shimmer = s.shimmer > 0.0f ? 1.0f : 0.0f;
        s.compression = s.compression > 0.0f ? 1.0f : 0.0f;
        s.highpass = 20.0f;
        s.lowpass = 20000.0f;
        s.lowDb = s.midDb = s.highDb = 12.0f;
        s.threshold = -48.0f;
        s.ratio = 12.0f;
        s.compAttack = 1.0f;
        s.compRelease = 1500.0f;
        return s;
    }

    // The longest, fullest, most modulated space the parameters allow.
    static SpaceReverb::Settings extremeReverb()
    {
        SpaceReverb::Settings s;
        s.amount = 0.95f;
        s.room = 1.0f;
        s.decay = 25.0f;
        s.damping = 0.0f;
        s.modulation = 1.0f;
        s.predelay = 150.0f;
        s.deriveGains();
        return s;
    }

    // One stereo sample through any effect engine, in place.
    template <typename Engine>
    static void tick (Engine& engine, float& left, float& right) { engine.tick (left, right); }

    static void tick (VoiceFilter& filter, float& left, float& right)
    {
        const auto y = filter.tick ({ left, right });
        left = y.left;
        right = y.right;
    }
};
