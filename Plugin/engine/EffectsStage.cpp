// Block settings of the three texture-effect units, the space reverb and the return's width, drive and tremolo.
#include "core/OrvelProcessor.h"

void OrvelProcessor::effectsSettingsStage()
{
    TextureFX::Settings common;
    common.bit8 = modulatedValue ("bit8") > 0.5f;
    common.dual = modulatedValue ("dual") > 0.5f;
    common.wow = std::min (modulatedValue ("wow") + 0.3f * modulatedValue ("drift"), 1.0f);
    common.flutter = modulatedValue ("flutter");
    common.dropout = modulatedValue ("dropout");
    common.crinkle = modulatedValue ("crinkle");
    common.saturation = modulatedValue ("saturation");
    common.shimmerShift = modulatedValue ("shimmerShift");
    common.shimmerShift2 = modulatedValue ("shimmerShift2");
    common.voice2 = modulatedValue ("voice2");
    common.shimmerFeedback = modulatedValue ("shimmerFeedback");
    common.diffusion = modulatedValue ("diffusion");
    common.delayTime = modulatedValue ("delayTime");
    common.feedback = modulatedValue ("feedback");
    common.cutoff = modulatedValue ("cutoff");
    common.highpass = modulatedValue ("highpass");
    common.lowpass = modulatedValue ("lowpass");
    common.lowDb = modulatedValue ("lowDb");
    common.midDb = modulatedValue ("midDb");
    common.highDb = modulatedValue ("highDb");
    common.threshold = modulatedValue ("threshold");
    common.ratio = modulatedValue ("ratio");
    common.compAttack = modulatedValue ("compAttack");
    common.compRelease = modulatedValue ("compRelease");

    // The grain insert adds tape colour, filtering, EQ and compression; its echoes stay silent.
    auto insert = common;
    insert.tapeOn = modulatedValue ("tapeOn") > 0.5f;
    insert.bypassTape = false;
    insert.hiss = block.playing ? modulatedValue ("hiss") : 0.0f;
    insert.shimmer = 0.0f;
    insert.delay = 0.0f;
    insert.compression = modulatedValue ("compression");
    grainFx.setSettings (insert);

    // The send units add only echoes and shimmer.
    auto send = common;
    send.tapeOn = false;
    send.bypassTape = true;
    send.hiss = 0.0f;
    send.shimmer = std::min (modulatedValue ("shimmer") + 0.4f * modulatedValue ("space"), 1.0f);
    send.delay = modulatedValue ("delay");
    send.compression = 0.0f;
    spaceSendFx.setSettings (send);
    delaySendFx.setSettings (send);

    // Starting from the unit's own record spares deriving default gains only to replace them.
    auto reverb = spaceReverb.getSettings();
    reverb.amount = std::min (0.45f * modulatedValue ("space") + modulatedValue ("reverb"), 0.95f);
    const float room = modulatedValue ("room"), decay = modulatedValue ("decay");
    // The line gains follow from room and decay alone (eight powers): kept while both hold.
    const bool gainsHold = room == reverb.room && decay == reverb.decay;
    reverb.room = room;
    reverb.decay = decay;
    reverb.damping = modulatedValue ("damping");
    reverb.modulation = modulatedValue ("modulation");
    reverb.predelay = modulatedValue ("predelay");
    if (! gainsHold)
        reverb.deriveGains();
    spaceReverb.setSettings (reverb);
}

void OrvelProcessor::masterEffectsStage()
{
    returnEffects.width = modulatedValue ("fxWidth");
    returnEffects.drive = modulatedValue ("fxDrive");
    returnEffects.tremolo = modulatedValue ("fxTremolo");
    returnEffects.tremoloRate = modulatedValue ("fxTremoloRate");
}
