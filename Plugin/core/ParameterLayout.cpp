// The parameter layout: every host-visible parameter, created in one pass in the order that
// hosts, saved automation and undo snapshots rely on. The order interleaves the sections; never
// reorder, insert or remove a parameter.
#include "core/OrvelProcessor.h"

#include "engine/BedEngine.h"
#include "engine/SynthDesigner.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Every parameter is created with version 1 of its id.
juce::ParameterID idOf (const char* id) { return { id, 1 }; }

// Appends parameters in call order. Floats, bools and choices go through the three makers; ints
// and the voice-filter cutoffs are created directly with the framework's default attributes.
struct LayoutMaker
{
    // Refers to the local object in layout(), which must outlive the maker. The helpers below take
    // the maker by reference, so they append to that one object, and the order of their calls is
    // the parameter order.
    Layout& layout;

    // The default is given in real units, not as a 0 to 1 position, and has to lie between minimum
    // and maximum.
    void addFloat (const char* id, const juce::String& name, float minimum, float maximum, float defaultValue)
    {
        // Two decimals whatever length the host asks for ("0.45", "350.00", "-24.00");
        // text to value stays the framework's default.
        auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float value, int) { return juce::String (value, 2); });
        // A range built from two numbers is linear and has no step. Grain length, 10 to 2000 ms,
        // therefore has 1005 ms at mid-travel, and its default of 350 sits at 340 / 1990, about
        // 0.17. The layout takes ownership of the parameter.
        layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (id), name, juce::NormalisableRange<float> (minimum, maximum),
                                                                 defaultValue, attributes));
    }

    void addBool (const char* id, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (idOf (id), name, defaultValue));
    }

    // The parameter's value is the item index, so reordering a list changes what a stored index
    // means. Appending matters too, because hosts see index / (count - 1): item 1 of four is
    // 0.333, but item 1 of five is 0.25.
    void addChoice (const char* id, const juce::String& name, const juce::StringArray& items, int defaultIndex)
    {
        // Also fails for an empty list, since no index is below zero items. It reports in debug
        // builds and does not correct the index.
        jassert (juce::isPositiveAndBelow (defaultIndex, items.size()));
        layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (id), name, items, defaultIndex));
    }

    // Both bounds are included, so -2 to 2 offers five values.
    void addInt (const char* id, const juce::String& name, int minimum, int maximum, int defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterInt> (idOf (id), name, minimum, maximum, defaultValue));
    }

    // 20 Hz to 20 kHz with 1000 Hz at mid-travel: skew = log 0.5 / log (980 / 19980).
    void addCutoff (const char* id, const juce::String& name)
    {
        // The third range argument, 0, means no step, and the fourth is the skew. The default of
        // 2000 Hz lands at (1980 / 19980) ^ 0.2299, about 0.59 of the travel; on a linear range it
        // would sit near 0.1.
        layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (id), name,
                                                                 juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.22990455f),
                                                                 2000.0f));
    }
};

// Choice lists, item index = position.
const juce::StringArray noteLengthsFree { "FREE Hz", "1 BEAT", "2 BEATS", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" };
// Runs in step with modTargetIds in ParameterIds.cpp: the item chosen here is the index of the
// target id there. The wording can differ, as with 13, "WIDTH" for "spread", and 25, "FEEDBACK
// TONE" for "cutoff". Entries 47 to 70 are the oscillator scans, 71 to 76 fold / FM and 77 to 82
// pulse width. Both the LFOs and the response routes use this list.
const juce::StringArray modDestinations {
    "OFF", "POSITION", "SIZE", "DENSITY", "PITCH", "ROTATION", "SWARM", "NOISE", "WOW", "DRIFT", "BLOOM", "SPACE",
    "NOISE COLOR", "WIDTH", "GRAVITY", "BOUNCE", "ASTER BRIGHTNESS", "ASTER CHANCE", "ASTER RELEASE", "PAD BRIGHTNESS",
    "PAD DETUNE", "ATMOS BLEND", "ATMOS TONE", "ATMOS EVENTS", "ATMOS MOTION", "FEEDBACK TONE", "DELAY", "FEEDBACK",
    "REVERB", "SHIMMER", "DRUM DENSITY", "DRUM TONE", "DRUM WEAR", "DRUM DECAY", "FX TREMOLO", "FX WIDTH",
    "HARMONIC TENSION", "HARMONIC RELEASE", "BASS TONE", "GRAINS FILTER", "ASTER FILTER", "PAD FILTER", "ATMOS FILTER",
    "INPUT FILTER", "RETURN FILTER", "BASS FILTER", "DRUMS FILTER",
    "GRAINS OSC 1 SCAN", "GRAINS OSC 2 SCAN", "GRAINS OSC 3 SCAN", "GRAINS OSC 4 SCAN",
    "ASTER OSC 1 SCAN", "ASTER OSC 2 SCAN", "ASTER OSC 3 SCAN", "ASTER OSC 4 SCAN",
    "PAD OSC 1 SCAN", "PAD OSC 2 SCAN", "PAD OSC 3 SCAN", "PAD OSC 4 SCAN",
    "BASS OSC 1 SCAN", "BASS OSC 2 SCAN", "BASS OSC 3 SCAN", "BASS OSC 4 SCAN",
    "ATMOS A OSC 1 SCAN", "ATMOS A OSC 2 SCAN", "ATMOS A OSC 3 SCAN", "ATMOS A OSC 4 SCAN",
    "ATMOS B OSC 1 SCAN", "ATMOS B OSC 2 SCAN", "ATMOS B OSC 3 SCAN", "ATMOS B OSC 4 SCAN",
    "GRAINS OSC 1 FOLD / FM", "ASTER OSC 1 FOLD / FM", "PAD OSC 1 FOLD / FM", "BASS OSC 1 FOLD / FM",
    "ATMOS A OSC 1 FOLD / FM", "ATMOS B OSC 1 FOLD / FM",
    "GRAINS OSC 1 PULSE WIDTH", "ASTER OSC 1 PULSE WIDTH", "PAD OSC 1 PULSE WIDTH", "BASS OSC 1 PULSE WIDTH",
    "ATMOS A OSC 1 PULSE WIDTH", "ATMOS B OSC 1 PULSE WIDTH",
};
// Needs at least six items, because addResponseRoute uses the route number as the default index.
// Route 3 starts on "LFO 1" and route 5 on "LFO 3".
const juce::StringArray responseSources { "IMPACT", "COLLISION RATE", "INPUT ENVELOPE", "LFO 1", "LFO 2", "LFO 3", "LFO 4", "LFO 5", "LFO 6" };
// Item index is the position in BedEngine::textureNames. Both atmosphere choices share this list,
// so a change to the engine's names alters "textureType" and "textureTypeB" together.
const juce::StringArray textureTypes (BedEngine::textureNames, BedEngine::numTextures);
// The pad and bass interval lists put an extra item in front, so their indices are one higher: "1
// BAR" is 2 here but 3 in both of those.
const juce::StringArray evolveRates { "1 BEAT", "2 BEATS", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" };
// Has no beat lengths, so "1 BAR" is index 1, and an index cannot be carried over from
// evolveRates.
const juce::StringArray textureEvolveRates { "STEADY", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" };

// Builds 4 + 64 = 68 items. Wall number n sits at index n + 3, so "WALL 1" is 4 and "WALL 64" is
// 67. These labels count from 1, while the ids made by indexedId for walls count from 0.
juce::StringArray evolveWalls()
{
    juce::StringArray items { "ALL WALLS", "CLOCK ONLY", "ODD WALLS", "EVEN WALLS" };
    for (int wall = 1; wall <= 64; ++wall)
        items.add ("WALL " + juce::String (wall));
    return items;
}

// Mixer channels in mixer order.
constexpr int numChannels = 8;
// Read with the same index as mixerTrimIds, so both must stay in mixer order.
constexpr const char* trimNames[numChannels] = { "Grains trim", "Asterism trim", "Pad trim", "Atmosphere trim",
                                                 "Input trim", "FX Return trim", "Bass trim", "Drums trim" };

// Index is the lane number of drumStepId and also the position in drumTuneIds and drumRingIds.
constexpr const char* drumLaneNames[4] = { "Kick", "Low tom", "Mid tom", "High tom" };
// Follows the row order of layerSendIds, not the mixer order: Pad is 1 here but channel 2 in the
// mixer.
constexpr const char* layerSendNames[7] = { "Asterism", "Pad", "Drums", "Grains", "Bass", "Atmosphere", "Input" };
// The oscillator sections use the first numLayers captions; the note ranges use the whole list.
// Drums must stay last, because they have a note range but no oscillators.
constexpr const char* designerCaptions[SynthDesigner::numRangeLayers] = { "GRAINS", "ASTERISM", "PAD", "BASS",
                                                                          "ATMOSPHERE A", "ATMOSPHERE B", "DRUMS" };

// The first six channels' pan, mute and solo sit together; bass and drums keep theirs with
// the rest of their channel.
void addPanMuteSolo (LayoutMaker& make, int channel)
{
    // These ids double as display names, so a host shows "grainPan" and the like.
    const char* pan = OrvelProcessor::mixerPanIds[channel];
    const char* mute = OrvelProcessor::mixerMuteIds[channel];
    const char* solo = OrvelProcessor::mixerSoloIds[channel];
    make.addFloat (pan, pan, -1.0f, 1.0f, 0.0f);
    make.addBool (mute, mute, false);
    make.addBool (solo, solo, false);
}

// Adds four parameters for one LFO, counted from 0. A new LFO has no destination and zero depth,
// so both must be set before it can move anything.
void addLfo (LayoutMaker& make, int lfo)
{
    const auto* ids = OrvelProcessor::lfoIds[lfo];
    // The range is linear, so mid-travel is about 4 and the default of 0.2 sits close to the
    // bottom, at 0.022 of the travel.
    make.addFloat (ids[0], ids[0], 0.025f, 8.0f, 0.2f);
    make.addChoice (ids[1], ids[1], { "SINE", "TRIANGLE", "RAMP", "SQUARE" }, 0);
    make.addChoice (ids[2], ids[2], modDestinations, 0);
    // Signed: a negative depth turns the modulation upside down.
    make.addFloat (ids[3], ids[3], -1.0f, 1.0f, 0.0f);
}

// Kept apart from addLfo because the clocks and restarts of LFOs 1 to 3 were placed much later in
// the order than their rates. Folding it into addLfo would shift the parameters in between.
void addLfoClockAndRestart (LayoutMaker& make, int lfo)
{
    // Column 0 is the one column used by this family and by "lfoRestart". The display name is the
    // same for each LFO, so the id is what tells them apart.
    make.addChoice (OrvelProcessor::indexedId ("lfoClock", lfo, 0), "LFO clock", noteLengthsFree, 0);
    make.addBool (OrvelProcessor::indexedId ("lfoRestart", lfo, 0), "LFO restart with transport", false);
}

// Source, destination and depth of one response route; route i defaults to source i.
void addResponseRoute (LayoutMaker& make, int route)
{
    // Columns 0, 1 and 2 are created here. Column 3, the enable switch, is added by layout() in a
    // later loop over the six routes.
    make.addChoice (OrvelProcessor::indexedId ("response", route, 0), "Response source", responseSources, route);
    make.addChoice (OrvelProcessor::indexedId ("response", route, 1), "Response destination", modDestinations, 0);
    make.addFloat (OrvelProcessor::indexedId ("response", route, 2), "Response depth", -1.0f, 1.0f, 0.0f);
}

// Adds 8 * 6 = 48 parameters, step by step, so the six settings of one step are neighbours. The
// column numbers are part of the ids: "phrase2_3" is the bass role of the third step.
void addPhraseSteps (LayoutMaker& make)
{
    for (int step = 0; step < 8; ++step)
    {
        make.addChoice (OrvelProcessor::indexedId ("phrase", step, 0), "Chord degree",
                        { "I", "II", "III", "IV", "V", "VI", "VII" }, step < 7 ? step : 0);
        // Index 0 means one bar, so the length in bars is the index plus one.
        make.addChoice (OrvelProcessor::indexedId ("phrase", step, 1), "Chord length",
                        { "1 BAR", "2 BARS", "3 BARS", "4 BARS", "5 BARS", "6 BARS", "7 BARS", "8 BARS" }, 0);
        make.addChoice (OrvelProcessor::indexedId ("phrase", step, 2), "Inversion", { "ROOT", "FIRST", "SECOND" }, 0);
        make.addChoice (OrvelProcessor::indexedId ("phrase", step, 3), "Bass role", { "ROOT", "FIFTH", "PEDAL", "REST" }, 0);
        // Even steps default to NOTE and odd ones to REST, giving an alternating pattern over the
        // eight steps.
        make.addChoice (OrvelProcessor::indexedId ("phrase", step, 4), "Bass step",
                        { "REST", "NOTE", "TIE", "ACCENT", "SLIDE" }, step % 2 == 0 ? 1 : 0);
        // Column 5 is the last one familyColumns allows; a seventh setting would need a wider
        // table in ParameterIds.cpp.
        make.addChoice (OrvelProcessor::indexedId ("phrase", step, 5), "Bass interval",
                        { "BASE", "UP 2ND", "UP 3RD", "UP 4TH", "UP 5TH", "UP OCT", "DOWN OCT" }, 0);
    }
}

// Adds 128 parameters, role and repeat for each of 64 walls, whatever shape is selected. A
// parameter set is fixed once the layout is built, so it cannot grow when a shape with more walls
// is chosen.
void addWalls (LayoutMaker& make)
{
    const juce::StringArray roles { "AUTO", "ROOT", "THIRD", "FIFTH", "SEVENTH", "BASS", "MUTE", "II", "IV", "VI", "VII" };
    // "GLOBAL" and "OFF" are separate items, so a wall can opt out of repeating independently of
    // the shared "wallRepeat" setting. The default is GLOBAL.
    const juce::StringArray repeats { "GLOBAL", "OFF", "100 MS", "250 MS", "500 MS", "1 S" };
    for (int wall = 0; wall < 64; ++wall)
    {
        make.addChoice (OrvelProcessor::indexedId ("wall", wall, 0), "Wall role", roles, 0);
        make.addChoice (OrvelProcessor::indexedId ("wall", wall, 1), "Wall repeat", repeats, 0);
    }
}

void addDrumSteps (LayoutMaker& make)
{
    // Turns on five of the 64 steps: kick on 0 and 8, low tom on 4, mid tom on 10, high tom on 14.
    // As the host labels them, these are Kick 1 and 9, Low tom 5, Mid tom 11 and High tom 15.
    auto onByDefault = [] (int lane, int step)
    {
        return (lane == 0 && (step == 0 || step == 8)) || (lane == 1 && step == 4) || (lane == 2 && step == 10)
               || (lane == 3 && step == 14);
    };
    // Lane is the outer loop, so a step sits at lane * 16 + step within this block. Lane 2, step
    // 10 is offset 42, with id "drumStep2_10" and name "Mid tom step 11".
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 16; ++step)
            make.addBool (OrvelProcessor::drumStepId (lane, step),
                          juce::String (drumLaneNames[lane]) + " step " + juce::String (step + 1), onByDefault (lane, step));
}

// Adds 8 * 5 = 40 parameters, with the five settings of a channel side by side.
void addVoiceFilters (LayoutMaker& make)
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        // Columns are mode, cutoff, resonance, drive and blend; the numbers below must agree with
        // that order in voiceFilterIds.
        const auto* ids = OrvelProcessor::voiceFilterIds[channel];
        const juce::String caption = juce::String (OrvelProcessor::voiceFilterNames[channel]) + " filter ";
        // The list goes into a saved index, so a new filter type belongs at the end, and even
        // there it shifts the normalised positions that hosts use.
        make.addChoice (ids[0], caption + "mode",
                        { "OFF", "LOW PASS 12", "LOW PASS 24", "HIGH PASS 12", "HIGH PASS 24", "BAND PASS", "NOTCH" }, 0);
        // The one setting here with a skewed range; resonance, drive and blend are linear.
        make.addCutoff (ids[1], caption + "cutoff");
        make.addFloat (ids[2], caption + "resonance", 0.0f, 1.0f, 0.0f);
        make.addFloat (ids[3], caption + "drive dB", 0.0f, 12.0f, 0.0f);
        // Blend starts fully up, so choosing a mode other than OFF takes full effect without a
        // second control being moved.
        make.addFloat (ids[4], caption + "blend", 0.0f, 1.0f, 1.0f);
    }
}

// With six layers of four oscillators this adds 1 + 6 + 6 * (4 * 12 + 2) + 7 * 3 = 328 parameters,
// which is the span 661 to 988. Changing a SynthDesigner count changes that total.
void addDesigner (LayoutMaker& make)
{
    // Grains have this switch where Asterism, pad and bass reach the designer through a "SYNTH
    // DESIGNER" item in their voice lists. Row 1 of designPreviousIds names it as the grain
    // layer's selector.
    make.addBool ("grainSynthOn", "Grain synth designer", false);
    // Row 0 holds the ids created here; those in row 1 belong to parameters created elsewhere in
    // the layout. The value is a float without steps, and a remembered voice index has to fit
    // within 0 to 34. The highest Asterism instrument, for example, is 17.
    for (int layer = 0; layer < SynthDesigner::numLayers; ++layer)
        make.addFloat (OrvelProcessor::designPreviousIds[0][layer], "Previous designer voice", 0.0f, 34.0f, 0.0f);

    // Per layer, the twelve settings of oscillator 1 come first, then those of the others, then
    // the two scan settings.
    for (int layer = 0; layer < SynthDesigner::numLayers; ++layer)
    {
        const juce::String caption (designerCaptions[layer]);
        for (int osc = 0; osc < SynthDesigner::numOscillators; ++osc)
        {
            // The twelve ids are matched to their ranges by column number alone, so oscIds must
            // keep this column order.
            const auto* ids = SynthDesigner::oscIds[layer][osc];
            // The number shown counts from 1, so osc 0 of the pad layer gives names such as "PAD
            // osc 1 pan".
            const juce::String name = caption + " osc " + juce::String (osc + 1) + " ";
            // Picks a table and is separate from the shape setting below, where "WAVETABLE" is one
            // item among ten and "SAW" is the default.
            make.addChoice (ids[0], name + "wavetable", { "ANALOG SAW", "PULSE WIDTH", "HOLLOW", "IRON", "FORMANT", "SUB BODY" }, 0);
            make.addFloat (ids[1], name + "position", 0.0f, 1.0f, 0.45f);
            // Just the first oscillator starts audible; the rest wait at level 0, so a new voice
            // is a single oscillator.
            make.addFloat (ids[2], name + "level", 0.0f, 1.0f, osc == 0 ? 0.7f : 0.0f);
            make.addInt (ids[3], name + "octave", -2, 2, 0);
            make.addInt (ids[4], name + "semitones", -12, 12, 0);
            make.addFloat (ids[5], name + "fine cents", -50.0f, 50.0f, 0.0f);
            make.addFloat (ids[6], name + "pan", -1.0f, 1.0f, 0.0f);
            make.addChoice (ids[7], name + "shape",
                            { "SAW", "PULSE", "TRIANGLE", "SINE", "WAVETABLE", "SUPERSAW", "RING", "ORGAN", "WAVEFOLD", "FM" }, 0);
            // Stops short of 0 and 1, where a pulse wave would flatten into a constant level.
            make.addFloat (ids[8], name + "pulse width", 0.05f, 0.95f, 0.5f);
            make.addFloat (ids[9], name + "modulator ratio", 0.25f, 8.0f, 2.0f);
            make.addFloat (ids[10], name + "fold / FM", 0.0f, 1.0f, 0.25f);
            make.addFloat (ids[11], name + "swarm cents", 0.0f, 30.0f, 12.0f);
        }
        // Scan settings belong to the layer, not to one oscillator. The default of 0.025 Hz is one
        // cycle in 40 seconds, and the depth of 0 keeps it without effect until raised.
        make.addFloat (SynthDesigner::motionIds[layer][0], caption + " scan Hz", 0.005f, 1.0f, 0.025f);
        make.addFloat (SynthDesigner::motionIds[layer][1], caption + " scan depth", 0.0f, 1.0f, 0.0f);
    }

    // Runs over numRangeLayers, which takes in the drums, whereas the loops above stop at
    // numLayers.
    for (int layer = 0; layer < SynthDesigner::numRangeLayers; ++layer)
    {
        const auto* ids = SynthDesigner::rangeIds[layer];
        const juce::String caption = juce::String (designerCaptions[layer]) + " note range ";
        make.addBool (ids[0], caption + "enabled", false);
        // The limits are MIDI note numbers and by default span 0 to 127, so switching a range on
        // excludes no note at first. The two are independent parameters; nothing here keeps lowest
        // below highest.
        make.addInt (ids[1], caption + "lowest", 0, 127, 0);
        make.addInt (ids[2], caption + "highest", 0, 127, 127);
    }
}
}

// Appends each section in turn. The numbers in the section headings are parameter positions, so a
// helper that adds one parameter more or less moves everything after it. The ids must be unique
// across the whole pass.
juce::AudioProcessorValueTreeState::ParameterLayout OrvelProcessor::layout()
{
    Layout layout;
    LayoutMaker make { layout };

    // 0 to 9: source (application only), drone, the grain basics.
    if (isApplicationBuild)
        layout.add (std::make_unique<juce::AudioParameterChoice> (idOf ("source"), "Source", juce::StringArray { "Sample", "Live input" }, 0));
    // When isApplicationBuild is false there is no "source", so this becomes position 0 and each
    // position in the headings is one lower.
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf ("drone"), "Drone / always play", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf ("freeze"), "Freeze live buffer", false));
    // A fraction from 0 to 1, not a time; by its name it serves both the sample position and the
    // lookback into live input.
    make.addFloat ("position", "Position / live lookback", 0.0f, 1.0f, 0.45f);
    make.addFloat ("size", "Grain length (ms)", 10.0f, 2000.0f, 350.0f);
    make.addFloat ("density", "Grains per second", 1.0f, 80.0f, 18.0f);
    make.addFloat ("pitch", "Pitch (semitones)", -24.0f, 24.0f, 0.0f);
    make.addFloat ("scatter", "Position scatter", 0.0f, 1.0f, 0.15f);
    make.addFloat ("spread", "Stereo spread", 0.0f, 1.0f, 0.75f);
    make.addFloat ("reverse", "Reverse probability", 0.0f, 1.0f, 0.0f);

    // 10 to 15
    make.addFloat ("delay", "Delay mix", 0.0f, 0.7f, 0.15f);
    make.addFloat ("feedback", "Delay feedback", 0.0f, 0.85f, 0.35f);
    make.addFloat ("reverb", "Reverb mix", 0.0f, 1.0f, 0.25f);
    make.addFloat ("mix", "Dry / wet", 0.0f, 1.0f, 1.0f);
    make.addFloat ("gain", "Output gain", 0.0f, 1.0f, 0.6f);
    make.addBool ("playing", "Transport", false);

    // 16 to 28: play region, roaming and motion.
    make.addBool ("grainOn", "Grains enabled", true);
    // Start ends at 0.99 and end begins at 0.01, which keeps each off the opposite edge. The
    // ranges still overlap, so the pair can be set with start above end.
    make.addFloat ("trimStart", "Sample start", 0.0f, 0.99f, 0.0f);
    make.addFloat ("trimEnd", "Sample end", 0.01f, 1.0f, 1.0f);
    make.addBool ("roamOn", "Roam enabled", false);
    // Default index 2 is "BOUNCE".
    make.addChoice ("roamMode", "Roam mode", { "FWD", "REV", "BOUNCE" }, 2);
    make.addFloat ("roamRange", "Roam range", 0.0f, 1.0f, 0.7f);
    make.addFloat ("roamSpeed", "Roam speed", 0.005f, 0.5f, 0.04f);
    make.addFloat ("wander", "Roam wander", 0.0f, 1.0f, 0.15f);
    make.addBool ("motionOn", "Motion enabled", true);
    make.addFloat ("jump", "Motion jump", 0.0f, 1.0f, 0.0f);
    make.addFloat ("hold", "Motion hold", 0.0f, 1.0f, 0.0f);
    make.addFloat ("elastic", "Motion elastic", 0.0f, 1.0f, 0.0f);
    make.addFloat ("chaos", "Motion chaos", 0.0f, 1.0f, 0.0f);

    // 29 to 42: the collision field, its channel, key and scale, voice and shape.
    make.addBool ("orbOn", "Asterism enabled", true);
    make.addInt ("balls", "Asterism balls", 1, 8, 4);
    make.addFloat ("gravity", "Asterism gravity", 0.0f, 100.0f, 20.0f);
    make.addFloat ("rotation", "Asterism rotation", -100.0f, 100.0f, 28.0f);
    make.addFloat ("bounce", "Asterism bounce", 0.0f, 100.0f, 86.0f);
    make.addFloat ("orbVolume", "Asterism volume", 0.0f, 1.0f, 0.55f);
    make.addFloat ("orbReverb", "Asterism FX send", 0.0f, 1.0f, 0.55f);
    make.addFloat ("orbAttack", "Asterism attack ms", 1.0f, 2000.0f, 2.0f);
    make.addFloat ("orbRelease", "Asterism release seconds", 0.1f, 12.0f, 2.4f);
    make.addInt ("octave", "Asterism octave", -2, 2, 0);
    // The index is the number of semitones above C, so 9 is A.
    make.addChoice ("root", "Key", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 0);
    make.addChoice ("scale", "Scale", { "MINOR", "MAJOR", "MIN PENTA", "DORIAN", "LYDIAN" }, 0);
    // The default, index 2, is "PLUCK". "SYNTH DESIGNER" is the last item, index 17.
    make.addChoice ("instrument", "Asterism instrument",
                    { "BELL", "GLASS", "PLUCK", "AIR", "MARIMBA", "CELESTA", "REED", "PIANO", "BOWED SILK", "CERAMIC",
                      "HARMONIUM", "GONG", "VOX", "KALIMBA", "RESONANT STRING", "MODAL WOOD", "BOWED METAL", "SYNTH DESIGNER" },
                    2);
    // The index is not a corner count and the list is not sorted by corners: "OCTAGON" is 4,
    // "DRAWN" is 5 and "HEPTAGON" is 6. The default, 3, is "HEXAGON".
    make.addChoice ("shape", "Asterism shape",
                    { "TRIANGLE", "SQUARE", "PENTAGON", "HEXAGON", "OCTAGON", "DRAWN", "HEPTAGON", "NONAGON", "DECAGON",
                      "DODECAGON", "FIVE-POINT STAR", "SIX-POINT STAR" },
                    3);

    // 43 to 58: tape, delay, shimmer, tone, reverb size and damping.
    make.addBool ("tapeOn", "Tape enabled", true);
    make.addBool ("bit8", "8-bit", false);
    make.addFloat ("wow", "Tape wow", 0.0f, 1.0f, 0.15f);
    make.addFloat ("flutter", "Tape flutter", 0.0f, 1.0f, 0.12f);
    make.addFloat ("hiss", "Tape hiss", 0.0f, 1.0f, 0.0f);
    make.addFloat ("dropout", "Tape dropout", 0.0f, 1.0f, 0.0f);
    make.addFloat ("crinkle", "Tape crinkle", 0.0f, 1.0f, 0.0f);
    make.addFloat ("saturation", "Tape saturation", 0.0f, 1.0f, 0.15f);
    make.addFloat ("delayTime", "Delay time ms", 10.0f, 2000.0f, 650.0f);
    make.addFloat ("shimmer", "Shimmer mix", 0.0f, 1.0f, 0.3f);
    // A float without steps, so intervals between whole numbers are possible. The second voice,
    // "shimmerShift2", has the same range but starts at 7.
    make.addFloat ("shimmerShift", "Shimmer interval", -12.0f, 24.0f, 12.0f);
    make.addFloat ("shimmerFeedback", "Shimmer feedback", 0.0f, 0.8f, 0.3f);
    make.addFloat ("cutoff", "Feedback tone Hz", 200.0f, 20000.0f, 12000.0f);
    make.addFloat ("compression", "Soft compression", 0.0f, 1.0f, 0.15f);
    make.addFloat ("room", "Reverb size", 0.0f, 1.0f, 0.85f);
    make.addFloat ("damping", "Reverb damping", 0.0f, 1.0f, 0.45f);

    // 59 to 71
    make.addChoice ("envelope", "Grain envelope", { "HANN", "GAUSSIAN", "TRIANGLE", "CLOUD" }, 1);
    make.addFloat ("pitchScatter", "Grain pitch variation", 0.0f, 12.0f, 0.1f);
    make.addBool ("harmonic", "Shared harmony", true);
    make.addBool ("hostSync", "Host tempo sync", false);
    // Index 0, "STILL", is the default.
    make.addChoice ("progression", "Chord journey",
                    { "STILL", "I - VI - IV - V", "I - VI - III - VII", "I - IV - II - V", "AFTERGLOW", "DESCENT",
                      "SLOW RETURN", "NIGHT TRAIN", "OPEN SKY", "CIRCLE WALK", "SUSPENDED", "UNDERTOW" },
                    0);
    make.addFloat ("swarm", "Swarm turbulence", 0.0f, 1.0f, 0.0f);
    make.addFloat ("noise", "Atmosphere noise", 0.0f, 1.0f, 0.0f);
    make.addFloat ("swarmOrbit", "Swarm orbit", -1.0f, 1.0f, 0.0f);
    make.addFloat ("swarmPull", "Swarm pull", -1.0f, 1.0f, 0.0f);
    make.addFloat ("swarmDrag", "Swarm drag", 0.0f, 1.0f, 0.0f);
    make.addFloat ("noiseColor", "Noise color", 0.0f, 1.0f, 0.5f);
    make.addFloat ("noisePulse", "Noise pulse", 0.0f, 1.0f, 0.0f);
    make.addFloat ("noiseWidth", "Noise width", 0.0f, 1.0f, 1.0f);

    // 72 to 87: vertex angle offsets (radians), then vertex radii; names are the ids.
    for (auto* id : OrvelProcessor::vertexAngleIds)
        make.addFloat (id, id, -0.24f, 0.24f, 0.0f);
    // The eight angles are added first and the eight radii after them, not vertex by vertex. Both
    // loops take their order from ParameterIds.cpp, so reordering either list there would reorder
    // parameters here.
    for (auto* id : OrvelProcessor::vertexIds)
        make.addFloat (id, id, 0.35f, 1.15f, 1.0f);

    // 88 to 99: LFOs 1 to 3.
    for (int lfo = 0; lfo < 3; ++lfo)
        addLfo (make, lfo);

    // 100 to 111
    make.addChoice ("rhythm", "Asterism pulse", { "FREE", "1/2", "1/4", "1/8", "1/16", "EUCLIDEAN" }, 0);
    // At the default of 72 a beat lasts 60 / 72, about 0.83 seconds.
    make.addFloat ("tempo", "Tempo", 30.0f, 180.0f, 72.0f);
    make.addInt ("bars", "Bars per chord", 1, 8, 4);
    make.addInt ("seed", "Asterism seed", 1, 9999, 1739);
    // MIDI note 60 is middle C, so the default of 48 is the C an octave below.
    make.addInt ("sampleNote", "Sample root MIDI note", 12, 108, 48);
    make.addFloat ("probability", "Asterism note probability", 0.0f, 1.0f, 0.85f);
    make.addFloat ("brightness", "Asterism brightness", 0.0f, 1.0f, 0.6f);
    make.addFloat ("sensitivity", "Asterism velocity response", 0.0f, 1.0f, 0.7f);
    make.addFloat ("grainVolume", "Grain layer level", 0.0f, 1.0f, 0.7f);
    make.addFloat ("drift", "Drift macro", 0.0f, 1.0f, 0.0f);
    make.addFloat ("bloom", "Bloom macro", 0.0f, 1.0f, 0.0f);
    make.addFloat ("space", "Space macro", 0.0f, 1.0f, 0.0f);

    // 112 to 127: space reverb, second shimmer voice, cuts, EQ and compressor.
    make.addFloat ("decay", "Space decay seconds", 0.5f, 25.0f, 8.0f);
    make.addFloat ("modulation", "Space modulation", 0.0f, 1.0f, 0.25f);
    make.addFloat ("predelay", "Space predelay ms", 0.0f, 150.0f, 20.0f);
    make.addBool ("dual", "Dual shimmer", true);
    make.addFloat ("shimmerShift2", "Second shimmer interval", -12.0f, 24.0f, 7.0f);
    make.addFloat ("voice2", "Second shimmer level", 0.0f, 1.0f, 0.4f);
    make.addFloat ("diffusion", "Shimmer diffusion", 0.0f, 1.0f, 0.7f);
    // The low cut reaches 1500 Hz and the high cut goes down to 1000 Hz, so the two ranges overlap
    // and the cuts can cross.
    make.addFloat ("highpass", "Low cut Hz", 20.0f, 1500.0f, 30.0f);
    make.addFloat ("lowpass", "High cut Hz", 1000.0f, 20000.0f, 18000.0f);
    make.addFloat ("lowDb", "Low EQ dB", -18.0f, 12.0f, 0.0f);
    make.addFloat ("midDb", "Mid EQ dB", -18.0f, 12.0f, 0.0f);
    make.addFloat ("highDb", "High EQ dB", -18.0f, 12.0f, 0.0f);
    make.addFloat ("threshold", "Compressor threshold dB", -48.0f, 0.0f, -18.0f);
    // A ratio of 1 leaves levels unchanged, so the bottom of this range turns the compression off
    // in effect.
    make.addFloat ("ratio", "Compressor ratio", 1.0f, 12.0f, 3.0f);
    make.addFloat ("compAttack", "Compressor attack ms", 1.0f, 100.0f, 15.0f);
    make.addFloat ("compRelease", "Compressor release ms", 30.0f, 1500.0f, 250.0f);

    // 128 to 139: pad and atmosphere A.
    make.addBool ("padOn", "Pad enabled", true);
    // Atmosphere and pad both start enabled, but their faders, "textureVolume" and "padVolume",
    // start at 0.
    make.addBool ("textureOn", "Atmosphere enabled", true);
    make.addChoice ("padType", "Pad voice",
                    { "WARM", "CHOIR", "STRINGS", "HOLLOW", "SUB", "SHIMMER", "RESONANT VEIL", "SPECTRAL PAD",
                      "HARMONIC CLOUD", "SYNTH DESIGNER" },
                    0);
    make.addChoice ("textureType", "Atmosphere", textureTypes, 0);
    make.addInt ("padOctave", "Pad octave", -2, 2, -1);
    make.addFloat ("padAttack", "Pad attack seconds", 0.02f, 8.0f, 1.2f);
    make.addFloat ("padRelease", "Pad release seconds", 0.1f, 15.0f, 4.0f);
    make.addFloat ("padBrightness", "Pad brightness", 0.0f, 1.0f, 0.5f);
    make.addFloat ("padDetune", "Pad detune", 0.0f, 1.0f, 0.25f);
    make.addFloat ("textureTone", "Atmosphere tone", 0.0f, 1.0f, 0.5f);
    make.addFloat ("textureDensity", "Atmosphere density", 0.0f, 1.0f, 0.4f);
    make.addFloat ("textureMotion", "Atmosphere motion", 0.0f, 1.0f, 0.3f);

    // 140 to 170: channel levels, output trim, input trims, pan, mute and solo of six channels.
    make.addFloat ("padVolume", "Pad level", 0.0f, 1.0f, 0.0f);
    make.addFloat ("textureVolume", "Atmosphere level", 0.0f, 1.0f, 0.0f);
    make.addFloat ("inputVolume", "Direct input level", 0.0f, 1.0f, 0.0f);
    make.addFloat ("returnVolume", "FX return level", 0.0f, 1.0f, 0.8f);
    make.addFloat ("outputTrim", "Output trim dB", -12.0f, 12.0f, 0.0f);
    // Covers the eight channels, unlike the pan, mute and solo loop that follows.
    for (int channel = 0; channel < numChannels; ++channel)
        make.addFloat (mixerTrimIds[channel], trimNames[channel], -18.0f, 18.0f, 0.0f);
    // Must stop at 6: the bass and drum ids are added by name in their own sections, and running
    // to numChannels would add those ids twice.
    for (int channel = 0; channel < 6; ++channel)
        addPanMuteSolo (make, channel);

    // 171 to 188: shared sends, scene morph, the bass channel and voice.
    make.addFloat ("grainSend", "Grain space send", 0.0f, 1.0f, 0.55f);
    make.addFloat ("padSend", "Pad space send", 0.0f, 1.0f, 0.6f);
    make.addFloat ("textureSend", "Atmosphere space send", 0.0f, 1.0f, 0.5f);
    make.addFloat ("inputSend", "Input space send", 0.0f, 1.0f, 0.3f);
    make.addFloat ("sceneMorph", "Scene morph", 0.0f, 1.0f, 0.0f);
    make.addBool ("sceneOn", "Scene morph enabled", false);
    make.addFloat ("bassLevel", "Bass level", 0.0f, 1.0f, 0.0f);
    make.addFloat ("bassTone", "Bass harmonics", 0.0f, 1.0f, 0.25f);
    make.addFloat ("bassPan", "Bass balance", -1.0f, 1.0f, 0.0f);
    make.addFloat ("bassSend", "Bass FX send", 0.0f, 1.0f, 0.15f);
    make.addBool ("bassMute", "Bass mute", false);
    make.addBool ("bassSolo", "Bass solo", false);
    make.addChoice ("bassMode", "Bass playing mode", { "CHORD", "MIDI" }, 0);
    make.addInt ("bassChannel", "Bass MIDI channel", 1, 16, 2);
    // Distinct from "bassRegister", labelled "Bass octave", which is added near the end with a
    // range of -2 to 2.
    make.addInt ("bassOctave", "Bass MIDI octave", -3, 1, -2);
    make.addFloat ("bassAttack", "Bass attack ms", 2.0f, 250.0f, 18.0f);
    make.addFloat ("bassRelease", "Bass release ms", 10.0f, 1200.0f, 120.0f);
    make.addFloat ("bassGlide", "Bass glide ms", 0.0f, 350.0f, 0.0f);

    // 189 to 239: custom phrase.
    make.addBool ("customPhrase", "Custom phrase", false);
    make.addBool ("bassPattern", "Bass pattern", false);
    // The maximum equals the number of steps addPhraseSteps creates. Steps beyond the chosen
    // length still have their parameters and keep their values.
    make.addInt ("phraseLength", "Phrase length", 1, 8, 4);
    addPhraseSteps (make);

    // 240 to 377: walls, the shared wall repeat, response routes 0 to 2.
    addWalls (make);
    make.addFloat ("wallRepeat", "Wall repeat seconds", 0.0f, 2.0f, 0.0f);
    // Routes 3 to 5 come much later, from position 488. Extending this loop to six would move
    // everything in between.
    for (int route = 0; route < 3; ++route)
        addResponseRoute (make, route);

    // 378 to 389: atmosphere B.
    make.addBool ("textureBOn", "Atmosphere B enabled", false);
    // Default index 28 requires at least 29 names in BedEngine; with fewer, the assertion in
    // addChoice fails.
    make.addChoice ("textureTypeB", "Atmosphere B texture", textureTypes, 28);
    make.addFloat ("textureBlend", "Atmosphere A/B blend", 0.0f, 1.0f, 0.0f);
    make.addFloat ("textureTrimA", "Atmosphere A level", 0.0f, 1.0f, 1.0f);
    make.addFloat ("textureTrimB", "Atmosphere B level", 0.0f, 1.0f, 1.0f);
    make.addFloat ("textureToneB", "Atmosphere B tone", 0.0f, 1.0f, 0.5f);
    make.addFloat ("textureDensityB", "Atmosphere B events", 0.0f, 1.0f, 0.4f);
    make.addFloat ("textureMotionB", "Atmosphere B motion", 0.0f, 1.0f, 0.3f);
    make.addFloat ("noiseB", "Atmosphere B noise", 0.0f, 1.0f, 0.0f);
    make.addFloat ("noiseColorB", "Atmosphere B noise color", 0.0f, 1.0f, 0.5f);
    make.addFloat ("noisePulseB", "Atmosphere B noise pulse", 0.0f, 1.0f, 0.0f);
    make.addFloat ("noiseWidthB", "Atmosphere B noise width", 0.0f, 1.0f, 1.0f);

    // 390 to 402: drums and their channel.
    make.addBool ("drumsOn", "Lo-fi drums enabled", false);
    make.addChoice ("drumKit", "Lo-fi kit", { "DUST", "FELT", "TAPE" }, 0);
    make.addFloat ("drumDensity", "Drum density", 0.0f, 1.0f, 0.45f);
    make.addFloat ("drumVariation", "Drum variation", 0.0f, 1.0f, 0.4f);
    make.addFloat ("drumSwing", "Drum swing", 0.0f, 1.0f, 0.35f);
    make.addFloat ("drumTone", "Drum tone", 0.0f, 1.0f, 0.45f);
    make.addFloat ("drumWear", "Drum wear", 0.0f, 1.0f, 0.35f);
    make.addFloat ("drumDecay", "Drum decay", 0.0f, 1.0f, 0.45f);
    make.addFloat ("drumVolume", "Drums level", 0.0f, 1.0f, 0.44f);
    make.addFloat ("drumPan", "Drums balance", -1.0f, 1.0f, 0.0f);
    make.addFloat ("drumSend", "Drums FX send", 0.0f, 1.0f, 0.25f);
    make.addBool ("drumMute", "Drums mute", false);
    make.addBool ("drumSolo", "Drums solo", false);

    // 403 to 424: harmonic evolution and the phrase plan.
    const auto wallSelectors = evolveWalls();
    // The switch for this section starts off, although the amounts below have non-zero defaults
    // that are ready when it is turned on.
    make.addBool ("evolveOn", "Harmonic evolution enabled", false);
    make.addChoice ("evolveRate", "Evolution interval", evolveRates, 2);
    make.addFloat ("evolveGrains", "Grain evolution", 0.0f, 1.0f, 0.62f);
    make.addFloat ("evolvePad", "Pad evolution", 0.0f, 1.0f, 0.55f);
    make.addFloat ("evolveResponse", "Evolution collision response", 0.0f, 1.0f, 0.78f);
    make.addChoice ("evolvePadRate", "Pad evolution interval",
                    { "LINKED", "1 BEAT", "2 BEATS", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" }, 0);
    // The wall list is built once and shared by three choices. Grains and pad default to 0, "ALL
    // WALLS", while bass defaults to 1, "CLOCK ONLY".
    make.addChoice ("evolveGrainWalls", "Grain evolution walls", wallSelectors, 0);
    make.addChoice ("evolvePadWalls", "Pad evolution walls", wallSelectors, 0);
    make.addBool ("evolveAnswer", "Offset pad evolution", false);
    make.addChoice ("evolveBassRate", "Bass evolution interval",
                    { "OFF", "1 BEAT", "2 BEATS", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" }, 0);
    make.addChoice ("evolveBassWalls", "Bass evolution walls", wallSelectors, 1);
    make.addChoice ("evolveTextureRateA", "Atmosphere A evolution clock", textureEvolveRates, 0);
    make.addChoice ("evolveTextureRateB", "Atmosphere B evolution clock", textureEvolveRates, 0);
    make.addChoice ("phrasePlan", "Shared phrase plan", { "OFF", "16 BARS", "32 BARS" }, 0);
    make.addFloat ("planAmount", "Phrase plan influence", 0.0f, 1.0f, 0.65f);
    make.addChoice ("themeRepeats", "Theme repetition", { "1 CYCLE", "2 CYCLES", "4 CYCLES" }, 1);
    for (auto* id : planPartIds)
        make.addBool (id, id, true);

    // 425 to 436: locks, reduced motion, LFO clocks and restarts 1 to 3, audition level.
    for (auto* id : { "lockSound", "lockHarmony", "lockMix", "lockRhythm", "reducedMotion" })
        make.addBool (id, id, false);
    // The first three LFOs were added at 88 to 99; their clocks and restarts follow here, clock
    // before restart for each.
    for (int lfo = 0; lfo < 3; ++lfo)
        addLfoClockAndRestart (make, lfo);
    make.addFloat ("auditionLevel", "Preset audition level", 0.0f, 1.0f, 0.65f);

    // 437 to 448: Asterism envelope, drum voice levels, FX return shaping.
    make.addBool ("orbAdsr", "Asterism ADSR enabled", false);
    make.addFloat ("orbDecay", "Asterism decay ms", 1.0f, 4000.0f, 180.0f);
    make.addFloat ("orbSustain", "Asterism sustain", 0.0f, 1.0f, 0.45f);
    make.addFloat ("orbHold", "Asterism hold ms", 0.0f, 4000.0f, 240.0f);
    for (auto* id : OrvelProcessor::drumLevelIds)
        make.addFloat (id, id, 0.0f, 1.0f, 1.0f);
    make.addFloat ("fxWidth", "FX return stereo width", 0.0f, 2.0f, 1.0f);
    make.addFloat ("fxDrive", "FX return drive", 0.0f, 1.0f, 0.0f);
    make.addFloat ("fxTremolo", "FX return tremolo", 0.0f, 1.0f, 0.0f);
    // The default of 0.5 is one cycle every two beats, about 1.67 seconds at 72 beats per minute.
    // The minimum of 0.125 takes eight beats.
    make.addFloat ("fxTremoloRate", "FX tremolo cycles per beat", 0.125f, 4.0f, 0.5f);

    // 449 to 487: separate sends (the space send is named "reverb"), channel filters, take options.
    for (int layer = 0; layer < 7; ++layer)
    {
        const juce::String name (layerSendNames[layer]);
        make.addFloat (layerSendIds[layer][0], name + " delay send", 0.0f, 1.0f, 0.0f);
        make.addFloat (layerSendIds[layer][1], name + " shimmer send", 0.0f, 1.0f, 0.0f);
        make.addFloat (layerSendIds[layer][2], name + " reverb send", 0.0f, 1.0f, 0.0f);
    }
    // High pass 0 Hz means bypassed.
    for (auto* id : filterHighIds)
        make.addFloat (id, juce::String (id) + " high pass Hz (0 bypass)", 0.0f, 2000.0f, 0.0f);
    // The default is the top of the range, 20 kHz. Unlike the high pass, this range has no 0 to
    // stand for bypass.
    for (auto* id : filterLowIds)
        make.addFloat (id, juce::String (id) + " low pass Hz", 100.0f, 20000.0f, 20000.0f);
    make.addBool ("recordAlign", "Record on bar boundaries", false);
    make.addFloat ("recordTail", "Recording tail seconds", 0.0f, 30.0f, 8.0f);

    // 488 to 502: response routes 3 to 5, then all six enable switches.
    for (int route = 3; route < 6; ++route)
        addResponseRoute (make, route);
    // Covers the six routes, including the three added earlier, in column 3 of the "response"
    // family. The switches start on, but a route has no effect until it has a destination and a
    // depth.
    for (int route = 0; route < 6; ++route)
        make.addBool (indexedId ("response", route, 3), "Modulation route enabled", true);

    // 503 to 577: drum voices and the step sequencer.
    for (int voice = 0; voice < 4; ++voice)
    {
        make.addFloat (drumTuneIds[voice], juce::String (drumLaneNames[voice]) + " tuning", -12.0f, 12.0f, 0.0f);
        // A multiplier, so 1 leaves the decay as it is and the range goes from a quarter to
        // double. Tuning and decay alternate voice by voice.
        make.addFloat (drumRingIds[voice], juce::String (drumLaneNames[voice]) + " decay multiplier", 0.25f, 2.0f, 1.0f);
    }
    make.addFloat ("drumDrive", "Drum drive", 0.0f, 1.0f, 0.0f);
    make.addFloat ("drumWidth", "Drum stereo width", 0.0f, 2.0f, 1.0f);
    make.addBool ("drumSequencer", "Use drum step sequencer", false);
    addDrumSteps (make);

    // 578 to 601: LFOs 4 to 6 with their clocks and restarts, then all six start phases.
    for (int lfo = 3; lfo < 6; ++lfo)
    {
        // Here each LFO's clock and restart directly follow its four main settings, unlike LFOs 1
        // to 3, so the two groups cannot share one loop.
        addLfo (make, lfo);
        addLfoClockAndRestart (make, lfo);
    }
    for (int lfo = 0; lfo < 6; ++lfo)
        make.addFloat (indexedId ("lfoPhase", lfo, 0), "LFO " + juce::String (lfo + 1) + " phase degrees", 0.0f, 360.0f, 0.0f);

    // 602 to 614: harmony movement and each layer's harmony follow.
    make.addFloat ("harmonySpread", "Chord transition spread beats", 0.0f, 4.0f, 0.0f);
    make.addFloat ("harmonyTension", "Harmonic tension", 0.0f, 1.0f, 0.0f);
    make.addFloat ("harmonyRelease", "Harmonic resolution strength", 0.0f, 1.0f, 1.0f);
    // Default index 1 is "4 MOVEMENTS".
    make.addChoice ("harmonyCycle", "Resolution cycle", { "2 MOVEMENTS", "4 MOVEMENTS", "8 MOVEMENTS", "16 MOVEMENTS" }, 1);
    make.addBool ("harmonyVoiceLead", "Pad voice leading", false);
    make.addFloat ("harmonyGlide", "Pad transition milliseconds", 0.0f, 4000.0f, 0.0f);
    // Uses the harmony layer order, with the atmosphere split in two, for both the ids and the
    // names.
    for (int layer = 0; layer < 7; ++layer)
        make.addChoice (harmonyFollowIds[layer], juce::String (harmonyLayerNames[layer]) + " harmony follow",
                        { "CHORD", "OWN CLOCK", "TONIC", "HOLD" }, 0);

    // 615 to 660: Euclidean pulse, bass voice, voice filters, bass register.
    make.addInt ("euclidSteps", "Euclidean steps", 2, 32, 8);
    // Steps, hits and rotation are independent ranges, so values such as 32 hits over 2 steps can
    // be set. Code that reads them has to settle such a combination itself.
    make.addInt ("euclidHits", "Euclidean hits", 0, 32, 3);
    make.addInt ("euclidRotate", "Euclidean rotation", 0, 31, 0);
    // Default index 1 makes each step two beats long, so the eight default steps span 16 beats.
    make.addChoice ("euclidClock", "Euclidean step length", { "1 BEAT", "2 BEATS", "1 BAR" }, 1);
    make.addChoice ("bassVoice", "Bass voice", { "SINE", "FOLDED SUB", "HOLLOW REED", "RESONANT BASS", "SYNTH DESIGNER" }, 0);
    addVoiceFilters (make);
    make.addInt ("bassRegister", "Bass octave", -2, 2, 0);

    // 661 to 988: synth designer and note ranges.
    addDesigner (make);

    // The layout owns its parameters through unique pointers, so returning it hands that ownership
    // to the caller.
    return layout;
}
